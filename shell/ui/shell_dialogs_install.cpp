#include "model/project/projekt.h"
#include "shell/services/info_dialogs.h"
#include "shell/ui/shell_dialogs.h"

namespace {

struct InfoDialogs final : ShellInfoDialogs {
  void EditProjektInfo(ProjektInfo* p) override {
    if (p && p->pi_Kind == PROJEKT_VIRTUAL) {
      ShowVipInfo(p);
    } else {
      ShowPhysProjektInfo(p);
    }
  }
  void EditProjektComment(ProjektInfo* p) override { ShowProjektComment(p); }
  void EditTrackInfo(ProjektInfo* p, SampleInfo* t) override { ShowTrackInfo(p, t); }
  void RunUndoOptionsDialog() override { ShowUndoOptions(); }
  void RunDitherDialog() override { ShowDitherOptions(); }
};

}  // namespace

void InstallShellDialogs() {
  static InfoDialogs info;
  Service<ShellInfoDialogs>::Install(&info);
}
