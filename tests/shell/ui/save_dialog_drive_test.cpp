// Saving under a new name as a user does it: the whole program started with
// its real main window and the real Qt services, every dialog answered at the
// keyboard (a name typed into the file dialog's name box, its OK button
// pressed), and what was written opened again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "model/project/corestate.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/projfile/projfile.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "model/state/state.h"
#include "platform/audio/audio.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/sys/service.h"
#include "shell/app.h"
#include "shell/recent_files.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/shell/ui/qt_settings_folder.h"
#include "tests/support/projekt_builder.h"
#include "tests/support/scripted_ui.h"
#include "view/redraw.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSaveAs = 57604, kSaveSession = 32986, kLoadSession = 32985;

// Every track's values, read through sample pointers.
std::vector<std::vector<uint8_t>> Values(ProjektInfo* p) {
  std::vector<std::vector<uint8_t>> tracks;
  for (int i = 0; i < TrackCount(p); ++i) {
    SampleInfo* s = GetTrack(p, i);
    std::vector<uint8_t> bytes(static_cast<size_t>(s->si_Length) * s->si_BytesPerSample);
    if (!bytes.empty()) {
      VPointer* vp = CreateSamplePointer(s, 0, VP_READ, "TEST", __LINE__, 0);
      ReadSamples(vp, bytes.data(), s->si_Length);
      FreeSamplePointer(vp, "TEST", __LINE__);
    }
    tracks.push_back(std::move(bytes));
  }
  return tracks;
}

class SaveDialogDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("save_drive");
    dir = home->Dir();
    work = home->Work();
    StartProgramRun();
    ClearRecentFileList();
    // No new VIP with its record dialog at the start.
    fs::create_directories(fs::path(ProgramProfilePath()).parent_path());
    WritePrivateProfileString("Factors", "Flags",
                              std::to_string(FLAGS_DEFAULT & ~FLAGS_START_VIP_RECORD),
                              ProgramProfilePath());
  }

  void TearDown() override {
    if (app) {
      for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) Doc(w)->pi_Changes = 0;
      app->Frame()->close();
      app->ExitInstance();
      app.reset();
    }
    EndProgramRun();
    home.reset();
  }

  static ProjektInfo* Doc(CTevMDIChildWnd* w) { return w->Doc()->Projekt(); }

  void Start(const std::vector<std::string>& args) {
    app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance(args));
  }

  std::vector<ProjektInfo*> Open() {
    std::vector<ProjektInfo*> open;
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) open.push_back(Doc(w));
    return open;
  }

  // Closes every project window as the user does; none may stay.
  void CloseAll() {
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->close();
    QApplication::processEvents();
    ASSERT_TRUE(app->Frame()->ProjektWindows().empty());
  }

  // A stereo 16-bit wave file with a distinct value in every sample.
  std::string WriteWave(const std::string& name) {
    const std::string path = WriteStereoWave16(work + name, 20000, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i * 3 % 30011), static_cast<int16_t>(-(i * 7 % 29989))};
    });
    EXPECT_FALSE(path.empty());
    return work + name;
  }

  // Project files written by a run of the core without windows, before the
  // program starts.
  std::string WriteProjektFile(const std::string& name, bool vip) {
    const std::string path = work + name;
    ScriptedUi headless;
    EXPECT_EQ(InitSampleBase(), 1);
    ProjektBuilder b(name);
    b.Tracks(2).Length(12000).Folder(work);
    if (vip) b.Vip(1);
    ProjektInfo* p = b.Make();
    EXPECT_NE(p, nullptr);
    if (p && !vip) {
      for (int t = 0; t < 2; ++t) {
        SampleInfo* s = GetTrack(p, t);
        std::vector<int16_t> values(static_cast<size_t>(s->si_Length));
        for (size_t i = 0; i < values.size(); ++i)
          values[i] = static_cast<int16_t>((t + 1) * 5 * i % 32003);
        VPointer* vp = CreateSamplePointer(s, 0, VP_WRITE, "TEST", __LINE__, 0);
        WriteSamples(vp, values.data(), s->si_Length);
        FreeSamplePointer(vp, "TEST", __LINE__);
      }
    }
    if (p) {
      EXPECT_EQ(SaveProjektFile(p, path, 1), 1);
    }
    DeleteAllProjekts();
    FreeSampleBase();
    return path;
  }

  std::unique_ptr<ProgramHome> home;
  fs::path dir;
  std::string work;  // the user's folder of sound and project files
  std::unique_ptr<CTev4App> app;
  User user;
};

// Saving an opened wave file and an opened RAM project under a new name, by
// File > Save Project as... and by "Save project" when a changed project is
// closed: the name typed into the dialog is taken, the caller adds the kind's
// extension, and the file written opens again with the same samples.
TEST_F(SaveDialogDriveTest, SavedUnderANewNameTheFileOpensAgainEqual) {
  const struct {
    std::string file;
    bool wave;
    bool byClosing;  // else by the Save As command
    std::string written;
  } cases[] = {
      {"take.wav", true, false, "copy.HDP"},
      {"ramp.RAP", false, false, "copy.RAP"},
      {"ramp.RAP", false, true, "copy.RAP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + (c.byClosing ? " closed" : " saved as"));
    const std::string opened = c.wave ? WriteWave(c.file) : WriteProjektFile(c.file, false);
    Start({opened});
    ASSERT_EQ(Open().size(), 1u);
    ProjektInfo* p = Open()[0];
    const std::string name = p->pi_Name;
    const auto before = Values(p);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(before[0].empty());

    user.names.push_back("copy");
    if (c.byClosing) {
      p->pi_Changes = 1;  // as an edit leaves it
      user.presses.push_back("Save project");
      CloseAll();
      EXPECT_EQ(user.questions.size(), 1u);
    } else {
      ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveAs));
      CloseAll();
    }
    ASSERT_EQ(user.dialogs.size(), 1u);
    EXPECT_EQ(user.dialogs[0].title, "Project save as...");
    EXPECT_EQ(user.dialogs[0].folder + "/", work);
    EXPECT_EQ(user.dialogs[0].startName, name);
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    const std::string written = work + c.written;
    ASSERT_TRUE(fs::exists(written));

    ProjektInfo* again = OpenDocumentFile(written);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Values(again), before);

    app->Frame()->close();
    app->ExitInstance();
    app.reset();
    user.dialogs.clear();
    user.questions.clear();
    fs::remove_all(work);
    fs::create_directories(work);
  }
}

// File > Save Project as... and Export Sample > Wave... onto a file that
// exists: the question names it, Cancel leaves it byte for byte and Overwrite
// replaces it; saving the project onto its own file asks nothing.
TEST_F(SaveDialogDriveTest, AnotherExistingFileIsReplacedOnlyAfterTheQuestion) {
  constexpr int kExportWave = 33003;
  const std::string opened = WriteProjektFile("ramp.RAP", false);
  const std::string other = work + "other.RAP", exported = work + "other.wav";
  for (const std::string& path : {other, exported}) std::ofstream(path) << "the user's own file";
  Start({opened});
  ASSERT_EQ(Open().size(), 1u);
  const struct {
    const char* name;
    int command;
    std::string typed, target;
    const char* press;  // null: no question
    bool replaced;
  } steps[] = {
      {"Save as, Cancel", kSaveAs, "other", other, "Cancel", false},
      {"Export, Cancel", kExportWave, exported, exported, "Cancel", false},
      {"Save as onto its own file", kSaveAs, "ramp", opened, nullptr, true},
      {"Save as, Overwrite", kSaveAs, "other", other, "Overwrite", true},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(c.name);
    user.questions.clear();
    user.names.push_back(c.typed);
    if (c.press) user.presses.push_back(c.press);
    ASSERT_TRUE(app->Frame()->ExecuteCommand(c.command));
    QApplication::processEvents();
    if (c.press) {
      ASSERT_EQ(user.questions.size(), 1u);
      EXPECT_NE(user.questions[0].find(c.target), std::string::npos) << user.questions[0];
    } else {
      EXPECT_TRUE(user.questions.empty());
    }
    std::ifstream in(c.target, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now == "the user's own file", !c.replaced);
  }
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
  EXPECT_EQ(Open()[0]->pi_Name, "other.RAP");
  std::ifstream in(other, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  EXPECT_EQ(std::string(head, 4), "RIFF");
}

// The program started with a language file whose close question carries
// stray percent signs: closing a changed project shows the text with the
// project's name filled in and every other sign as it stands.
TEST_F(SaveDialogDriveTest, ACloseQuestionOfALanguageFileShowsItsPercentSigns) {
  // The program's data folder of this run: the home's, not the sources'.
  const std::string data = (dir / "programdata").string();
  fs::create_directories(data);
  struct DataFolder {
    explicit DataFolder(const std::string& d) { setenv("TESSAROVEN_DATA_DIR", d.c_str(), 1); }
    ~DataFolder() { unsetenv("TESSAROVEN_DATA_DIR"); }
  } dataFolder(data);
  const std::string language = ProgramDataDirectory() + "vavadede.lng";
  ASSERT_EQ(fs::path(language).parent_path(), fs::path(data));
  {
    std::ofstream f(language);
    f << "61280\tProject %s%s%n changed, 100% unsaved\n";
  }
  const std::string opened = WriteProjektFile("ramp.RAP", false);
  Start({opened});
  ASSERT_EQ(Open().size(), 1u);
  Open()[0]->pi_Changes = 1;  // as an edit leaves it
  user.presses.push_back("Don\xC2\xB4t save");
  CloseAll();
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_NE(user.questions[0].find("Project ramp.RAP%n changed, 100% unsaved"), std::string::npos)
      << user.questions[0];
}

// Project > Save Session... under a new name, then Project > Load Session...
// of it: the VIP that the session opens joins the recent-file list (the wave
// file beside it is a physical project and does not).
TEST_F(SaveDialogDriveTest, ASessionSavedUnderANewNameLoadsAndItsVipJoinsTheRecentFiles) {
  const std::string vip = WriteProjektFile("SONG.VIP", true);
  const std::string wave = WriteWave("take.wav");
  Start({wave, vip});
  ASSERT_EQ(Open().size(), 2u);

  user.names.push_back(work + "evening");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
  ASSERT_EQ(user.dialogs.size(), 1u);
  EXPECT_EQ(user.dialogs[0].title, "Save Session...");
  const std::string session = work + "evening.tev";
  ASSERT_TRUE(fs::exists(session));

  CloseAll();
  ClearRecentFileList();
  user.names.push_back(session);
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kLoadSession));
  ASSERT_EQ(user.dialogs.size(), 2u);
  EXPECT_EQ(user.dialogs[1].title, "Load Session...");
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
  std::vector<std::string> names;
  for (ProjektInfo* p : Open()) names.push_back(p->pi_Name);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(RecentFileList(), std::vector<std::string>{vip});
}

// A file that is not there, given on the command line or typed into the
// dialog of an open (which takes any name): one message naming it each time,
// and the program goes on.
TEST_F(SaveDialogDriveTest, AMissingFileIsReportedOnceAndTheProgramGoesOn) {
  const std::string missing = work + "missing.wav";
  Start({missing});
  EXPECT_EQ(user.messages, std::vector<std::string>{"Cannot open File\n " + missing + "\n"});
  EXPECT_TRUE(app->Frame()->isVisible());
  EXPECT_TRUE(Open().empty());

  user.messages.clear();
  user.names.push_back(work + "nosuch.tev");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kLoadSession));
  EXPECT_EQ(user.dialogs.size(), 1u);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Cannot open File\n " + work + "nosuch.tev\n"});
  EXPECT_TRUE(Open().empty());
  // A file that is there opens.
  EXPECT_NE(OpenDocumentFile(WriteWave("take.wav")), nullptr);
}

// An HD project whose last edit was cut short (its sample file grown and
// written, its project file not yet) opens from the file list with the length
// its file holds and a message; closing its window writes the project file,
// and it opens quietly after that.
TEST_F(SaveDialogDriveTest, AnHDProjectWhoseLastEditDidNotFinishOpensWithItsFilesAndSaysSo) {
  const std::string path = work + "cut.HDP";
  {
    ScriptedUi headless;
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektInfo* p = ProjektBuilder("cut.HDP").Hd().Length(12000).Folder(work).Make();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(SaveProjektFile(p, path, 1), 1);
    // The edit: a longer track whose samples reach the file, then the end.
    ASSERT_EQ(SetSampleSize(GetTrack(p, 0), 30000), 1);
    p->pi_Size = 30000;
    std::vector<int16_t> values(30000, 1234);
    VPointer* vp = CreateSamplePointer(GetTrack(p, 0), 0, VP_WRITE, "TEST", __LINE__, 0);
    WriteSamples(vp, values.data(), 30000);
    FreeSamplePointer(vp, "TEST", __LINE__);
    DeleteAllProjekts();
    FreeSampleBase();
  }
  Start({path});
  ASSERT_EQ(Open().size(), 1u);
  EXPECT_EQ(Open()[0]->pi_Size, 30000);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_EQ(user.messages[0].rfind("The last edit of", 0), 0u) << user.messages[0];
  CloseAll();
  user.messages.clear();
  ProjektInfo* again = OpenDocumentFile(path);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pi_Size, 30000);
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
}

}  // namespace

namespace {

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// File > Export Sample > Wave... and MPEG... of an opened wave file: the name
// typed into the dialog gets the file; the wave holds the same frames, the
// MPEG file begins with a frame header.
TEST_F(SaveDialogDriveTest, ExportedAsWaveAndAsMpegUnderANewName) {
  const std::string opened = WriteWave("take.wav");
  Start({opened});
  ASSERT_EQ(Open().size(), 1u);
  app->Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(Open()[0]));
  QApplication::processEvents();

  user.names.push_back(work + "exported.wav");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(33003));
  ASSERT_EQ(user.dialogs.size(), 1u);
  const std::vector<char> original = FileBytes(opened), exported = FileBytes(work + "exported.wav");
  ASSERT_GT(exported.size(), 44u);
  // The data chunks hold the same 20000 stereo 16-bit frames.
  const auto dataOf = [](const std::vector<char>& file) {
    const std::string tag = "data";
    const auto at = std::search(file.begin(), file.end(), tag.begin(), tag.end());
    if (at == file.end() || file.end() - at < 8 + 80000) return std::vector<char>{};
    return std::vector<char>(at + 8, at + 8 + 80000);
  };
  ASSERT_FALSE(dataOf(original).empty());
  EXPECT_EQ(dataOf(exported), dataOf(original));

  user.names.push_back(work + "exported.mpg");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(33269));
  ASSERT_EQ(user.dialogs.size(), 2u);
  const std::vector<char> mpeg = FileBytes(work + "exported.mpg");
  ASSERT_GT(mpeg.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(mpeg[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(mpeg[1]) & 0xE0, 0xE0);
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
}

// The program's folders below folders of one letter (a temporary folder of
// /tmp/s or /tmp/k/abc): a whole path typed into the file dialog is taken, in
// the dialog of an export (a new name), of an open (a file that is there) and
// of an open that starts in the folder the path leads to (whose row the
// dialog had left selected beside the file, OK greyed).
TEST(OneLetterFolderDriveTest, AWholePathThroughOneLetterFoldersIsTakenByExportAndOpen) {
  // Qt's settings folder for the process stays in the test's own temporary
  // folder, not in one of these, which go at the end.
  KeepQtSettingsForTheProcess();
  const fs::path base = fs::temp_directory_path() / ("tess_one_letter_" + std::to_string(::getpid()));
  const std::string tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  for (const char* folders : {"s", "k/abc"}) {
    SCOPED_TRACE(folders);
    fs::create_directories(base / folders);
    setenv("TMPDIR", (base / folders).c_str(), 1);
    {
      RunningProgram program("one_letter");
      ASSERT_TRUE(program.Started());
      User user;
      user.acceptOpenButton = true;
      ProjektInfo* take = OpenStereoWave(program, "take.wav", 4410, SawFrame);
      ASSERT_NE(take, nullptr);
      const std::string target = program.Home().Work() + "out.wav";
      user.names.push_back(target);
      ASSERT_TRUE(program.App().Frame()->ExecuteCommand(33003));  // File > Export Sample > Wave...
      EXPECT_TRUE(fs::exists(target)) << ::testing::PrintToString(user.seen);
      user.names.push_back(target);
      ASSERT_TRUE(program.App().Frame()->ExecuteCommand(32983));  // File > Open Project > Wave
      bool shown = false;
      for (CTevMDIChildWnd* w : program.App().Frame()->ProjektWindows())
        shown |= w->Doc()->Projekt()->pi_Name.rfind("out.", 0) == 0;
      EXPECT_TRUE(shown) << ::testing::PrintToString(user.seen);
      // A VIP saved in the VIP folder, where the dialogs of VIPs start, its
      // windows closed, and opened again.
      ProjektInfo* vip = CreateNewVIP(1);
      ASSERT_NE(vip, nullptr);
      ActivateWindowOf(program, vip);
      const std::string vipPath = TheSettings.VipDirectory + "SET.VIP";
      user.names.push_back(vipPath);
      ASSERT_TRUE(program.App().Frame()->ExecuteCommand(57604));  // File > Save Project as...
      ASSERT_TRUE(fs::exists(vipPath)) << ::testing::PrintToString(user.seen);
      for (CTevMDIChildWnd* w : program.App().Frame()->ProjektWindows()) {
        w->Doc()->Projekt()->pi_Changes = 0;
        w->close();
        QApplication::processEvents();
      }
      user.names.push_back(vipPath);
      ASSERT_TRUE(program.App().Frame()->ExecuteCommand(32899));  // File > Open Project > Virtual
      shown = false;
      for (CTevMDIChildWnd* w : program.App().Frame()->ProjektWindows())
        shown |= w->Doc()->Projekt()->pi_Name == "SET.VIP";
      EXPECT_TRUE(shown) << ::testing::PrintToString(user.seen);
      EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
    }
    if (tmpdir.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", tmpdir.c_str(), 1);
  }
  fs::remove_all(base);
}

}  // namespace
