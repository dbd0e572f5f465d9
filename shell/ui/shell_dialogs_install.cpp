/*
 * Connects the shell's service interfaces to the functions that show the dialogs, so that callers
 * reach a dialog through its service without knowing its class. Each override only forwards its
 * call, apart from the project information, which is chosen by the kind of project.
 */
#include "model/project/projekt.h"
#include "shell/services/dialogs.h"
#include "shell/services/info_dialogs.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/tip_dialog.h"
#include "shell/ui/shell_dialogs.h"
#include "view/services/comment.h"

namespace {

struct InfoDialogs final : ShellInfoDialogs {
  void EditProjektInfo(ProjektInfo* p) override {
    // A null project takes the else branch like any project that is not virtual, so
    // ShowPhysProjektInfo is the one that receives the null.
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

// The comment a project opened by the views' open commands shows on loading.
struct CommentForViews final : ViewComment {
  void EditProjektComment(ProjektInfo* p) override { ShowProjektComment(p); }
};

struct ProgramDialogs final : ShellDialogs {
  bool TipShowsAtStart() override { return TipShowsAtStartup(); }
  void RunTipOfTheDay() override { ShowTipOfTheDay(); }
  void RunAboutDialog() override { ShowAboutBox(); }
  void RunSystemInformation() override { ShowSystemInformation(); }
  void RunMemorySurvey() override { ShowMemorySurvey(); }
  void RunSystemSettings() override { ShowSystemDialog(); }
};

}  // namespace

void InstallShellDialogs() {
  // The services are given plain addresses, so the objects are static: they outlive this call, and
  // a second call installs the same ones again.
  static InfoDialogs info;
  static ProgramDialogs program;
  static CommentForViews comment;
  Service<ShellInfoDialogs>::Install(&info);
  Service<ViewComment>::Install(&comment);
  Service<ShellDialogs>::Install(&program);
}
