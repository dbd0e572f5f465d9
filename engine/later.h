#pragma once
// Calls of the play engine into subsystems that come later: plug-in chains,
// synchronisation output, control messages between programs, the video link,
// the oscillograph, mixer automation and channel strips, multi-track
// recording, the transport window, AUX units, the VIP renderer and the
// real-time effect tests. Each does nothing (or gives the answer of "none
// there") until its subsystem is built. ui thread.
#include <cstdint>

struct ProjektInfo;
struct PlayUnit;

// Plug-in chains.
void RunAllChains(ProjektInfo* projekt);
void StopAllChains(ProjektInfo* projekt);
// Synchronisation output.
int SyncStartOutput(ProjektInfo* projekt, int32_t position);
void SyncStopClockOutput();
// Control messages to other programs.
void CmSendPreload(int32_t ms);
void CmSendStart();
void CmSendStop();
void ClearRemoteStart();
// True while a toggle comes too soon after a remote or SMPTE start (clears it).
bool IsTooSoonAfterRemoteStart();
// Video link.
void PrepareVideoForPlay(ProjektInfo* projekt);
void PlayVideo(ProjektInfo* projekt);
void StopVideo(ProjektInfo* projekt);
bool HasVideoLink(ProjektInfo* projekt);
// Oscillograph.
bool IsOscillographOpen();
void FeedOscillograph(const int16_t* data, int32_t frames);
// Mixer: automation and channel strips.
void ResetAutomationSendState(ProjektInfo* projekt);
void SendAutomationValues(ProjektInfo* projekt, int32_t position, int32_t ms);
void FollowMixerAutomation(PlayUnit* unit, int32_t position);
void ClearStripDelays(ProjektInfo* projekt);
// Multi-track recording.
void StartMultiTrackRecording(ProjektInfo* projekt, int32_t rate, int flag);
void StopMultiTrackRecording();
// Transport window.
void ShowTransportPlayState(ProjektInfo* projekt);
void ShowTransportStopped();
// AUX units: the two internal ones are units 32 and 33.
int IsInternalAuxUnit(const PlayUnit* unit);
int IsMasterOrAuxDevice(int index);
int PrepareAuxPlay(ProjektInfo* projekt);
int SendAuxBuffers(int ringIndex);
// Multi-card play of a VIP.
int PrepareMultiDevicePlay(ProjektInfo* projekt);
int GetTrackDevice(ProjektInfo* projekt, int trackIndex);
// The VIP renderer.
int RenderVipBuffer(PlayUnit* unit, int ringIndex, int extra);
// The real-time tests of the effect dialogs: each refills the unit's buffer
// at pu_RingIndex.
void SendOneBufferEQTest(PlayUnit* unit);
void SendOneBufferDynamicsTest(PlayUnit* unit);
void SendOneBufferFFTFilterTest(PlayUnit* unit);
void SendOneBufferDSP7Test(PlayUnit* unit);
void SendOneBufferNoiseRedTest(PlayUnit* unit);
void SendOneBufferPlugInTest(PlayUnit* unit);
