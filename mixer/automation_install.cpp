// The automation's and the controller map's calls for the engine, the views
// and the shell.
#include "engine/services/mixer.h"
#include "mixer/automation.h"
#include "mixer/automation_play.h"
#include "mixer/controller_map.h"
#include "mixer/services/automation_screen.h"
#include "shell/services/controller_map.h"

// The views' part, in a file of its own (their wrappers share names with the
// curves' drawing).
void InstallAutomationForViews();

void XorCurveOnScreen(ProjektInfo* p, SampleInfo* t, int curve) { XorAutomationCurve(p, t, curve); }
void RedrawCurvesOnScreen(ProjektInfo* p, SampleInfo* t) { RedrawTrackAutomation(p, t); }

namespace {

struct AutomationForEngine final : EngineMixer {
  void ResetAutomationSendState(ProjektInfo* p) override { MixerResetAutomationSendState(p); }
  void SendAutomationValues(ProjektInfo* p, int32_t position, int32_t ms) override {
    MixerSendAutomationValues(p, position, ms);
  }
  void FollowMixerAutomation(PlayUnit* unit, int32_t position) override { FollowAutomation(unit, position); }
  void ReceiveAutomationValue(int32_t track, int32_t paramId, int32_t value, int32_t time,
                              int32_t previousTime) override {
    MixerReceiveAutomationValue(track, paramId, value, time, previousTime);
  }
  // A peer mirrors its own switches here: nothing goes back.
  void SetAutomationSendSwitch(bool on) override {
    AutomationLinkFlags = on ? AutomationLinkFlags | AUTOLINK_SEND : AutomationLinkFlags & ~AUTOLINK_SEND;
  }
  void SetAutomationReceiveSwitch(bool on) override {
    AutomationLinkFlags = on ? AutomationLinkFlags | AUTOLINK_RECEIVE : AutomationLinkFlags & ~AUTOLINK_RECEIVE;
  }
};

struct ColorsForCurves final : ControllerColors {
  uint32_t ControllerColor(int32_t paramId) override { return ControllerCurveColor(paramId); }
};

struct MapForShell final : ShellControllerMap {
  void LoadControllerMap(const char* file) override { mixer::LoadControllerMap(file); }
  void ToggleAutomationLink(uint32_t bit) override { ::ToggleAutomationLink(bit); }
  uint32_t AutomationLinkFlags() override { return ::AutomationLinkFlags; }
};

}  // namespace

void InstallMixerAutomation() {
  static AutomationForEngine engine;
  static ColorsForCurves colors;
  static MapForShell shell;
  Service<EngineMixer>::Install(&engine);
  InstallAutomationForViews();
  Service<ControllerColors>::Install(&colors);
  Service<ShellControllerMap>::Install(&shell);
}
