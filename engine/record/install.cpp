#include "engine/record/install.h"

#include <algorithm>

#include "engine/record/multitrack.h"
#include "engine/record/recordunit.h"
#include "engine/services/record_input.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/services/recording.h"
#include "model/store/sample.h"

namespace {

struct RecorderInputs final : ModelRecording {
  const char* GetWaveInDeviceName(int index) override { return RecordDeviceName(index); }
};

// The live input mode plays each record track's input from its unit's ring,
// one buffer per rendered buffer in the order they were filled; punch
// recording mutes a record track inside the window it records.
struct RecordInputForRenderer final : VipRecordInput {
  void TakeRecordInput(SampleInfo* track) override {
    RecordUnit* u = TrackRecordUnit(track);
    if (!u) return;
    if (u->ru_RingRead == u->ru_RingWrite) {
      u->ru_RingCurrent = nullptr;
      return;
    }
    u->ru_RingCurrent = u->ru_InputRing[u->ru_RingRead];
    if (++u->ru_RingRead >= std::max(1, std::min(TheSettings.BufferNumber, kMaxRecordBuffers))) u->ru_RingRead = 0;
  }
  RecordInputFrames CurrentRecordInput(SampleInfo* track) override {
    RecordUnit* u = TrackRecordUnit(track);
    if (!u || !u->ru_RingCurrent || u->ru_DeviceChannels != 2) return {};
    return {reinterpret_cast<const int16_t*>(u->ru_RingCurrent), u->ru_BufferBytes / 4};
  }
  bool RenderPunchWindow(ProjektInfo* vip, SampleInfo* track, int32_t* in, int32_t* out) override {
    if (!vip || !track || !(TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH) || !(track->si_TrackFlags & TRK_RECORD))
      return false;
    // While the punch key is awaited nothing is recorded yet: the track plays.
    if (TheSampleBase && TheSampleBase->sb_RecordState == 1) return false;
    RecordUnit* u = TrackRecordUnit(track);
    if (!u || !PunchMarkerWindow(vip, &u->ru_RenderPunchIn, &u->ru_RenderPunchOut)) return false;
    *in = u->ru_RenderPunchIn;
    *out = u->ru_RenderPunchOut;
    return true;
  }
};

}  // namespace

void InstallRecordEngine() {
  static RecorderInputs inputs;
  static RecordInputForRenderer input;
  Service<ModelRecording>::Install(&inputs);
  Service<VipRecordInput>::Install(&input);
  InitRecordUnits();
}
