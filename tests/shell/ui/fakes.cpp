/*
 * Replaces the shell's services with objects that do no real work, so that a test can see which
 * calls the shell made and choose what it gets back. The service objects have no fields: the log,
 * the counters and the preset answers all live in one global, which a test fills before the calls
 * and reads after them. Two free functions stand in for opening a project and reading a session in
 * the same way, and the session reader goes on to build real test projects through the project
 * builder.
 */
#include "tests/shell/ui/fakes.h"

#include <algorithm>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/msg/msg.h"
#include "shell/playback.h"
#include "shell/services/control.h"
#include "shell/services/dialogs.h"
#include "shell/services/dither.h"
#include "shell/services/edit.h"
#include "shell/services/controller_map.h"
#include "shell/services/midi.h"
#include "shell/services/mixer_window.h"
#include "shell/services/recording.h"
#include "shell/services/shortcuts.h"
#include "shell/services/sync.h"
#include "shell/services/time_display.h"
#include "shell/services/transport.h"
#include "shell/services/video.h"
#include "tests/support/projekt_builder.h"

// Shared by all the services below, so the log also shows the order of calls between different
// services.
Fakes fakes;

// Only whole entries match: "IsMixerOpen" does not count a logged "IsMixerOpen 1".
int Fakes::Count(const std::string& entry) const {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// The folder is read from the global at the time of the call, so a test that wants another one has
// to set it first.
ProjektInfo* MakeTestProjekt(const std::string& name, bool hd, bool show, bool vip) {
  ProjektBuilder b(name);
  // A VIP takes precedence: with both flags set, hd is ignored.
  if (vip)
    b.Vip(0).Storage(0).Length(10);
  else if (hd)
    b.Hd();
  return b.Folder(fakes.projektDir).Minimised(!show).Make();
}

namespace {

struct FakeVideo final : ShellVideo {
  void AVIFileInit() override { fakes.log.push_back("AVIFileInit"); }
  void AVIFileExit() override { fakes.log.push_back("AVIFileExit"); }
  int RunAviMidiLinkDialog(ProjektInfo*, int32_t, std::string&) override { return 0; }
};

struct FakeControl final : ShellControl {
  int RegisterCmMessages() override {
    fakes.log.push_back("RegisterCmMessages");
    // The peer count is whatever the test preset; registering does not change it.
    return fakes.peers;
  }
  void CmSendClose() override { fakes.log.push_back("CmSendClose"); }
  bool HandleCmMessage(const Message&) override { return false; }
  void SetHalfHeightWindow() override {}
};

struct FakeShortcuts final : ShellShortcuts {
  void ReadShortcuts(const char*) override { fakes.log.push_back("ReadShortcuts"); }
  void ReloadAccelerators() override { fakes.log.push_back("ReloadAccelerators"); }
  void RunShortcutsDialog() override { fakes.log.push_back("RunShortcutsDialog"); }
  bool OfferFrameKey(const QKeyEvent*) override { return false; }
};

// Both calls do nothing and leave no entry, so a test cannot tell from the log whether they
// happened.
struct FakeMidi final : ShellMidi {
  void MidiInData(const Message&) override {}
  void RunMidiSampleDumpDialog(ProjektInfo*) override {}
};

struct FakeControllerMap final : ShellControllerMap {
  void LoadControllerMap(const char*) override { fakes.log.push_back("LoadControllerMap"); }
  void ToggleAutomationLink(uint32_t) override {}
  uint32_t AutomationLinkFlags() override { return 0; }
};

struct FakeSync final : ShellSync {
  void CloseMidiSyncPorts() override { fakes.log.push_back("CloseMidiSyncPorts"); }
  void SmpteFrame(const Message&) override {}
  void SmpteStopped(const Message&) override {}
  void RunSyncDialog(ProjektInfo*) override {}
};

struct FakePlayback final : ShellPlayback {
  void InitPlayListLock() override { fakes.log.push_back("InitPlayListLock"); }
  // Stopping takes effect at once: a test that set playing to true gets false from
  // IsPlaybackRunning after this call.
  void StopPlay() override {
    fakes.log.push_back("StopPlay");
    fakes.playing = false;
  }
  bool IsPlaybackRunning() override { return fakes.playing; }
  bool ArePlayUnitsIdle() override {
    // Counted apart from the log, so that polling does not add entries between the ones a test
    // compares.
    ++fakes.timerTicks;
    return true;
  }
  void UpdatePlayDisplay(ProjektInfo*) override {}
  void WomData(const Message&) override { fakes.log.push_back("WomData"); }
};

struct FakeRecording final : ShellRecording {
  // A null project is accepted and logged like a non-virtual one; only a virtual project adds the
  // suffix.
  void RunRecordParameterDialog(ProjektInfo* p) override {
    fakes.log.push_back(std::string("RunRecordParameterDialog") +
                        (p && p->pi_Kind == PROJEKT_VIRTUAL ? " on a VIP" : ""));
  }
  void WimData(const Message&) override {}
  void InitRecordUnits() override {}
  void StartMultiMonitor(ProjektInfo*, int32_t) override { fakes.log.push_back("StartMultiMonitor"); }
};

struct FakeTimeDisplay final : ShellTimeDisplay {
  void OpenTimeDisplay() override { fakes.log.push_back("OpenTimeDisplay"); }
  void ChooseTimeDisplayFont() override { fakes.log.push_back("ChooseTimeDisplayFont"); }
  // The argument becomes part of the entry, so a call with 1 is logged as "StoreTimeDisplayPos 1"
  // and can be told from one with 0.
  int StoreTimeDisplayPos(int store) override {
    fakes.log.push_back("StoreTimeDisplayPos " + std::to_string(store));
    return 0;
  }
};

struct FakeTransport final : ShellTransport {
  void OpenTransportWindow() override { fakes.log.push_back("OpenTransportWindow"); }
  int IsTransportOpen(int store) override {
    fakes.log.push_back("IsTransportOpen " + std::to_string(store));
    return 0;
  }
  void OpenPlayParameterDialog() override { fakes.log.push_back("OpenPlayParameterDialog"); }
  bool IsPlayParameterOpen() override { return false; }
};

struct FakeMixerWindow final : ShellMixerWindow {
  void ToggleMixerWindow() override { fakes.log.push_back("ToggleMixerWindow"); }
  // Unlike the transport's query, which always answers 0, this one follows the test's setting,
  // whatever the value of store.
  int IsMixerOpen(int store) override {
    fakes.log.push_back("IsMixerOpen " + std::to_string(store));
    return fakes.mixerOpen ? 1 : 0;
  }
};

struct FakeDither final : ShellDither {
  void MakeDitherTable() override { fakes.log.push_back("MakeDitherTable"); }
};

struct FakeDialogs final : ShellDialogs {
  // The question itself is not logged; only running the tip leaves an entry.
  bool TipShowsAtStart() override { return fakes.tipAtStart; }
  void RunTipOfTheDay() override { fakes.log.push_back("RunTipOfTheDay"); }
  void RunAboutDialog() override { fakes.log.push_back("RunAboutDialog"); }
  void RunSystemInformation() override {}
  void RunMemorySurvey() override {}
  void RunSystemSettings() override {}
};

struct FakeEdit final : ShellEdit {
  // The project must not be null, since its name goes into the entry. Nothing is written to the
  // path, and the result is the one the test preset.
  int CopyProjektToFile(ProjektInfo* p, const std::string& path, int, int, int) override {
    fakes.log.push_back("CopyProjektToFile " + p->pi_Name + " " + path);
    return fakes.copyResult;
  }
};

}  // namespace

// The two numbers are logged without a space, so opening projects without placing the main window
// gives "ReadSession 10". With openProjekts 0 the preset names are left alone, yet the result is
// still 1.
int FakeReadSession(const std::string&, int openProjekts, int placeMain) {
  fakes.log.push_back("ReadSession " + std::to_string(openProjekts) + std::to_string(placeMain));
  if (openProjekts)
    for (const std::string& name : fakes.sessionProjekts) {
      // Logged before the project is made, so entries that its making causes come after this one.
      fakes.log.push_back("session opens " + name);
      // The ending is case-sensitive and needs at least one character before it: "a.VIP" becomes a
      // virtual project, while "a.vip" and ".VIP" become physical ones.
      const bool vip = name.size() > 4 && name.substr(name.size() - 4) == ".VIP";
      MakeTestProjekt(name, false, true, vip);
    }
  return 1;
}

// Always returns null, so the caller gets no project and the log entry is the only trace of the
// attempt.
ProjektInfo* FakeOpenProjektByName(const std::string& path, int, int) {
  fakes.log.push_back("open " + path);
  return nullptr;
}

// The services are handed over by address, so the objects are static and stay valid after this
// function returns. Calling it again installs the same objects, which is harmless because they
// hold no state; resetting the global is what gives a test a fresh start.
void InstallFakes() {
  static FakeVideo video;
  static FakeControl control;
  static FakeShortcuts shortcuts;
  static FakeMidi midi;
  static FakeSync sync;
  static FakePlayback playback;
  static FakeRecording recording;
  static FakeTimeDisplay timeDisplay;
  static FakeTransport transport;
  static FakeMixerWindow mixerWindow;
  static FakeDither dither;
  static FakeDialogs dialogs;
  static FakeEdit edit;
  Service<ShellVideo>::Install(&video);
  Service<ShellControl>::Install(&control);
  Service<ShellShortcuts>::Install(&shortcuts);
  Service<ShellMidi>::Install(&midi);
  static FakeControllerMap controllerMap;
  Service<ShellControllerMap>::Install(&controllerMap);
  Service<ShellSync>::Install(&sync);
  Service<ShellPlayback>::Install(&playback);
  Service<ShellRecording>::Install(&recording);
  Service<ShellTimeDisplay>::Install(&timeDisplay);
  Service<ShellTransport>::Install(&transport);
  Service<ShellMixerWindow>::Install(&mixerWindow);
  Service<ShellDither>::Install(&dither);
  Service<ShellDialogs>::Install(&dialogs);
  Service<ShellEdit>::Install(&edit);
}
