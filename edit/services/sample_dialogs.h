#pragma once
// What the destructive sample commands ask of the effects area: the Fade
// In/Out dialog with the fade worker of a track, and the Echo / Delay
// dialog; and of the
// editing area's window side: the Remove Silence dialog and the "Warning !"
// confirmation of the whole-program operations. Until their owners install
// them the commands that need them are greyed; the defaults change nothing
// and answer Cancel. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct SampleInfo;

// The fade of dialog "Fade In/Out": the levels at the start and the end in
// percent (0 to 200) and the curve (-100 to 100).
struct FadeSettings {
  int32_t startPercent = 0;
  int32_t endPercent = 100;
  int32_t curve = 0;
};

struct DefaultEditEffectDialogs;
struct EditEffectDialogs {
  static constexpr const char* kArea = "fade dialog";
  static constexpr const char* kName = "EditEffectDialogs";
  using Default = DefaultEditEffectDialogs;
  virtual ~EditEffectDialogs() = default;
  // Runs the fade dialog on the settings; true on OK (the settings as left).
  virtual bool RunFadeDialog(FadeSettings& settings) = 0;
  // Fades values [start, end) of a track (or of one of its overview levels)
  // by its width; 1 when every value was written.
  virtual int FadeChannel(SampleInfo* sample, int32_t start, int32_t end, const FadeSettings& settings,
                          int index, int tracks) = 0;
};

struct DefaultEditEffectDialogs final : EditEffectDialogs {
  bool RunFadeDialog(FadeSettings&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  int FadeChannel(SampleInfo*, int32_t, int32_t, const FadeSettings&, int, int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

// The Echo / Delay dialog, which the echo effects install.
struct DefaultEditEchoDialog;
struct EditEchoDialog {
  static constexpr const char* kArea = "echo dialog";
  static constexpr const char* kName = "EditEchoDialog";
  using Default = DefaultEditEchoDialog;
  virtual ~EditEchoDialog() = default;
  // The delay in milliseconds and the decay in percent; true on OK.
  virtual bool RunEchoDialog(int32_t& delayMs, int32_t& decayPercent) = 0;
};

struct DefaultEditEchoDialog final : EditEchoDialog {
  bool RunEchoDialog(int32_t&, int32_t&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

struct DefaultEditSilenceDialogs;
struct EditSilenceDialogs {
  static constexpr const char* kArea = "silence dialogs";
  static constexpr const char* kName = "EditSilenceDialogs";
  using Default = DefaultEditSilenceDialogs;
  virtual ~EditSilenceDialogs() = default;
  // The Remove Silence dialog: true on OK.
  virtual bool RunRemoveSilenceDialog() = 0;
  // "Warning !": 1 for Continue, 2 for Cancel (and Escape).
  virtual int RunWarningDialog() = 0;
};

struct DefaultEditSilenceDialogs final : EditSilenceDialogs {
  bool RunRemoveSilenceDialog() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  int RunWarningDialog() override {
    TESS_DEFAULT_REACHED();
    return 2;
  }
};

inline int RunWarningDialog() { return Service<EditSilenceDialogs>::Get().RunWarningDialog(); }
