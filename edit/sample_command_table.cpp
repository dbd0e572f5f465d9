// The destructive sample commands of a project window's document.
#include "edit/remove_silence.h"
#include "edit/sample_commands.h"
#include "edit/services/sample_dialogs.h"
#include "edit/vip_sample_data.h"
#include "model/project/projekt.h"
#include "shell/document.h"
#include "view/redraw.h"

namespace {

bool IsVip(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_VIRTUAL; }

// A command that changes a physical project's data; greyed for a VIP, while
// the areas it needs are missing, and by the rule of writable projects.
void Physical(CommandTable& t, ProjektInfo* p, int id, void (*run)(ProjektInfo*), const char* needs = nullptr) {
  t.On(
      id, [p, run](int) { run(p); },
      [p, needs](CmdUI& ui) {
        ui.Enable(!IsVip(p) && (!needs || service::IsInstalled(needs)));
        if (ui.Enabled()) UpdatePhysicalWritable(p, ui);
      });
}

}  // namespace

void edit::FillSampleCommands(ProjektInfo* p, CommandTable& t) {
  if (!p) return;
  Physical(t, p, 32869, [](ProjektInfo* q) { ScaleAmplitudeByTwo(q, +1); });
  Physical(t, p, 32868, [](ProjektInfo* q) { ScaleAmplitudeByTwo(q, -1); });
  Physical(t, p, 32870, [](ProjektInfo* q) { InvertPhase(q, 3); });
  Physical(t, p, 33264, [](ProjektInfo* q) { InvertPhase(q, 1); });
  Physical(t, p, 33265, [](ProjektInfo* q) { InvertPhase(q, 2); });
  Physical(t, p, 32871, [](ProjektInfo* q) { ReverseRange(q); });
  Physical(t, p, 33238, [](ProjektInfo* q) { DifferentiateRange(q); });
  Physical(t, p, 32872, [](ProjektInfo* q) { FadeRange(q); }, EditEffectDialogs::kArea);
  Physical(t, p, 32919, [](ProjektInfo* q) { RunEchoEffect(q); }, EditEchoDialog::kArea);
  Physical(t, p, 32951, [](ProjektInfo* q) {
    if (CheckPhysicalWritable(q)) DoubleSampleData(q);
  });
  // Sampledata / 2 of a VIP halves every project it plays, after the
  // warning.
  // A read-only physical project is refused like every other destructive edit.
  t.On(
      32952,
      [p](int) {
        if (IsVip(p))
          HalveVipSampleData(p);
        else if (CheckPhysicalWritable(p))
          HalveSampleData(p);
      },
      [p](CmdUI& ui) {
        if (IsVip(p))
          ui.Enable(service::IsInstalled(EditSilenceDialogs::kArea));
        else
          UpdatePhysicalWritable(p, ui);
      });
  // The moves to zero crossings tell a VIP that they are not for it.
  for (const auto& [id, type] : {std::pair{32877, 1}, std::pair{32878, 0}, std::pair{32879, 3}, std::pair{32880, 2}})
    t.On(id, [p, type = type](int) {
      if (CheckPhysicalProjekt(p)) MoveRangeToZeroCrossing(p, type);
    });
  t.On(33078, [p](int) {
    if (!CheckPhysicalProjekt(p)) return;
    MoveRangeToZeroCrossing(p, 1);
    MoveRangeToZeroCrossing(p, 2);
  });
  t.On(
      33209, [p](int) { RemoveSilence(p); },
      [](CmdUI& ui) { ui.Enable(service::IsInstalled(EditSilenceDialogs::kArea)); });
  t.On(
      33017, [p](int) { RemoveUnusedSamplesCommand(p); },
      [p](CmdUI& ui) { ui.Enable(!IsVip(p) || service::IsInstalled(EditSilenceDialogs::kArea)); });
}
