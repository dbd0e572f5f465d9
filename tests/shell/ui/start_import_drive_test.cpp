// The real program on its real main window with the real Qt services: a
// start with the switch that opens nothing and shows nothing, and a wave file
// brought in through File > Import Sample... with every dialog answered as a
// user answers it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/audio/audio.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/old_files.h"
#include "view/ui/draw/draw.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 88200, kMiddle = kFrames / 2;

class StartImportDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("start_import");
    dir = home->Dir();
    // Windows nobody expects are noted and checked by each test; the import
    // dialog's button may read "Open".
    user.failOnUnexpected = false;
    user.acceptOpenButton = true;
    StartProgramRun();
    service::ClearDefaultsReached();
  }

  void TearDown() override {
    if (app) {
      for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
      app->Frame()->close();
      app->ExitInstance();
      app.reset();
    }
    EndProgramRun();
    home.reset();
  }

  void Start(const std::vector<std::string>& args) {
    app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance(args));
  }

  std::vector<ProjektInfo*> Open() {
    std::vector<ProjektInfo*> open;
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) open.push_back(w->Doc()->Projekt());
    return open;
  }

  // The menu bar's command of that path, as the user finds it.
  QAction* MenuCommand(const QString& menu, const QString& item) {
    for (QAction* top : app->Frame()->menuBar()->actions())
      if (top->menu() && top->text().remove('&') == menu)
        for (QAction* a : top->menu()->actions())
          if (a->text().section('\t', 0, 0).remove('&') == item) return a;  // keys after a tab
    return nullptr;
  }

  // Two seconds of stereo 16 bits: a ramp of distinct values on the left; on
  // the right silence, then from the middle a full-scale square wave.
  std::string WriteWave(std::vector<int16_t>* left, std::vector<int16_t>* right) {
    return WriteStereoWave16((dir / "work" / "take.wav").string(), kFrames, [&](int32_t i) {
      left->push_back(static_cast<int16_t>(i * 3 % 30011 - 15000));
      right->push_back(i < kMiddle ? 0 : (i / 220) % 2 ? int16_t{32767} : int16_t{-32768});
      return std::pair{left->back(), right->back()};
    });
  }

  std::unique_ptr<ProgramHome> home;
  fs::path dir;
  std::unique_ptr<CTev4App> app;
  User user;
};

std::vector<int16_t> Track16Values(SampleInfo* s) {
  std::vector<int16_t> values(static_cast<size_t>(s->si_Length));
  if (!values.empty() && s->si_BytesPerSample == 2) {
    VPointer* vp = CreateSamplePointer(s, 0, VP_READ, "TEST", __LINE__, 0);
    ReadSamples(vp, values.data(), s->si_Length);
    FreeSamplePointer(vp, "TEST", __LINE__);
  }
  return values;
}

bool Reached(const std::string& function) {
  const auto reached = service::DefaultsReached();
  return std::find(reached.begin(), reached.end(), "dialogs." + function) != reached.end();
}

// The switch opens no file and shows neither the tip of the day nor the About
// box in any of its spellings; the program starts with its new VIP for
// recording and goes on. Without arguments the About box does show.
TEST_F(StartImportDriveTest, TheSwitchStartsWithTheNewVipAndNoDialog) {
  const struct {
    std::vector<std::string> args;
    bool greets;  // the tip of the day or the About box
  } cases[] = {
      {{"-e"}, false}, {{"-edit"}, false}, {{"/E"}, false}, {{}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args[0]);
    service::ClearDefaultsReached();
    user.seen.clear();
    user.unexpected.clear();
    Start(c.args);
    QApplication::processEvents();
    QTest::qWait(30);  // the user's timer looks at least twice

    EXPECT_TRUE(app->Frame()->isVisible());
    const auto open = Open();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->pi_Name, "NEW.VIP");
    EXPECT_EQ(open[0]->pi_Kind, PROJEKT_VIRTUAL);
    const bool greeted = Reached("RunTipOfTheDay") || Reached("RunAboutDialog") || !user.seen.empty();
    EXPECT_EQ(greeted, c.greets);
    if (!c.greets) {
      EXPECT_TRUE(user.seen.empty()) << user.seen.front();
    }

    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
    app->Frame()->close();
    app->ExitInstance();
    app.reset();
  }
}

// File > Import Sample..., the file chosen in its dialog and the question of
// the project type answered: a RAM project opens at once, an HD project once
// its name is taken in a second dialog (the offered one, its files written
// into the chosen folder). Either holds the file's samples, one track per
// channel, and its window shows them drawn over the whole length from its
// first appearance.
TEST_F(StartImportDriveTest, ASampleImportedThroughTheMenuOpensWithItsSamplesDrawn) {
  std::vector<int16_t> left, right;
  const std::string wave = WriteWave(&left, &right);
  ASSERT_FALSE(wave.empty());
  const struct {
    std::string type;
    std::vector<std::string> seen;
    std::string name;
    uint32_t storage;
  } cases[] = {
      {"RAM-Project", {"Import Sample...", "Which Project Type?"}, "take.RAP", MEM_RAM},
      {"HD-Project",
       {"Import Sample...", "Which Project Type?", "Choose name for HD-project..."},
       "take.HDP",
       MEM_HD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    user.seen.clear();
    Start({"-e"});
    QAction* import = MenuCommand("File", "Import Sample...");
    ASSERT_NE(import, nullptr);

    user.names = {wave};
    user.presses = {c.type};
    const std::string hdFolder = (dir / "work").string();
    if (c.storage == MEM_HD) user.names.push_back(hdFolder + "/" + c.name);
    import->trigger();
    EXPECT_EQ(user.seen, c.seen);
    EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();

    ProjektInfo* p = nullptr;
    for (ProjektInfo* q : Open())
      if (q->pi_Kind == PROJEKT_PHYSICAL) p = q;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Name, c.name);
    if (c.storage == MEM_HD) {
      EXPECT_TRUE(fs::exists(hdFolder + "/" + c.name));
    }
    ASSERT_EQ(TrackCount(p), 2);
    EXPECT_EQ(GetTrack(p, 0)->si_Flags & (MEM_RAM | MEM_HD), c.storage);
    EXPECT_TRUE(Track16Values(GetTrack(p, 0)) == left);
    EXPECT_TRUE(Track16Values(GetTrack(p, 1)) == right);

    EXPECT_TRUE(QTest::qWaitForWindowExposed(CMainFrame::WindowOf(p)->View()));
    QApplication::processEvents();
    ASSERT_NE(CanvasOf(p), nullptr);
    const QImage& picture = CanvasOf(p)->Image();
    EXPECT_EQ(RedInk(picture), 0);  // the ink of "EMPTY"

    // The right lane: a dot on the zero line left of the middle, an edge
    // reached right of it (the edit cursor's column at the start aside).
    const ViewSection& s = GetTrack(p, 1)->si_Sections[0];
    ASSERT_GT(s.vs_Width, 100);
    EXPECT_EQ(s.vs_EndSample, kFrames);
    const std::vector<int32_t> wrong = ColumnsNotSilentThenLoud(picture, s);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " columns wrong, the first at x = " << wrong.front();

    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
    app->Frame()->close();
    app->ExitInstance();
    app.reset();
  }
}

// An MPEG audio file through File > Import Sample...: the name of its HD
// project asked for in the second dialog, offered after the file, it opens
// as an HD project on the decoded wave, every coded frame in it, drawn in its
// window.
TEST_F(StartImportDriveTest, AnMpegFileImportedThroughTheMenuOpensOnItsDecodedWave) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  const std::string mpeg = (dir / "work" / "tune.mpg").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=f=500:r=44100 -ac 2 -frames:a 40 "
                         "-c:a mp2 -f mp2 '" + mpeg + "'").c_str()),
            0);
  Start({"-e"});
  QAction* import = MenuCommand("File", "Import Sample...");
  ASSERT_NE(import, nullptr);
  const std::string hdFolder = (dir / "work").string();
  user.seen.clear();
  user.names = {mpeg, hdFolder + "/tune.HDP"};
  import->trigger();
  EXPECT_EQ(user.seen, (std::vector<std::string>{"Import Sample...", "Choose name for HD-project..."}));
  ASSERT_EQ(user.dialogs.size(), 2u);
  EXPECT_EQ(user.dialogs[1].startName, "tune.HDP");
  EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();

  ProjektInfo* p = nullptr;
  for (ProjektInfo* q : Open())
    if (q->pi_Kind == PROJEKT_PHYSICAL) p = q;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Name, "tune.HDP");
  EXPECT_EQ(p->pi_Size, 40 * 1152);
  EXPECT_EQ(p->pi_Rate, 44100);
  EXPECT_TRUE(fs::exists(hdFolder + "/tune.WAV"));
  ASSERT_EQ(TrackCount(p), 1);
  EXPECT_EQ(GetTrack(p, 0)->si_Channels, 2);
  const std::vector<int16_t> values = Track16Values(GetTrack(p, 0));
  EXPECT_GT(*std::max_element(values.begin(), values.end()), 2000);  // the sine is at -18 dB

  EXPECT_TRUE(QTest::qWaitForWindowExposed(CMainFrame::WindowOf(p)->View()));
  QApplication::processEvents();
  ASSERT_NE(CanvasOf(p), nullptr);
  EXPECT_EQ(RedInk(CanvasOf(p)->Image()), 0);  // the ink of "EMPTY"
}

// File > Import Sample...'s first filter lists every kind of file the import
// takes by its content, whatever the case of its name: waves, AIFF files (.aif
// and .aiff), videos and MPEG files (.mpg, .mp2, .mp3); not other files.
TEST_F(StartImportDriveTest, TheImportDialogListsEveryKindItTakesWhateverTheCase) {
  const std::vector<std::string> kinds = {"TAKE.WAV", "song.aiff", "old.AIF", "Tune.MP3", "clip.mp2",
                                          "film.avi", "show.MPG"};
  for (const std::string& name : kinds) std::ofstream(dir / "work" / name) << "x";
  std::ofstream(dir / "work" / "notes.txt") << "x";
  Start({"-e"});
  QAction* import = MenuCommand("File", "Import Sample...");
  ASSERT_NE(import, nullptr);
  QStringList listed;
  user.answer = [&](QDialog* d) {
    auto* dialog = qobject_cast<QFileDialog*>(d);
    if (!dialog) return false;
    auto* list = dialog->findChild<QListView*>("listView");
    auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    if (!model) return false;
    const QString work = QString::fromStdString((dir / "work").string());
    if (dialog->directory().absolutePath() != work) {
      dialog->setDirectory(work);
      return true;
    }
    // The folder is read on the model's own thread: a wave is listed by
    // either filter, and once it is the folder has been read.
    QStringList shown;
    for (int r = 0; r < model->rowCount(list->rootIndex()); ++r)
      shown << model->index(r, 0, list->rootIndex()).data().toString();
    if (!shown.contains("TAKE.WAV")) return true;
    listed = shown;
    dialog->reject();
    return true;
  };
  import->trigger();
  listed.sort();
  QStringList expected;
  for (const std::string& name : kinds) expected << QString::fromStdString(name);
  expected.sort();
  EXPECT_EQ(listed.join(", ").toStdString(), expected.join(", ").toStdString());
}

// A RAM sample file of an earlier generation of the program ("VURL" "TEVR")
// through File > Open Project > RAM: it opens in its window with both of its
// channels, its range and its rate, drawn.
TEST_F(StartImportDriveTest, AnOlderRamSampleFileOpensThroughTheMenuWithItsSamples) {
  constexpr int32_t kLength = 2000;
  const OldBytes file = OldSampleFile("TEVR", 2, kLength, Trailer{}, true);
  const fs::path path = dir / "work" / "OLDTAKE.RAP";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.Data().data()), static_cast<std::streamsize>(file.Size()));
    ASSERT_TRUE(out.good());
  }
  Start({"-e"});
  QAction* ram = nullptr;
  if (QAction* open = MenuCommand("File", "Open Project"); open && open->menu())
    for (QAction* a : open->menu()->actions())
      if (a->text().section('\t', 0, 0).remove('&') == "RAM") ram = a;
  ASSERT_NE(ram, nullptr);
  user.names = {path.string()};
  ram->trigger();
  EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
  ASSERT_EQ(user.dialogs.size(), 1u);

  ProjektInfo* p = nullptr;
  for (ProjektInfo* q : Open())
    if (q->pi_Name == "OLDTAKE.RAP") p = q;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(TrackCount(p), 2);
  EXPECT_NE(GetTrack(p, 0)->si_Flags & MEM_RAM, 0u);
  EXPECT_EQ(p->pi_Size, kLength);
  EXPECT_EQ(GetProjektRate(p), 48000);
  EXPECT_EQ(p->pi_Ranges.count, 1);
  EXPECT_TRUE(Track16Values(GetTrack(p, 0)) == Ramp(kLength, 0));
  EXPECT_TRUE(Track16Values(GetTrack(p, 1)) == Ramp(kLength, 1000));

  EXPECT_TRUE(QTest::qWaitForWindowExposed(CMainFrame::WindowOf(p)->View()));
  QApplication::processEvents();
  ASSERT_NE(CanvasOf(p), nullptr);
  EXPECT_EQ(RedInk(CanvasOf(p)->Image()), 0);  // the ink of "EMPTY"
}

}  // namespace
