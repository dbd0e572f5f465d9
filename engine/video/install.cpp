/*
 * Connects the video link functions to the engine, the model, the views and the shell through one
 * small service object for each. Most calls go straight on to the functions in namespace video,
 * where a null project stands for the stand-alone link. The link dialog arrives separately through
 * SetAviMidiLinkWindow, so this code does not depend on the window code.
 */
#include "engine/video/install.h"

#include "engine/services/video.h"
#include "engine/video/link.h"
#include "engine/video/link_dialog.h"
#include "engine/video/state.h"
#include "model/services/video.h"
#include "platform/media/media.h"
#include "platform/sys/service.h"
#include "shell/services/video.h"
#include "view/services/mouse_work.h"

namespace {

// Null until the window side sets it; the dialog call then returns 0, as if cancelled.
int (*g_linkWindow)(AviMidiLinkRules&) = nullptr;

struct VideoForEngine final : EngineVideo {
  void PrepareVideoForPlay(ProjektInfo* p) override { video::PrepareVideoForPlay(p); }
  void PlayVideo(ProjektInfo* p) override { video::PlayVideo(p); }
  void StopVideo(ProjektInfo* p) override { video::StopVideoAfterPlay(p); }
  bool HasVideoLink(ProjektInfo* p) override { return (*video::LinkOf(p).flags & video::kLinkOn) != 0; }
  void PrepareStandaloneVideo(int32_t rate, int32_t position) override {
    video::PrepareStandaloneVideo(rate, position);
  }
  // The null project selects the stand-alone link.
  void CloseStandaloneVideo() override { video::CloseVideoDevice(nullptr); }
  void CopyVideoLinkToProjekt(ProjektInfo* p) override { video::CopyVideoLinkToProjekt(p); }
  void CopyVideoLinkFromProjekt(ProjektInfo* p) override { video::CopyVideoLinkFromProjekt(p); }
};

struct VideoForModel final : ModelVideo {
  // Null must stop here: passed on, it would close the stand-alone link's device.
  void CloseVideoDevice(ProjektInfo* p) override {
    if (p) video::CloseVideoDevice(p);
  }
  // Called for its effect of moving the open device; the time it returns is dropped.
  void UpdateVideoPosition(ProjektInfo* p) override { video::GetVideoPosition(p); }
};

struct VideoForView final : ViewVideoPosition {
  void GetVideoPosition(ProjektInfo* p) override { video::GetVideoPosition(p); }
};

struct VideoForShell final : ShellVideo {
  // The media library needs no start; its devices end with the program.
  void AVIFileInit() override {}
  void AVIFileExit() override { ShutdownMedia(); }
  int RunAviMidiLinkDialog(ProjektInfo* p, int32_t rate, std::string& path) override {
    if (!g_linkWindow) return 0;
    // The rules live just for this call, and the path is copied back only when the window returns
    // 1.
    AviMidiLinkRules rules(p, rate, path);
    if (g_linkWindow(rules) != 1) return 0;
    path = rules.Path();
    return 1;
  }
};

}  // namespace

void SetAviMidiLinkWindow(int (*run)(AviMidiLinkRules&)) { g_linkWindow = run; }

void InstallVideo() {
  // Function statics, because the services are handed the objects' addresses and use them after
  // this function returns.
  static VideoForEngine engine;
  static VideoForModel model;
  static VideoForView view;
  static VideoForShell shell;
  Service<EngineVideo>::Install(&engine);
  Service<ModelVideo>::Install(&model);
  Service<ViewVideoPosition>::Install(&view);
  Service<ShellVideo>::Install(&shell);
}
