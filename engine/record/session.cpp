// A single recording and the input monitoring on record unit 0. ui thread.
#include "engine/record/session.h"

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/record/recordunit.h"
#include "engine/record/state.h"
#include "engine/record/takes.h"
#include "engine/services/control.h"
#include "engine/services/sync.h"
#include "engine/services/video.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/vipinsert.h"
#include "model/store/sample.h"
#include "platform/audio/wavein.h"
#include "platform/midi/midi.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/text.h"

namespace {

constexpr int32_t kMonitorSamples = 4096;
constexpr int32_t kMonitorBuffers = 2;
constexpr uint32_t kVaripitchActive = 0x400000;

bool PlayAlong() { return (TheSettings.Flags & kPlayAlongMask) != 0; }

}  // namespace

// Gives 0 at once when monitoring or a recording already runs, since either can hold unit 0.
// Playback closes before the input opens, and buffers are queued before the device starts.
int StartMonitorUnit0(int32_t rate, MsgWindow callback) {
  if (IsMonitoring || IsRecording) return 0;
  ClosePlayUnits();
  RecordUnit* u = &RecordUnits[0];
  if (!OpenRecordUnit(u, rate, 16, MEM_RAM, 2, TheSettings.RecordDevice, callback, kMonitorSamples, kMonitorBuffers))
    return 0;
  if (!QueueRecordBuffers(u, RU_BUFFER_MONITOR)) return 0;
  // Raised ahead of the start so that it already stands when the first buffer is handled, and
  // taken back if StartAIU fails.
  IsMonitoring = 1;
  if (!StartAIU(u, 0)) {
    IsMonitoring = 0;
    StopRecordUnit(u);
    CloseRecordUnit(u);
    return 0;
  }
  return 1;
}

void ResetRecordSpeed() {
  if (TheSettings.Flags & kVaripitchActive) return;
  RecordSpeedFactor = 1.0;
  PlaySpeed = 1.0;
}

void StopMonitorUnit0() {
  if (!IsMonitoring) return;
  IsMonitoring = 0;
  StopRecordUnit(&RecordUnits[0]);
  CloseRecordUnit(&RecordUnits[0]);
  ResetRecordSpeed();
}

int StartSingleRecording(const SingleRecordSetup& setup) {
  if (IsRecording) return 0;
  RecordUnit* u = &RecordUnits[0];
  u->ru_DialogProjekt = setup.projekt;
  if (!setup.synced) ClosePlayUnits();
  // Monitoring holds unit 0, so it must be closed before the recording opens the same unit;
  // MonitorWanted then still records that it was on.
  if (IsMonitoring) {
    StopMonitorUnit0();
    MonitorWanted = 1;
  }
  uint32_t flags;
  int32_t samples = TheSettings.RecordBuffer;
  int32_t channels = 1;
  if (setup.storage == 0) {
    flags = MEM_HD;
  } else {
    flags = MEM_RAM;
    samples = kBlockSize * 8 / 16;
  }
  // The channel count is the number of tracks written, so only mode 1 sets 2; mode 2 keeps 1 and
  // marks its single interleaved track with MEM_STEREO.
  if (setup.mode == 0) {
    flags |= MEM_MONO | MEM_MONOFILE;
  } else if (setup.mode == 1) {
    channels = 2;
  } else {
    flags |= MEM_STEREO;
    // A stereo frame takes two 16-bit values, so a buffer gets half the mono count: a kBlockSize
    // of 32768 would give 8192 instead of 16384.
    if (setup.storage != 0) samples = kBlockSize * 8 / 32;
  }
  if (setup.waveFormat) flags |= MEM_WAVE;
  Ui().ShowStatusText(0, FillResText(61229, {}));
  for (auto& unit : RecordUnits) unit.ru_Master = 0;
  u->ru_Master = 1;
  ClearRecordTargetFlags();
  // A start that fails leaves unit 0 closed, the speed as it was and the
  // status pane empty.
  auto failed = [] {
    ResetRecordSpeed();
    Ui().ShowStatusText(0, "");
    return 0;
  };
  if (!OpenRecordUnit(u, setup.rate, 16, flags, channels, TheSettings.RecordDevice, setup.callback, samples,
                      TheSettings.BufferNumber))
    return failed();
  // The tracks must exist before any buffer is recorded: outside real-time input,
  // StoreRecordBuffer refuses a unit without one.
  if (!CreateRecordProjekt(u, 0, setup.projekt)) {
    StopRecordUnit(u);
    CloseRecordUnit(u);
    return failed();
  }
  if (!QueueRecordBuffers(u, RU_BUFFER_RECORD)) return failed();
  if (!setup.synced && PlayAlong() && setup.projekt && !PreparePlay(setup.projekt)) {
    ClosePlayUnits();
    StopRecordUnit(u);
    CloseRecordUnit(u);
    return failed();
  }
  // A further take starts where the last one ended, in a stereo VIP after a pause: an end at
  // 441000 with a pause of 88200 gives 529200.
  if (KeptTakes > 0) {
    u->ru_VipPosition = u->ru_TakeEnd;
    if (u->ru_Vip && IsStereoVIP(u->ru_Vip)) u->ru_VipPosition += TheSettings.StartPauseSamples;
  }
  // EndSingleRecording acts only when both marks are set. They are set before the synced return,
  // so a recording still waiting for its start can be ended too.
  u->ru_SingleRecording = 1;
  IsRecording = 1;
  if (setup.synced) {
    if (!PlayAlong() && setup.rate > 0) {
      // Samples to milliseconds, multiplied in 64 bits: one minute at 44100 is 2646000 samples,
      // and times 1000 that would overflow 32 bits before the division gives 60000.
      CmSendPreload(static_cast<int32_t>(int64_t{u->ru_VipPosition} * 1000 / setup.rate));
      PrepareStandaloneVideo(setup.rate, u->ru_VipPosition);
    }
    return 1;
  }
  ProjektInfo* target = (TheSettings.Flags & FLAGS_CREATE_VIP_OBJECT) && u->ru_Vip ? u->ru_Vip : u->ru_Projekt;
  int started;
  if (PlayAlong() && setup.projekt) {
    u->ru_VipPosition = SyncStartOutput(target, u->ru_VipPosition);
    if (TheSettings.Flags & FLAGS_RECORD_PRELOAD) RunPreloadDialog();
    // The played project's video starts with its playback; a VIP that only
    // takes the recording starts its own.
    if (target != setup.projekt && target->pi_Kind == PROJEKT_VIRTUAL && HasVideoLink(target)) PlayVideo(target);
    DLLSendRWPStatus(1);
    // The input starts first; playback follows only if it did.
    started = StartAIU(u, 0);
    if (started) StartPlay(setup.projekt);
  } else {
    if (setup.rate > 0) CmSendPreload(static_cast<int32_t>(int64_t{u->ru_VipPosition} * 1000 / setup.rate));
    u->ru_VipPosition = SyncStartOutput(target, u->ru_VipPosition);
    // Uses the position SyncStartOutput gave back, so it must follow that call.
    PrepareStandaloneVideo(setup.rate, u->ru_VipPosition);
    DLLSendRWPStatus(0);
    if (TheSettings.Flags & FLAGS_RECORD_PRELOAD) RunPreloadDialog();
    if (HasVideoLink(nullptr)) PlayVideo(nullptr);
    CmSendStart();
    started = StartAIU(u, 1);
    if (started) SyncOutputStarted();
  }
  if (!started) {
    // Nothing was recorded: the target keeps its length, the unit closes.
    IsRecording = 0;
    StopRecordUnit(u);
    FinishRecording(u, 0);
    CloseRecordUnit(u);
    return failed();
  }
  return 1;
}

void EndSingleRecording() {
  RecordUnit* u = &RecordUnits[0];
  if (!IsRecording || !u->ru_SingleRecording) return;
  if (PlayAlong() && u->ru_DialogProjekt) EndPlay(u->ru_DialogProjekt);
  StopRequest = 1;
  // Cleared before the question is asked, so a second call while it is open returns at the check
  // above.
  IsRecording = 0;
  u->ru_Ending = 1;
  StopRecordUnit(u);
  // What the device still held is stored before the question.
  StoreReturnedBuffers(u);
  const int keep = AskQuestionId(61361, 61362, 61363);
  FinishRecording(u, keep);
  CloseRecordUnit(u);
  ResetRecordSpeed();
  Ui().ShowStatusText(0, "");
}
