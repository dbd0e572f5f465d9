#pragma once
// The Echo / Delay dialog as the mixer's strips reach it (a right click on
// an echo knob). Not offered until the echo area installs it: the knob then
// keeps its value. ui thread.
#include "platform/sys/service.h"

struct EchoRecord;

struct DefaultMixerEchoDialog;
struct MixerEchoDialog {
  static constexpr const char* kArea = "echo dialog";
  static constexpr const char* kName = "MixerEchoDialog";
  using Default = DefaultMixerEchoDialog;
  virtual ~MixerEchoDialog() = default;
  // Runs the dialog modally on a strip's echo record and, for a ganged pair,
  // on the partner's too (else null). It opens at the first record's delay,
  // decay (percent = echo_Decay * 100 / 16384) and mode and writes every
  // change into both records at once (decay * 16384 / 100, then
  // SetEchoDelay), so that what plays follows. True on OK with the values
  // left in the records; on Cancel the caller restores its copies.
  virtual bool RunMixerEchoDialog(EchoRecord* record, EchoRecord* partner) = 0;
};

struct DefaultMixerEchoDialog final : MixerEchoDialog {
  bool RunMixerEchoDialog(EchoRecord*, EchoRecord*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline bool RunMixerEchoDialog(EchoRecord* record, EchoRecord* partner) {
  return Service<MixerEchoDialog>::Get().RunMixerEchoDialog(record, partner);
}
// Whether a right click on an echo knob has a dialog to open.
inline bool HasMixerEchoDialog() { return Service<MixerEchoDialog>::Installed(); }
