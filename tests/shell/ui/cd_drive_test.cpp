// CD mastering as a user does it on the real main window: track and subindex
// markers set on a stereo VIP through Tools > CD, Edit > Undo, and the sealed
// tables of contents of CD > Make CD (no calculations) and of CD > Save TOC
// (after its mixdown into one file) read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cd/line_list.h"
#include "cd/toc.h"
#include "cd/toc_stream.h"
#include "cd/toc_writers.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/undo.h"
#include "model/project/cdmarkers.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

std::vector<std::string> Marks(ProjektInfo* p) {
  std::vector<std::string> out;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
    const std::string at = "@" + std::to_string(c->ple_StartSample);
    if (IsCDTrackMarker(c)) out.push_back("T" + std::to_string(c->ple_LevelHigh) + at);
    else if (IsCDSubIndexMarker(c)) out.push_back("S" + std::to_string(c->ple_LevelHigh) + at);
    else out.push_back("c" + at);
  }
  return out;
}

// The table a sealed file holds, parsed as the CD writer parses it.
std::unique_ptr<CTOC> ReadSealed(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  const std::string bytes = s.str();
  MemoryTocSource in({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  CTOCStream stream(in);
  return LoadToc(stream, false);
}

class CdDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("cd_drive");
    ASSERT_TRUE(program->Started());
  }
  void TearDown() override {
    TheSettings.Flags &= ~kFlagsSealedToc;
    program.reset();
  }
  // A stereo VIP whose first track plays an 8-second take, its window
  // active.
  void OpenTakeInVip(ProjektInfo** vip, CTevMDIChildWnd** window) {
    const std::string wave = WriteStereoWave16(program->Home().Work() + "take.wav", 8 * 44100, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 2000))};
    });
    ASSERT_FALSE(wave.empty());
    *vip = CreateNewVIP(4, 2);
    ASSERT_NE(*vip, nullptr);
    *window = CMainFrame::WindowOf(*vip);
    ASSERT_NE(*window, nullptr);
    ASSERT_NE(OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, *vip), nullptr);
    program->App().Frame()->MdiArea()->setActiveSubWindow(*window);
    QApplication::processEvents();
  }

  std::unique_ptr<RunningProgram> program;
};

TEST_F(CdDriveTest, MarkersUndoAndSealedTablesOfAStereoVip) {
  const ProgramHome& home = program->Home();
  CTev4App& app = program->App();
  User user;
  user.failOnUnexpected = false;
  TheSettings.UndoFlags |= UNDO_VIP;
  ProjektInfo* vip = nullptr;
  CTevMDIChildWnd* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&vip, &window));
  CMainFrame* frame = app.Frame();
  auto at = [&](int32_t pos) { vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = pos; };

  // Tools > CD > Set Track at 5 s: a first track at 0 comes with it.
  at(5 * 44100);
  ASSERT_TRUE(frame->QueryCommandState(33150).Enabled());
  ASSERT_TRUE(frame->ExecuteCommand(33150));
  EXPECT_EQ(Marks(vip), (std::vector<std::string>{"T1@0", "T2@220500"}));
  // Set SubIndex at 6 s, then Edit > Undo takes it back.
  at(6 * 44100);
  ASSERT_TRUE(frame->ExecuteCommand(33151));
  EXPECT_EQ(Marks(vip), (std::vector<std::string>{"T1@0", "T2@220500", "S2@264600"}));
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  EXPECT_EQ(Marks(vip), (std::vector<std::string>{"T1@0", "T2@220500"}));

  // CD > Make CD (no calculations), sealed: the take's own file, two tracks.
  TheSettings.Flags |= kFlagsSealedToc;
  ASSERT_TRUE(frame->QueryCommandState(33171).Enabled());
  ASSERT_TRUE(frame->ExecuteCommand(33171));
  auto toc = ReadSealed(TocPathOf(vip, true));
  ASSERT_TRUE(toc) << ::testing::PrintToString(user.messages);
  int tracks = 0, files = 0;
  for (CTOCEntry* e : toc->Entries()) {
    tracks += e->kind == TOC_ENTRY_INDEX;
    files += e->kind == TOC_ENTRY_FILE;
  }
  EXPECT_EQ(tracks, 2);
  EXPECT_EQ(files, 2);

  // CD > Save TOC: the VIP mixed into one new file first, named by the user.
  std::filesystem::remove(TocPathOf(vip, true));
  // Its name dialog saves: the name chosen as a user types it and confirms.
  const QString bounced = QString::fromStdString(home.Work() + "DISC.HDP");
  user.answer = [&](QDialog* d) {
    auto* files = qobject_cast<QFileDialog*>(d);
    if (!files) return false;
    // Typed into the name box: selectFile leaves a box that has the focus
    // as it is.
    files->findChild<QLineEdit*>("fileNameEdit")->setText(bounced);
    static_cast<QDialog*>(files)->accept();
    return true;
  };
  ASSERT_TRUE(frame->ExecuteCommand(33153));
  toc = ReadSealed(TocPathOf(vip, true));
  ASSERT_TRUE(toc) << ::testing::PrintToString(user.seen);
  ASSERT_EQ(toc->EntryCount(), 4);  // index, file, index, file
  EXPECT_EQ(toc->Entries()[0]->length, 88200u * 4);  // the start pause
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
  EXPECT_TRUE(user.messages.empty()) << ::testing::PrintToString(user.messages);
}

// Set Track on an HD project marked from 4 s to 6 s: the first track comes
// at 0 and the one asked for is refused by the 4-second rule. The user's
// selection stays, each refusal says why, and Edit > Delete then takes out
// the two seconds that were marked.
TEST_F(CdDriveTest, ARefusedTrackMarkerKeepsTheSelectionAndSaysWhy) {
  const ProgramHome& home = program->Home();
  User user;
  user.failOnUnexpected = false;
  const int32_t length = 20 * 44100;
  const std::string wave = WriteStereoWave16(home.Work() + "hd.wav", length, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(i % 2000)};
  });
  ProjektInfo* hd = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, nullptr);
  ASSERT_NE(hd, nullptr);
  CMainFrame* frame = program->App().Frame();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(hd));
  QApplication::processEvents();
  auto mark = [&](int32_t left, int32_t right) {
    hd->pi_RangeInfo.ri_Left = left;
    hd->pi_RangeInfo.ri_Right = right;
  };
  // The 4-second rule refuses the marker at 4 s, after the first track.
  mark(4 * 44100, 6 * 44100);
  ASSERT_TRUE(frame->ExecuteCommand(33150));
  EXPECT_EQ(Marks(hd), (std::vector<std::string>{"T1@0"}));
  EXPECT_EQ(hd->pi_RangeInfo.ri_Left, 4 * 44100);
  EXPECT_EQ(hd->pi_RangeInfo.ri_Right, 6 * 44100);
  EXPECT_EQ(user.messages, (std::vector<std::string>{"Between two Tracks must be space larger than 4 Seconds!"}));
  // Edit > Delete of what is still marked: two seconds fewer.
  ASSERT_TRUE(frame->ExecuteCommand(32804));
  EXPECT_EQ(hd->pi_Size, length - 2 * 44100);
  EXPECT_EQ(Marks(hd), (std::vector<std::string>{"T1@0"}));
  // Under 4 s the marker goes to 0, where a track already starts: said too.
  user.messages.clear();
  mark(44100, 2 * 44100);
  ASSERT_TRUE(frame->ExecuteCommand(33150));
  EXPECT_EQ(Marks(hd), (std::vector<std::string>{"T1@0"}));
  EXPECT_EQ(hd->pi_RangeInfo.ri_Left, 44100);
  EXPECT_EQ(hd->pi_RangeInfo.ri_Right, 2 * 44100);
  EXPECT_EQ(user.messages, (std::vector<std::string>{"There is already a CD track marker at this position!"}));
}

// A track marker taken one CD frame to the right with the mouse in the
// marker band (within 4 seconds of where it was: only the other markers
// count), then every marker removed through Tools > CD and brought back by
// Edit > Undo where the drag left them; a second Undo takes the drag back.
TEST_F(CdDriveTest, ATrackMarkerDraggedOneFrameThenRemoveAllAndUndo) {
  CTev4App& app = program->App();
  User user;
  user.failOnUnexpected = false;
  TheSettings.UndoFlags |= UNDO_VIP;
  ProjektInfo* vip = nullptr;
  CTevMDIChildWnd* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&vip, &window));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window->View()));
  CMainFrame* frame = app.Frame();
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 5 * 44100;
  // No marker yet: none to remove, at the selection or anywhere.
  EXPECT_FALSE(frame->QueryCommandState(33155).Enabled());
  EXPECT_FALSE(frame->QueryCommandState(33157).Enabled());
  ASSERT_TRUE(frame->ExecuteCommand(33150));
  const std::vector<std::string> set{"T1@0", "T2@220500"};
  ASSERT_EQ(Marks(vip), set);
  EXPECT_TRUE(frame->QueryCommandState(33155).Enabled());  // the one at the selection

  // Zoomed in around the second marker, as a user would to place it.
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) {
    t->si_Sections[0].vs_StartSample = 200000;
    t->si_Sections[0].vs_EndSample = 240000;
  }
  RedrawProjekt(vip);
  QApplication::processEvents();
  ViewSection* s = TrackSection(GetTrack(vip, 0), 0);
  ASSERT_GT(s->vs_Width, 100);
  const int32_t band = s->vs_Y - (vip->pi_ShowGrid ? 17 : 0) - 10;
  const int32_t x = SampleToX(s, 220500);
  // The first pixel that lands in the next CD frame.
  int32_t x2 = x + 1;
  while (x2 < s->vs_X + s->vs_Width && XToSample(s, x2) < 220500 + 588) ++x2;
  ASSERT_LT(XToSample(s, x2), 220500 + 2 * 588);
  QWidget* view = window->View();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(x, band));
  QTest::mouseMove(view, QPoint((x + x2) / 2, band));
  QTest::mouseMove(view, QPoint(x2, band));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(x2, band));
  QApplication::processEvents();
  const std::vector<std::string> dragged{"T1@0", "T2@221088"};
  ASSERT_EQ(Marks(vip), dragged);

  // Tools > CD > Remove all Indices, then Edit > Undo.
  ASSERT_TRUE(frame->QueryCommandState(33157).Enabled());
  ASSERT_TRUE(frame->ExecuteCommand(33157));
  EXPECT_EQ(Marks(vip), std::vector<std::string>{});
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  EXPECT_EQ(Marks(vip), dragged);
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  EXPECT_EQ(Marks(vip), set);
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
  EXPECT_TRUE(user.messages.empty()) << ::testing::PrintToString(user.messages);
}

// A track marker is the only change of a saved VIP: closing it asks, and
// the marker saved there comes back with the VIP.
TEST_F(CdDriveTest, ATrackMarkerOnASavedVipIsAChangeItsClosingAsksAbout) {
  User user;
  user.failOnUnexpected = false;
  ProjektInfo* vip = nullptr;
  CTevMDIChildWnd* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&vip, &window));
  CMainFrame* frame = program->App().Frame();
  const std::string path = program->Home().Work() + "disc.VIP";
  user.names = {path};
  ASSERT_TRUE(frame->ExecuteCommand(57603));  // File > Save Project
  ASSERT_TRUE(std::filesystem::exists(path));
  ASSERT_EQ(vip->pi_Changes, 0);

  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 5 * 44100;
  ASSERT_TRUE(frame->ExecuteCommand(33150));
  ASSERT_EQ(Marks(vip), (std::vector<std::string>{"T1@0", "T2@220500"}));
  user.presses = {"Save project"};
  user.names = {path};  // its Save As, under its own name
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  ASSERT_EQ(user.questions.size(), 1u) << ::testing::PrintToString(user.seen);
  EXPECT_NE(user.questions[0].find("disc.VIP"), std::string::npos) << user.questions[0];
  const auto open = [&]() -> ProjektInfo* {
    for (CTevMDIChildWnd* w : frame->ProjektWindows())
      if (w->Doc()->Projekt()->pi_Name == "disc.VIP") return w->Doc()->Projekt();
    return nullptr;
  };
  ASSERT_EQ(open(), nullptr) << "closed";

  user.names = {path};
  ASSERT_TRUE(frame->ExecuteCommand(32899));  // File > Open Project > Virtual
  ProjektInfo* again = open();
  ASSERT_NE(again, nullptr) << ::testing::PrintToString(user.seen);
  EXPECT_EQ(Marks(again), (std::vector<std::string>{"T1@0", "T2@220500"}));
}

}  // namespace
