#include "engine/services/control.h"
#include "engine/sync/control.h"
#include "engine/sync/install.h"
#include "mixer/services/control.h"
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

struct ControlForMixer final : MixerControlMessages {
  void CmSendTime(int32_t ms) override { control::CmSendTime(ms); }
  // The mixer hands the value already lifted by 0x8000; the message lifts
  // the plain value itself.
  void CmSendParameter(int32_t channel, int32_t paramId, int32_t value) override {
    control::CmSendParameter(channel, paramId, value - 0x8000);
  }
  void CmSendSync(uint32_t sub, int32_t value) override { control::CmSendSync(sub, value); }
};

}  // namespace

void InstallControl() {
  static ControlForMixer mixer;
  Service<MixerControlMessages>::Install(&mixer);
  static ControlForEngine engine;
  static ControlForShell shell;
  static ControlForModel model;
  Service<EngineControl>::Install(&engine);
  Service<ShellControl>::Install(&shell);
  Service<ModelControl>::Install(&model);
  InstallViewControl();
}
