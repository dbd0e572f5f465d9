#include "effects/effect_commands.h"

#include "effects/dispatcher.h"
#include "effects/dsp7.h"
#include "effects/dsp_placeholders.h"
#include "effects/generator.h"
#include "effects/normalize.h"
#include "effects/change_rate.h"
#include "effects/reverb_filter.h"
#include "effects/services/dialogs.h"
#include "effects/services/fft_processing.h"
#include "effects/services/plugins.h"
#include "effects/effect_types.h"
#include "model/project/projekt.h"
#include "shell/document.h"

namespace {

// The project's window takes the keyboard focus back from the dialog and
// the copies the effect made.
void Focus(ProjektInfo* p) {
  if (IsProjektListed(p)) ActivateProjektWindow(p);
}

bool DialogsReady() { return service::IsInstalled(EffectNormalizeDialog::kArea); }

// A command that runs an effect through the dispatcher, offered only while
// the type has a row; one whose effect opens a dialog is greyed while the
// area of its dialog (dialogArea) is not there.
void Effect(CommandTable& t, ProjektInfo* p, int id, int type, bool focus, bool always,
            const char* dialogArea = EffectNormalizeDialog::kArea) {
  const EffectRow* row = FindEffectRow(type);
  if (!row) return;
  const bool dialog = static_cast<bool>(row->dialog);
  t.On(
      id,
      [p, type, focus](int) {
        ApplyEffect(p, type);
        if (focus) Focus(p);
      },
      [p, always, dialog, dialogArea](CmdUI& ui) {
        if (dialog && !service::IsInstalled(dialogArea))
          ui.Enable(false);
        else if (always) {
          // A VIP gives the effect its selected objects to work on.
          ui.Enable(true);
          if (p->pi_Kind == PROJEKT_VIRTUAL) UpdateSelectedObjects(p, ui);
        } else
          UpdateEffectTarget(p, ui);
      });
}

}  // namespace

void effects::FillEffectCommands(ProjektInfo* p, CommandTable& t) {
  if (!p) return;
  Effect(t, p, 32873, FX_NORMALIZE, true, false);
  // The spectral area gives its row only while its own window is there.
  Effect(t, p, 33260, FX_DECLIP, true, false, EffectsSpectral::kArea);
  Effect(t, p, 226, FX_FFTFILTER, false, false, EffectsSpectral::kArea);
  Effect(t, p, 33241, FX_NOISERED_DSP2, true, false, EffectsSpectral::kArea);
  Effect(t, p, 33309, FX_NOISERED_DSP1, false, false, EffectsSpectral::kArea);
  Effect(t, p, 33197, FX_DCOFFSET, false, false);
  Effect(t, p, 33257, FX_SWITCHCHANNELS, false, false);
  // The equalizers (the parametric one gives the window the focus back) and
  // the dynamics.
  Effect(t, p, 32998, FX_PARAEQ, true, false, EffectEQDialogs::kArea);
  Effect(t, p, 33005, FX_GRAFEQ, false, false, EffectEQDialogs::kArea);
  Effect(t, p, 33053, FX_DYNAMICS, false, false, EffectEQDialogs::kArea);
  Effect(t, p, 33280, FX_AMPLIMOD, false, true, EffectAmpliModDialogs::kArea);
  // Convolution and Room Simulator (the latter gives the window the focus back).
  Effect(t, p, 33276, FX_CONVOLUTION, false, false, EffectRoomDialogs::kArea);
  Effect(t, p, 33277, FX_ROOMSIM, true, false, EffectRoomDialogs::kArea);
  // The plug-in host gives its row only while its dialog is there.
  Effect(t, p, 33368, FX_PLUGIN, false, false, EffectsPlugIns::kArea);
  // Normalize Object (virt.): a VIP's selected objects get their volumes
  // (greyed without one), a physical project is normalized like Normalize
  // File.
  if (FindEffectRow(FX_NORMALIZE))
    t.On(
        33266,
        [p](int) {
          if (p->pi_Kind == PROJEKT_VIRTUAL)
            NormalizeObjectsVirtual(p);
          else
            ApplyEffect(p, FX_NORMALIZE);
          Focus(p);
        },
        [p](CmdUI& ui) {
          if (p->pi_Kind == PROJEKT_VIRTUAL)
            UpdateSelectedObjects(p, ui);
          else
            ui.Enable(DialogsReady());
        });
  t.On(
      33279, [p](int) { RunWaveformGenerator(p); },
      [p](CmdUI& ui) {
        if (!service::IsInstalled(EffectAmpliModDialogs::kArea))
          ui.Enable(false);
        else
          UpdatePhysicalWritable(p, ui);
      });
  // Fast Reverb, Simple Filter and DSP 7: in place, outside the dispatcher.
  {
    const auto reverbReady = [p](CmdUI& ui) {
      if (!service::IsInstalled(EffectReverbDialogs::kArea))
        ui.Enable(false);
      else
        UpdatePhysicalWritable(p, ui);
    };
    t.On(
        32920,
        [p](int) {
          if (CheckPhysicalWritable(p) && RunReverbEffect(p)) Focus(p);
        },
        reverbReady);
    t.On(
        32936, [p](int) { if (CheckPhysicalWritable(p)) RunSimpleFilter(p); }, reverbReady);
    t.On(
        1562, [p](int) { RunDSP7Reverb(p); },
        [](CmdUI& ui) { ui.Enable(service::IsInstalled(EffectReverbDialogs::kArea)); });
  }
  // Resampling through the dispatcher; Change Sample Rate and DSP 4 write
  // new projects.
  Effect(t, p, 32918, FX_RESAMPLE, false, false, EffectResampleDialogs::kArea);
  {
    const bool dialogs = service::IsInstalled(EffectResampleDialogs::kArea);
    t.On(
        33310, [p](int) { RunChangeSampleRate(p); },
        [p, dialogs](CmdUI& ui) {
          if (!dialogs)
            ui.Enable(false);
          else
            UpdatePhysicalWritable(p, ui);
        });
    t.On(
        1559, [p](int) { RunTimestretchDSP4(p); }, [dialogs](CmdUI& ui) { ui.Enable(dialogs); });
    t.On(
        1563, [p](int) { RunChangeSampleRate(p); }, [dialogs](CmdUI& ui) { ui.Enable(dialogs); });
  }
  t.On(
      1564, [p](int) { RunDSP9Dialog(p); },
      [](CmdUI& ui) { ui.Enable(service::IsInstalled(EffectAmpliModDialogs::kArea)); });
  t.On(
      1565, [p](int) { RunDSP10Dialog(p); },
      [](CmdUI& ui) { ui.Enable(service::IsInstalled(EffectAmpliModDialogs::kArea)); });
}
