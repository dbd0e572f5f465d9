#include "shell/ui/dialog_fit.h"
#include "shell/ui/app.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "model/project/projekt.h"
#include "model/project/replace_commit.h"
#include "model/project/killed_undo.h"
#include "model/project/left_temporaries.h"
#include "model/project/scratch_projekts.h"
#include "model/project/undo.h"
#include "model/project/viptypes.h"
#include "model/base/samplebase.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "model/project/corestate.h"
#include "model/projfile/session.h"
#include "model/projfile/save_batch.h"
#include "model/base/settings.h"
#include "platform/msg/msg.h"
#include "platform/profile/profile.h"
#include "platform/sys/sys.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/playback.h"
#include "shell/services/control.h"
#include "shell/services/dialogs.h"
#include "shell/services/dither.h"
#include "shell/services/controller_map.h"
#include "shell/services/mixer_window.h"
#include "shell/services/recording.h"
#include "shell/services/shortcuts.h"
#include "shell/services/sync.h"
#include "shell/services/time_display.h"
#include "shell/services/transport.h"
#include "shell/services/video.h"
#include "shell/recent_files.h"
#include "shell/settings_profile.h"
#include "shell/ui/file_dialog.h"
#include "shell/ui/main_window.h"
#include "shell/ui/user_font.h"
#include "shell/ui/qt_services.h"

extern char** environ;

CTev4App* theApp = nullptr;

namespace {

constexpr int kMsgKilledRunTakenBack = 62936;

namespace fs = std::filesystem;

void MakeWritable(const std::string& path) {
  std::error_code ec;
  if (fs::exists(path, ec))
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
}

void RaiseFileHandleLimit(rlim_t wanted) {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur >= wanted) return;
  lim.rlim_cur = std::min(wanted, lim.rlim_max);
  setrlimit(RLIMIT_NOFILE, &lim);
}

void OpenDocument(const std::string& path) { OpenDocumentFile(path); }

// The folders a start knows of, where a killed copy's saves may have left
// their temporaries: those of the projects open now (the session's) and of
// their files, of the recent files, the settings' project, session and
// import folders, the profile's, and those beside which killed copies kept
// working folders. No other place is searched.
std::vector<std::string> FoldersAStartKnows(const std::vector<std::string>& ofKilledCopies) {
  std::vector<std::string> folders = ofKilledCopies;
  if (SampleBase* sb = TheSampleBase)
    for (CountedList* list : {&sb->sb_Projekts, &sb->sb_PLProjekts})
      for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p)) {
        folders.push_back(p->pi_Directory);
        for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
          for (SampleInfo* level = t; level; level = level->si_Overview)
            if (level->si_Extension && !level->si_Extension->se_Path.empty())
              folders.push_back(GetPathDir(level->si_Extension->se_Path));
      }
  for (const std::string& recent : RecentFileList()) folders.push_back(GetPathDir(recent));
  for (const std::string* dir : {&TheSettings.SessionDirectory, &TheSettings.HDDirectory, &TheSettings.AltHDDirectory,
                                 &TheSettings.VipDirectory, &TheSettings.RamDirectory, &TheSettings.AltRamDirectory,
                                 &TheSettings.ImportDirectory})
    folders.push_back(*dir);
  folders.push_back(GetPathDir(ProgramProfilePath()));
  return folders;
}

void ShowFrame(CMainFrame* frame, int showCmd) {
  if (showCmd == 3)
    frame->showMaximized();
  else if (showCmd == 2 || showCmd == 6 || showCmd == 7)
    frame->showMinimized();
  else
    frame->show();
}

}  // namespace

std::string CompanionProgramPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path companion = self.parent_path() / "dskmixer";
  if (!fs::is_regular_file(companion, ec) || access(companion.c_str(), X_OK) != 0) return {};
  return companion.string();
}

CTev4App::CTev4App() {
  theApp = this;
  FillApplicationCommands(commands_, &OpenDocument);
  // The framework's new-document command: a project comes only with a request.
  commands_.On(57600, [](int) {
    if (!GlobalNewProjekt) {
      MessageBoxText("No GlobalNewProjekt in OnNewDocument");
      return;
    }
    OnFileNew();
  });
  commands_.On(57601, [](int) {
    ProgramFileDialog dialog(TheMainFrame, QString(), QString());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Projects (*.vip *.hdp *.rap *.VIP *.HDP *.RAP)", "All Files (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();
    if (!path.isEmpty()) OpenDocumentFile(path.toStdString());
  });
}

CTev4App::~CTev4App() {
  if (frame_) ExitInstance();
  if (theApp == this) theApp = nullptr;
}

bool CTev4App::InitInstance(const std::vector<std::string>& args) {
  AVIFileInit();
  MakeWritable(ProgramProfilePath());
  if (!InitSampleBase()) return false;
  sampleBase_ = true;
  // What a copy of the program killed with a scratch project open left.
  std::vector<std::string> killedCopiesFolders;
  ClearKilledScratchProjekts(&killedCopiesFolders);
  LoadStartupLanguage();
  RaiseFileHandleLimit(254);
  // The settings' defaults that follow the screen (the Transport window's
  // place) ask the screen the program runs on; the frame joins below.
  services_ = std::make_unique<QtUiServices>(nullptr);
  SetUiServices(services_.get());
  // What a copy killed in the middle of making a new copy of a project left:
  // finished when it was putting the new files in place, else taken back,
  // which the user is told (the run's box never came).
  std::vector<std::string> rolledBack;
  if (ClearKilledWorkingFiles(&rolledBack) > 0 && !rolledBack.empty()) {
    std::string names;
    for (const std::string& name : rolledBack) names += (names.empty() ? "" : "\n") + name;
    MessageBoxText(FillResText(kMsgKilledRunTakenBack, {names}));
  }
  // An edit of a killed copy that left its project part old, part new: the
  // undo copy kept at the clean-up above is offered, before any project opens.
  OfferKeptUndoCopies();
  GlobalNewProjekt = nullptr;
  // The tool windows say at shut-down whether they are open, so that the
  // next start opens them again.
  SetTimeDisplayOpenQuery([] { return StoreTimeDisplayPos(0) != 0; });
  SetTransportOpenQuery([] { return IsTransportOpen(0) != 0; });
  SetMixerOpenQuery([] { return IsMixerOpen(0) != 0; });
  LoadSettings("Font", &DisplayFont);
  DisplayFontAtStart = DisplayFont;
  if (std::optional<QFont> font = UserQFont()) font_ = std::make_unique<QFont>(*font);
  LoadRecentFileList();

  frame_ = new CMainFrame;
  // Every dialog shown from now on fits the screen, large fonts too.
  InstallDialogFitter();
  frame_->SetApplicationCommands(&commands_);
  services_->SetFrame(frame_);
  ConnectMessageQueueToEventLoop(frame_);

  ReadShortcuts(nullptr);
  LoadControllerMap(nullptr);
  const int peers = RegisterCmMessages();

  // A Save Session that a killed copy left between its renames is finished
  // before any file it wrote is read.
  FinishSaveCommits();
  const std::string session = FindStartupSession(TheSettings.SessionDirectory);
  // Only a regular file is a session: opening a named pipe would wait for ever.
  const auto isSession = [&session] {
    std::error_code ec;
    return !session.empty() && std::filesystem::is_regular_file(session, ec);
  };
  const bool sessionOpens = isSession();
  if (sessionOpens) {
    ReadSessionCall(session, 0, 1);
    // The session's main-window line shows the frame; without one it shows as it is.
    if (!frame_->isVisible()) frame_->show();
  } else {
    ShowFrame(frame_, CMainFrame::LoadWindowPlacement(frame_, "Main"));
  }
  frame_->KeepOnScreen();
  if (sessionOpens && isSession()) ReadSessionCall(session, 1, 0);
  // Once killed saves' commits are finished and the session's projects are
  // known: what killed copies' saves left beside them and nobody holds.
  RemoveLeftTemporaries(FoldersAStartKnows(killedCopiesFolders));
  RemoveLeftSessionOverviews();
  // Before the first new project: a fresh home has none of them.
  MakeDefaultProjectFolders();
  EngineInitPlayListLock();
  if (service::IsInstalled("recording")) ShellInitRecordUnits();

  const CommandLineAction action = InterpretCommandLine(args);
  switch (action.kind) {
    case CommandLineAction::ShowTipOrAbout:
      if (TipShowsAtStart())
        RunTipOfTheDay();
      else
        RunAboutDialog();
      break;
    case CommandLineAction::Nothing:
      break;
    case CommandLineAction::OpenFiles:
      for (const std::string& f : action.files) OpenDocumentFile(f);
      break;
  }

  const uint32_t flags = TheSettings.Flags;
  if (flags & FLAGS_START_VIP_RECORD)
    if (ProjektInfo* vip = CreateNewVIP(6)) {
      // The empty VIP is the state its first edit goes back to, as a VIP
      // made with File > New Multitrack Project has it.
      CreateUndoProjekt(vip);
      RunRecordParameterDialog(vip);
    }
  if (flags & FLAGS_TIMEDISPLAY_OPEN) OpenTimeDisplay();
  if (flags & FLAGS_TRANSPORT_OPEN) OpenTransportWindow();
  if (flags & FLAGS_MIXER_OPEN) ToggleMixerWindow();
  for (int pane = 0; pane < 3; ++pane) Ui().ShowStatusText(pane, "");
  MakeDitherTable();

  if (peers == 0) {
    const std::string companion = CompanionProgramPath();
    if (!companion.empty()) {
      char* argv[] = {const_cast<char*>(companion.c_str()), nullptr};
      pid_t pid = 0;
      if (posix_spawn(&pid, companion.c_str(), nullptr, nullptr, argv, environ) == 0) {
        companion_ = companion;
        // Its result is of no interest; it is reaped so that it leaves no zombie.
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
      }
    }
  }
  return true;
}

int CTev4App::ExitInstance() {
  // The frame has closed every project window; it goes before the core.
  SetMsgWakeHook({});
  delete frame_;
  frame_ = nullptr;
  SetUiServices(nullptr);
  services_.reset();
  AVIFileExit();
  CmSendClose();
  SaveSettings("Font", &DisplayFont, &DisplayFontAtStart);
  SaveRecentFileList();
  FreeResourceLibrary();
  CloseMidiSyncPorts();
  if (sampleBase_ && TheSampleBase) FreeSampleBase();
  sampleBase_ = false;
  return 0;
}
