// Later subsystems as the play engine sees them before they exist: nothing
// to run, send, show or record. See later.h.
#include "engine/later.h"

#include "engine/playunit.h"

void RunAllChains(ProjektInfo*) {}
void StopAllChains(ProjektInfo*) {}
// The answer is always 0, whatever the position.
int SyncStartOutput(ProjektInfo*, int32_t) { return 0; }
void SyncStopClockOutput() {}
void CmSendPreload(int32_t) {}
void CmSendStart() {}
void CmSendStop() {}
void ClearRemoteStart() {}
// ClearRemoteStart records nothing either, so there is no state to clear here and a toggle is
// never held back.
bool IsTooSoonAfterRemoteStart() { return false; }
void PrepareVideoForPlay(ProjektInfo*) {}
void PlayVideo(ProjektInfo*) {}
void StopVideo(ProjektInfo*) {}
bool HasVideoLink(ProjektInfo*) { return false; }
bool IsOscillographOpen() { return false; }
// The samples are not read, so any pointer and count will do.
void FeedOscillograph(const int16_t*, int32_t) {}
void ResetAutomationSendState(ProjektInfo*) {}
void SendAutomationValues(ProjektInfo*, int32_t, int32_t) {}
void FollowMixerAutomation(PlayUnit*, int32_t) {}
void ClearStripDelays(ProjektInfo*) {}
void StartMultiTrackRecording(ProjektInfo*, int32_t, int) {}
void StopMultiTrackRecording() {}
void ShowTransportPlayState(ProjektInfo*) {}
void ShowTransportStopped() {}
// Decides by index alone: units from kMaxWaveOutDevices on lie past the range to which the AUX
// dialog clamps the output devices. A null unit gives 0.
int IsInternalAuxUnit(const PlayUnit* unit) { return unit && unit->pu_Index >= kMaxWaveOutDevices; }
int IsMasterOrAuxDevice(int) { return 0; }
int PrepareAuxPlay(ProjektInfo*) { return 0; }
int SendAuxBuffers(int) { return 0; }
int PrepareMultiDevicePlay(ProjektInfo*) { return 0; }
int GetTrackDevice(ProjektInfo*, int) { return 0; }
// Returns 0 without touching the unit or its buffers.
int RenderVipBuffer(PlayUnit*, int, int) { return 0; }
// This and the tests below leave the unit's buffer as it was.
void SendOneBufferEQTest(PlayUnit*) {}
void SendOneBufferDynamicsTest(PlayUnit*) {}
void SendOneBufferFFTFilterTest(PlayUnit*) {}
void SendOneBufferDSP7Test(PlayUnit*) {}
void SendOneBufferNoiseRedTest(PlayUnit*) {}
void SendOneBufferPlugInTest(PlayUnit*) {}
