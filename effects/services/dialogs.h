#pragma once
// The effects' dialogs as the toolkit-free effects reach them: each runs
// modally on a record of effects/ whose rules it shows and edits, and
// answers true on OK. Until the window side installs them (effects/ui,
// InstallEffectDialogs) the defaults answer Cancel and change nothing.
// One interface per dialog family, each in a block of its own. ui thread.
#include "platform/sys/service.h"

// --- Normalize (dialog 105) -------------------------------------------------

struct NormalizeDialogRecord;
struct DefaultEffectNormalizeDialog;
struct EffectNormalizeDialog {
  static constexpr const char* kArea = "normalize dialog";
  static constexpr const char* kName = "EffectNormalizeDialog";
  using Default = DefaultEffectNormalizeDialog;
  virtual ~EffectNormalizeDialog() = default;
  // Dialog 105 on the record; true on OK (the record as left).
  virtual bool RunNormalize(NormalizeDialogRecord& record) = 0;
};
struct DefaultEffectNormalizeDialog final : EffectNormalizeDialog {
  bool RunNormalize(NormalizeDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

// --- Amplitude Modulation (1682), Waveform Generator (240), DSP 9 and
// DSP 10 (1564, 1565) ---------------------------------------------------------

struct AmpliModDialogRecord;
struct GeneratorSettings;
struct ProjektInfo;
struct DefaultEffectAmpliModDialogs;
struct EffectAmpliModDialogs {
  static constexpr const char* kArea = "effect dialogs";
  static constexpr const char* kName = "EffectAmpliModDialogs";
  using Default = DefaultEffectAmpliModDialogs;
  virtual ~EffectAmpliModDialogs() = default;
  // Dialog 1682 on the record (the modulator list, the entry chosen, the
  // Create Copy box); true on OK.
  virtual bool RunAmpliMod(AmpliModDialogRecord& record) = 0;
  // Dialog 240 on the settings of the project's generator; it keeps itself
  // open until CheckGeneratorSettings accepts them; true on OK.
  virtual bool RunGenerator(ProjektInfo* projekt, GeneratorSettings& settings) = 0;
  // The empty dialog 1564 ("DSP 9") or 1565 ("DSP 10"); true on OK.
  virtual bool RunDSPPlaceholder(int dialogId) = 0;
};
struct DefaultEffectAmpliModDialogs final : EffectAmpliModDialogs {
  bool RunAmpliMod(AmpliModDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunGenerator(ProjektInfo*, GeneratorSettings&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunDSPPlaceholder(int) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

// --- Room Simulation (1560), Convolution (1558) ------------------------------

struct RoomSimDialogRecord;
struct ConvolutionDialogRecord;
struct DefaultEffectRoomDialogs;
struct EffectRoomDialogs {
  static constexpr const char* kArea = "room dialogs";
  static constexpr const char* kName = "EffectRoomDialogs";
  using Default = DefaultEffectRoomDialogs;
  virtual ~EffectRoomDialogs() = default;
  // Dialog 1560 on the record; true on OK.
  virtual bool RunRoomSim(RoomSimDialogRecord& record) = 0;
  // Dialog 1558 on the record; true on OK.
  virtual bool RunConvolution(ConvolutionDialogRecord& record) = 0;
};
struct DefaultEffectRoomDialogs final : EffectRoomDialogs {
  bool RunRoomSim(RoomSimDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunConvolution(ConvolutionDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

// --- Fast Reverb (117), Simple Filter (118), DSP 7 (1562) -------------------

struct DefaultEffectReverbDialogs;
struct EffectReverbDialogs {
  static constexpr const char* kArea = "reverb dialogs";
  static constexpr const char* kName = "EffectReverbDialogs";
  using Default = DefaultEffectReverbDialogs;
  virtual ~EffectReverbDialogs() = default;
  // Dialog 117 on the reverb settings of TheSettings; OK stores them.
  virtual bool RunReverb() = 0;
  // Dialog 118 on the filter settings of TheSettings; OK stores them.
  virtual bool RunFilter() = 0;
  // Dialog 1562 on the DSP 7 settings, its TEST playing the project.
  virtual bool RunDsp7(ProjektInfo* projekt) = 0;
};
struct DefaultEffectReverbDialogs final : EffectReverbDialogs {
  bool RunReverb() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunFilter() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunDsp7(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

// --- Parametric Equalizer (153), 5 Band Equalizer (1538), Compressor /
// Expander (169) ------------------------------------------------------------

struct ParaEQDialogRecord;
struct GrafEQDialogRecord;
struct DynamicsDialogRecord;
struct DefaultEffectEQDialogs;
struct EffectEQDialogs {
  static constexpr const char* kArea = "equalizer dialogs";
  static constexpr const char* kName = "EffectEQDialogs";
  using Default = DefaultEffectEQDialogs;
  virtual ~EffectEQDialogs() = default;
  // Dialog 153 on the record; true on OK (the values as left).
  virtual bool RunParaEQ(ParaEQDialogRecord& record) = 0;
  // Dialog 1538 on the record; true on OK.
  virtual bool RunGrafEQ(GrafEQDialogRecord& record) = 0;
  // Dialog 169 on CurrentDynamicsParams (and the record's mixer records);
  // true on OK.
  virtual bool RunDynamics(DynamicsDialogRecord& record) = 0;
};
struct DefaultEffectEQDialogs final : EffectEQDialogs {
  bool RunParaEQ(ParaEQDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunGrafEQ(GrafEQDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunDynamics(DynamicsDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

// --- Resampling (110), Change Sample Rate (1563), DSP 4 (1559) --------------

struct ResampleDialogRecord;
struct ChangeRateDialogRecord;
struct Dsp4DialogRecord;
struct DefaultEffectResampleDialogs;
struct EffectResampleDialogs {
  static constexpr const char* kArea = "resample dialogs";
  static constexpr const char* kName = "EffectResampleDialogs";
  using Default = DefaultEffectResampleDialogs;
  virtual ~EffectResampleDialogs() = default;
  // Dialog 110 on the record (opened by OpenResampleDialog); the effect
  // type the mode chose on OK, 0 on Cancel.
  virtual int RunResample(ResampleDialogRecord& record) = 0;
  // Dialog 1563; true on OK.
  virtual bool RunChangeRate(ChangeRateDialogRecord& record) = 0;
  // Dialog 1559; true on OK.
  virtual bool RunDsp4(Dsp4DialogRecord& record) = 0;
};
struct DefaultEffectResampleDialogs final : EffectResampleDialogs {
  int RunResample(ResampleDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  bool RunChangeRate(ChangeRateDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunDsp4(Dsp4DialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};
