// The transport area's windows behind the services that reach them.
#include "engine/playcontrol.h"
#include "engine/services/oscillograph.h"
#include "engine/services/transport.h"
#include "engine/transport/transport.h"
#include "engine/ui/transport_windows.h"
#include "engine/ui/transport_windows_internal.h"
#include "mixer/services/oscillograph.h"
#include "mixer/services/play_parameters.h"
#include "shell/services/oscillograph.h"
#include "shell/services/playback_caps.h"
#include "shell/services/transport.h"
#include "view/services/play_parameters.h"

#include <QApplication>

namespace {

// Without an open Transport window both calls do nothing. No state is lost by that, as
// OpenTransportWindowNow asks for the play state itself when a window is made.
struct TransportForEngine final : EngineTransport {
  void ShowTransportPlayState(ProjektInfo* p) override {
    if (TransportRules* r = TransportWindowRules()) r->ShowPlayState(p);
  }
  void ShowTransportStopped() override {
    if (TransportRules* r = TransportWindowRules()) r->ShowStopped();
  }
};

struct TransportForShell final : ShellTransport {
  void OpenTransportWindow() override { OpenTransportWindowNow(); }
  // A nonzero store also saves the window's placement, so this query can have a side effect.
  int IsTransportOpen(int store) override { return IsTransportOpenNow(store); }
  void OpenPlayParameterDialog() override { OpenPlayParameterWindow(); }
  bool IsPlayParameterOpen() override { return PlayParameterWindow() != nullptr; }
};

struct PlayParametersForViews final : ViewPlayParameters {
  void ShowPlayRate(ProjektInfo* p) override { ShowPlayRateInWindow(p); }
};

struct OscillographForEngine final : EngineOscillograph {
  // The window is looked up afresh on each call, so the answer follows it as it opens and closes.
  bool IsOscillographOpen() override { return OscillographWindow() != nullptr; }
  void FeedOscillograph(const int16_t* data, int32_t frames) override { DrawOscillographFeed(data, frames); }
};

struct OscillographForShell final : ShellOscillograph {
  void OpenOscillographWindow() override { OpenOscillographWindowNow(); }
  bool IsOscillographOpen() override { return OscillographWindow() != nullptr; }
  void RepaintOscillograph() override { RepaintOscillographNow(); }
};

// Goes through the same function as the shell's command, so a change to how the window opens
// reaches both callers.
struct OscillographForMixer final : MixerOscillograph {
  void OpenMixerOscillograph() override { OpenOscillographWindowNow(); }
};

struct PlayParametersForMixer final : MixerPlayParameters {
  void OpenPlayParameterDialog() override { OpenPlayParameterWindow(); }
};

struct PlaybackCapsForShell final : ShellPlaybackCaps {
  // The parent is whichever window is active at the moment of the call, which is null when none of
  // the program's windows is active.
  void ShowPlaybackCaps() override { RunPlaybackCapabilitiesDialog(QApplication::activeWindow()); }
};

}  // namespace

// Hands the engine's answer to the area's window files, which see only the declaration in the
// internal header.
bool IsProjektPlayingNow(ProjektInfo* p) { return EngineIsProjektPlaying(p); }

// Install is given plain addresses, so the objects are function statics that outlive this call; as
// ordinary locals they would leave the services with dangling pointers. A second call would
// install the same objects again.
void InstallTransportWindows() {
  static TransportForEngine engine;
  static TransportForShell shell;
  static PlayParametersForViews views;
  static OscillographForEngine osciEngine;
  static OscillographForShell osciShell;
  static OscillographForMixer osciMixer;
  static PlaybackCapsForShell caps;
  static PlayParametersForMixer mixerPlayParameters;
  Service<MixerPlayParameters>::Install(&mixerPlayParameters);
  Service<EngineTransport>::Install(&engine);
  Service<ShellTransport>::Install(&shell);
  Service<ViewPlayParameters>::Install(&views);
  Service<EngineOscillograph>::Install(&osciEngine);
  Service<ShellOscillograph>::Install(&osciShell);
  Service<MixerOscillograph>::Install(&osciMixer);
  Service<ShellPlaybackCaps>::Install(&caps);
}
