#include "engine/services/control.h"
#include "engine/sync/control.h"
#include "engine/sync/install.h"
#include "model/services/control.h"
#include "platform/sys/service.h"

// The views' part, in a file of its own (their wrappers share names with the
// model's).
void InstallViewControl();
#include "shell/services/control.h"

namespace {

struct ControlForEngine final : EngineControl {
  void CmSendPreload(int32_t ms) override { control::CmSendPreload(ms); }
  void CmSendStart() override { control::CmSendStart(); }
  void CmSendStop() override { control::CmSendStop(); }
  void ClearRemoteStart() override { control::ClearRemoteStart(); }
  bool IsTooSoonAfterRemoteStart() override { return control::IsTooSoonAfterRemoteStart(); }
};

struct ControlForShell final : ShellControl {
  int RegisterCmMessages() override { return control::RegisterCmMessages(); }
  void CmSendClose() override { control::CmSendClose(); }
  // Peers' messages come through the program's socket, not the frame.
  bool HandleCmMessage(const Message&) override { return false; }
  void SetHalfHeightWindow() override { control::SetHalfHeightWindow(); }
};

struct ControlForModel final : ModelControl {
  void CmSendProjektPosition(ProjektInfo* p) override { control::CmSendProjektPosition(p); }
  void CmSendFileLoad(const std::string& path) override { control::CmSendFileLoad(path); }
};

}  // namespace

void InstallControl() {
  static ControlForEngine engine;
  static ControlForShell shell;
  static ControlForModel model;
  Service<EngineControl>::Install(&engine);
  Service<ShellControl>::Install(&shell);
  Service<ModelControl>::Install(&model);
  InstallViewControl();
}
