#include "effects/install.h"

#include "edit/sample_commands.h"
#include "edit/services/effects.h"
#include "effects/amplimod.h"
#include "effects/convolution_dialogs.h"
#include "effects/effect_commands.h"
#include "effects/effect_types.h"
#include "effects/eq_dynamics_effects.h"
#include "effects/normalize.h"
#include "effects/range_height.h"
#include "effects/resample.h"
#include "effects/resample_dialog.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "shell/services/effect_commands.h"

namespace {

struct EffectsForEditing final : EditEffects {
  void SetRangeHeightFromDB(ProjektInfo* p, int dB) override { effects::SetRangeHeight(p, dB); }
};

struct CommandsForShell final : ShellEffectCommands {
  void FillEffectCommands(ProjektInfo* p, CommandTable& document) override {
    effects::FillEffectCommands(p, document);
  }
};

}  // namespace

void effects::InstallEffectRows() {
  // Remove DC Offset: always in place; the dispatcher makes the undo copy
  // and counts the change.
  EffectRow dc = CodeRow(FX_DCOFFSET);
  dc.inPlace = [](EffectCall& c) { return RemoveDCOffset(c.projekt, c.left, c.right); };
  SetEffectRow(FX_DCOFFSET, std::move(dc));

  // Normalize: the dialog finds the peak every run and preview divides by.
  EffectRow normalize = CodeRow(FX_NORMALIZE);
  normalize.dialog = [](EffectCall& c) { return RunNormalizeDialog(c.dialogProjekt, c.firstObject); };
  normalize.inPlace = [](EffectCall& c) { return NormalizeRange(c.projekt, NormalizePeak); };
  normalize.intoCopy = [](EffectCall& c) {
    return NormalizeRangeTo(c.projekt, c.projekt, c.left, c.right, c.target, NormalizePeak);
  };
  normalize.preview = [](EffectCall& c) {
    return NormalizeRangeTo(c.source, c.projekt, c.left, c.right, 0, NormalizePeak);
  };
  SetEffectRow(FX_NORMALIZE, std::move(normalize));

  // Switch Channels: a project without two channels is refused before
  // anything is saved for undo, so nothing counts as changed.
  EffectRow sw = CodeRow(FX_SWITCHCHANNELS);
  sw.check = [](EffectCall& c) {
    const SampleInfo* first = GetTrack(c.projekt, 0);
    if (first && (first->si_Channels == 2 || TrackCount(c.projekt) == 2)) return 1;
    MessageBoxText("Cannot switch Channels in a mono project!");
    return 0;
  };
  sw.inPlace = [](EffectCall& c) { return SwitchChannels(c.projekt, c.left, c.right); };
  SetEffectRow(FX_SWITCHCHANNELS, std::move(sw));

  // Amplitude modulation: the dialog hands over the modulator; its sources
  // must have more than 8 bits, checked before the dialog like the others'.
  EffectRow am = CodeRow(FX_AMPLIMOD);
  am.needs16Bit = true;
  am.needsObject = true;
  am.dialog = [](EffectCall& c) {
    c.object = RunAmpliModDialog(c.dialogProjekt);
    return c.object ? 1 : 0;
  };
  am.inPlace = [](EffectCall& c) {
    return ApplyAmpliMod(c.projekt, c.projekt, c.object, c.left, c.right, c.left);
  };
  am.intoCopy = [](EffectCall& c) {
    return ApplyAmpliMod(c.projekt, c.projekt, c.object, c.left, c.right, c.target);
  };
  am.preview = [](EffectCall& c) { return ApplyAmpliMod(c.source, c.projekt, c.object, c.left, c.right, 0); };
  SetEffectRow(FX_AMPLIMOD, std::move(am));

  // Room simulation and convolution: the dialog hands over the impulse
  // project; a layout outside the table or an empty impulse is refused
  // before anything is copied or saved for undo. A copy is filled by the
  // dispatcher and processed in place there.
  EffectRow room = CodeRow(FX_ROOMSIM);
  room.needsObject = true;
  room.dialog = [](EffectCall& c) {
    c.object = RunRoomSimDialog(c.dialogProjekt);
    return c.object ? 1 : 0;
  };
  room.check = [](EffectCall& c) { return CheckRoomSim(c.projekt, c.object); };
  room.inPlace = [](EffectCall& c) { return RoomSimProcess(c.projekt, c.object, c.left, c.right); };
  room.previewCopiesFirst = true;
  room.preview = [](EffectCall& c) { return RoomSimProcess(c.projekt, c.object, 0, c.end); };
  SetEffectRow(FX_ROOMSIM, std::move(room));

  EffectRow conv = CodeRow(FX_CONVOLUTION);
  conv.needs16Bit = true;
  conv.needsObject = true;
  conv.dialog = [](EffectCall& c) {
    c.object = RunConvolutionDialog(c.dialogProjekt);
    return c.object ? 1 : 0;
  };
  conv.check = [](EffectCall& c) { return CheckConvolution(c.projekt, c.object); };
  conv.inPlace = [](EffectCall& c) { return ConvolveProjekt(c.projekt, c.object, c.left, c.right); };
  conv.previewCopiesFirst = true;
  conv.preview = [](EffectCall& c) { return ConvolveProjekt(c.projekt, c.object, 0, c.end); };
  SetEffectRow(FX_CONVOLUTION, std::move(conv));

  InstallEQDynamicsRows();
  // Time stretching, pitch shifting and resampling: one dialog whose mode
  // chooses the type; always into a copy sized by the factor (pitch
  // shifting works behind the copy and is cut back to the span's length).
  using Processor = int (*)(ProjektInfo*, ProjektInfo*, int32_t, int32_t, int32_t);
  const struct {
    int type;
    Processor run;
  } resampling[] = {{FX_TIMESTRETCH, TimeStretchRange}, {FX_PITCHSHIFT, PitchShiftRange}, {FX_RESAMPLE, ResampleRange}};
  for (const auto& r : resampling) {
    EffectRow row = CodeRow(r.type);
    row.needs16Bit = true;
    row.dialog = [](EffectCall& c) {
      const int chosen = RunResampleDialog(c.dialogProjekt);
      if (chosen != FX_TIMESTRETCH && chosen != FX_PITCHSHIFT && chosen != FX_RESAMPLE) return 0;
      c.type = chosen;
      return 1;
    };
    const Processor run = r.run;
    row.intoCopy = [run](EffectCall& c) { return run(c.projekt, c.projekt, c.left, c.right, c.target); };
    row.preview = [run](EffectCall& c) { return run(c.projekt, c.source, c.left, c.right, 0); };
    if (r.type == FX_PITCHSHIFT) {
      row.length = EffectLength::RatioCutBack;
      row.ratio = [] { return 1.0 / TheSettings.ResaFaktor + 1.0; };
    } else {
      row.length = EffectLength::Ratio;
      row.ratio = [] { return TheSettings.ResaFaktor; };
    }
    SetEffectRow(r.type, std::move(row));
  }
}

void InstallEffects() {
  static EffectsForEditing editing;
  Service<EditEffects>::Install(&editing);
  static CommandsForShell commands;
  Service<ShellEffectCommands>::Install(&commands);
  effects::InstallEffectRows();
}
