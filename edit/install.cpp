#include "edit/install.h"

#include "edit/copy_projekt.h"
#include "shell/services/edit.h"

namespace {

struct EditForShell final : ShellEdit {
  int CopyProjektToFile(ProjektInfo* p, const std::string& path, int checkSpace, int /*unused*/,
                        int show) override {
    return CopyPhysicalProjektToFile(p, path, checkSpace, show);
  }
};

}  // namespace

void InstallEdit() {
  static EditForShell edit;
  Service<ShellEdit>::Install(&edit);
}
