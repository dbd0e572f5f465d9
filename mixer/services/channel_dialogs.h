#pragma once
// The equalizer and dynamics dialogs as the mixer's strips and master reach
// them (a right click on an EQ, compressor, ratio or threshold knob). Not
// offered until the equalizer and dynamics area installs them: the knob
// then keeps its value. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;
struct MixTrack;
struct MixMaster;
struct DynamicsRecord;

struct DefaultMixerChannelDialogs;
struct MixerChannelDialogs {
  static constexpr const char* kArea = "equalizer dialogs";
  static constexpr const char* kName = "MixerChannelDialogs";
  using Default = DefaultMixerChannelDialogs;
  virtual ~MixerChannelDialogs() = default;
  // The parametric equalizer on a strip's three bands and, for a ganged
  // pair, the partner's too (else null), with the project its Test plays.
  // It opens at the strip's levels, frequencies (whole hertz) and Q values
  // and writes every change into both strips' bands at once, then
  // CalcStripEQ on each. True on OK with the bands left in the records; on
  // Cancel the caller restores its copies of the bands and filter states.
  virtual bool RunMixerStripEQDialog(ProjektInfo* projekt, MixTrack* strip, MixTrack* partner) = 0;
  // The same on the master's bands, with CalcMasterEQ.
  virtual bool RunMixerMasterEQDialog(ProjektInfo* projekt, MixMaster* master) = 0;
  // The compressor / expander / noise gate / limiter dialog on a strip's or
  // the master's dynamics record and, for a ganged pair, the partner's (else
  // null), with Bypass and Create Copy disabled and Test toggling ordinary
  // playback of the project. It opens at the record's values (threshold,
  // gate, attack and release as whole numbers) and writes every change into
  // the record at once, then SetupDynamics; the partner gets the same
  // settings with a shaping table of its own (its old one freed), never the
  // record's table pointer. True on OK with the values left in the records;
  // on Cancel the caller restores the settings and keeps the tables the
  // records hold then.
  virtual bool RunMixerDynamicsDialog(ProjektInfo* projekt, DynamicsRecord* record, DynamicsRecord* partner) = 0;
};

struct DefaultMixerChannelDialogs final : MixerChannelDialogs {
  bool RunMixerStripEQDialog(ProjektInfo*, MixTrack*, MixTrack*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunMixerMasterEQDialog(ProjektInfo*, MixMaster*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunMixerDynamicsDialog(ProjektInfo*, DynamicsRecord*, DynamicsRecord*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline bool RunMixerStripEQDialog(ProjektInfo* projekt, MixTrack* strip, MixTrack* partner) {
  return Service<MixerChannelDialogs>::Get().RunMixerStripEQDialog(projekt, strip, partner);
}
inline bool RunMixerMasterEQDialog(ProjektInfo* projekt, MixMaster* master) {
  return Service<MixerChannelDialogs>::Get().RunMixerMasterEQDialog(projekt, master);
}
inline bool RunMixerDynamicsDialog(ProjektInfo* projekt, DynamicsRecord* record, DynamicsRecord* partner) {
  return Service<MixerChannelDialogs>::Get().RunMixerDynamicsDialog(projekt, record, partner);
}
// Whether a right click on an EQ or dynamics knob has a dialog to open.
inline bool HasMixerChannelDialogs() { return Service<MixerChannelDialogs>::Installed(); }
