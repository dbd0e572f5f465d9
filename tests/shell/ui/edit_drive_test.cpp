// Editing a VIP as a user does it: the whole program started with its real
// main window and Qt services, a recording opened into a VIP, then Edit > Cut
// and Edit > Paste of a range and Edit > Undo through the main window's
// command routing (a command that does not apply to a VIP is greyed); and
// in the Objects mouse mode the object dragged, copied, trimmed, faded and
// lassoed with the mouse over the window's view, each drag undone and redone,
// and dragged into another VIP's window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "edit/services/automation_points.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/services/mixer.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Spans(SampleInfo* t) {
  std::vector<std::string> out;
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
    out.push_back(std::to_string(o->ple_Position) + "-" + std::to_string(o->ple_EndPosition));
  return out;
}

class EditDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("edit_drive");
    ASSERT_TRUE(program->Started());
    home = &program->Home();
    app = &program->App();
  }
  void TearDown() override {
    TheSettings.MouseMode = 0;
    program.reset();
  }
  // A stereo VIP of two tracks whose first track holds a 20000-frame
  // recording as one object, its window active and shown.
  void OpenTakeInVip(ProjektInfo** vip, CTevMDIChildWnd** window) {
    const std::string wave = WriteStereoWave16(home->Work() + "take.wav", 20000, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 2000))};
    });
    ASSERT_FALSE(wave.empty());
    *vip = CreateNewVIP(4, 2);
    ASSERT_NE(*vip, nullptr);
    *window = CMainFrame::WindowOf(*vip);
    ASSERT_NE(*window, nullptr);
    ASSERT_NE(OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, *vip), nullptr);
    app->Frame()->MdiArea()->setActiveSubWindow(*window);
    QApplication::processEvents();
    ASSERT_EQ(app->Frame()->ActiveChild(), *window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed((*window)->View()));
  }
  std::unique_ptr<RunningProgram> program;
  const ProgramHome* home = nullptr;
  CTev4App* app = nullptr;
  User user;
};

TEST_F(EditDriveTest, CutAndPasteOfARangeOnAVipThenUndo) {
  ProjektInfo* vip = nullptr;
  CTevMDIChildWnd* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&vip, &window));
  SampleInfo* track = GetTrack(vip, 0);
  ASSERT_EQ(Spans(track), (std::vector<std::string>{"0-20000"}));

  // A command of physical projects only is greyed on a VIP.
  EXPECT_FALSE(app->Frame()->QueryCommandState(32922).Enabled());
  EXPECT_TRUE(app->Frame()->QueryCommandState(57635).Enabled());

  vip->pi_RangeInfo.ri_Left = 5000;
  vip->pi_RangeInfo.ri_Right = 8000;
  vip->pi_RangeInfo.ri_StartChannel = 0;
  vip->pi_RangeInfo.ri_EndChannel = TrackCount(vip) - 1;
  const int32_t length = vip->pi_Size;
  ASSERT_TRUE(app->Frame()->ExecuteCommand(57635));  // Edit > Cut
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"0-5000", "5000-17000"}));
  EXPECT_EQ(vip->pi_Size, length - 3000);

  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 1000;
  ASSERT_TRUE(app->Frame()->ExecuteCommand(57637));  // Edit > Paste / Insert Clip
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"0-1000", "1000-4000", "4000-8000", "8000-20000"}));
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 4000);

  // Ctrl+Z is Edit > Undo: the cut state again.
  const int undo = app->Frame()->AcceleratorOf(
      std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier).get());
  ASSERT_EQ(undo, 32968);
  ASSERT_TRUE(app->Frame()->ExecuteCommand(undo));
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"0-5000", "5000-17000"}));
  window->View()->grab();
}

// The Edit and Range items of a VIP that reach their work: the lasso armed
// by Range > Object Lasso takes the next press over an object, the selected
// points of one curve go with Delete Volume Handle or Delete Panorama Handle,
// and Delete Undo Levels leaves Undo nothing to take back.
TEST_F(EditDriveTest, ObjectLassoDeleteHandlesAndDeleteUndoLevelsOnAVip) {
  ProjektInfo* vip = nullptr;
  CTevMDIChildWnd* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&vip, &window));
  CMainFrame* frame = app->Frame();
  SampleInfo* first = GetTrack(vip, 0);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&first->si_Objects.list);
  ASSERT_NE(o, nullptr);
  o->ple_Flags &= ~PLE_SELECTED;
  TheSettings.MouseMode = 2;  // Objects Mode: a press on the object would take it

  ASSERT_TRUE(frame->ExecuteCommand(33041));  // Range > Object Lasso
  EXPECT_FALSE(frame->QueryCommandState(33041).Enabled()) << "armed once";
  ViewSection* s = TrackSection(first, 0);
  const int32_t x = SampleToX(s, 10000), y = s->vs_Y + s->vs_Height / 2;
  QWidget* view = window->View();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  QTest::mouseMove(view, QPoint(x + 20, y));
  QTest::mouseMove(view, QPoint(x + 40, y));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(x + 40, y));
  QApplication::processEvents();
  EXPECT_EQ(Spans(first), (std::vector<std::string>{"0-20000"})) << "the lasso moved nothing";
  EXPECT_TRUE(o->ple_Flags & PLE_SELECTED) << "the lasso took the object";
  EXPECT_TRUE(frame->QueryCommandState(33041).Enabled());

  // Two points on each curve, both curves shown and their points selected;
  // each item deletes its curve's.
  first->si_TrackFlags |= TRK_SHOWVOLUME | TRK_SHOWPAN;
  for (int curve : {0, 1})
    for (int32_t at : {1000, 5000}) ASSERT_NE(InsertAutomationPoint(first, at, 0x4000, 0, curve, 1), nullptr);
  const auto points = [first](int curve) { return first->si_Automation[curve].as_Points.count; };
  // Greyed until a point is selected.
  for (int id : {32993, 33273}) EXPECT_FALSE(frame->QueryCommandState(id).Enabled()) << id;
  AutomationPoints().SelectAutomationPointsInSpan(first, 0, 20000);
  for (int id : {32993, 33273}) EXPECT_TRUE(frame->QueryCommandState(id).Enabled()) << id;
  ASSERT_TRUE(frame->ExecuteCommand(32993));  // Edit > Delete Volume Handle
  EXPECT_EQ(points(0), 0);
  EXPECT_EQ(points(1), 2);
  ASSERT_TRUE(frame->ExecuteCommand(33273));  // Edit > Delete Panorama Handle
  EXPECT_EQ(points(1), 0);

  vip->pi_RangeInfo.ri_Left = 5000;
  vip->pi_RangeInfo.ri_Right = 8000;
  vip->pi_RangeInfo.ri_StartChannel = 0;
  vip->pi_RangeInfo.ri_EndChannel = TrackCount(vip) - 1;
  ASSERT_TRUE(frame->ExecuteCommand(57635));  // Edit > Cut
  ASSERT_EQ(Spans(first), (std::vector<std::string>{"0-5000", "5000-17000"}));
  ASSERT_TRUE(frame->QueryCommandState(33046).Enabled());
  ASSERT_TRUE(frame->ExecuteCommand(33046));  // Edit > Delete Undo Levels
  EXPECT_FALSE(frame->QueryCommandState(33046).Enabled());  // none left to delete
  frame->ExecuteCommand(32968);               // Edit > Undo
  EXPECT_EQ(Spans(first), (std::vector<std::string>{"0-5000", "5000-17000"}));
  EXPECT_TRUE(user.unexpected.empty());
}

// What a project kind cannot do is greyed: Undo and Redo in a physical
// project, Paste without a clip of the project's kind, the object items
// without a selected object, and a submenu whose items are all greyed.
TEST_F(EditDriveTest, ItemsAreGreyedWhereTheProjectCannotDoThem) {
  ProjektInfo* vip = nullptr;
  CTevMDIChildWnd* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&vip, &window));
  CMainFrame* frame = app->Frame();
  const auto enabled = [frame](int id) { return frame->QueryCommandState(id).Enabled(); };
  const std::vector<int> onSelectedObjects = {32812, 32813, 32910, 32933, 32810, 32811,
                                              32819, 32939, 32818, 32815, 32817, 33235};
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  o->ple_Flags &= ~PLE_SELECTED;
  for (int id : onSelectedObjects) EXPECT_FALSE(enabled(id)) << id << " without a selected object";
  o->ple_Flags |= PLE_SELECTED;
  for (int id : onSelectedObjects) EXPECT_TRUE(enabled(id)) << id << " with a selected object";

  EXPECT_TRUE(enabled(32968));
  EXPECT_TRUE(enabled(32969));
  EXPECT_FALSE(enabled(57637)) << "no VIP clip yet";
  vip->pi_RangeInfo.ri_Left = 1000;
  vip->pi_RangeInfo.ri_Right = 2000;
  ASSERT_TRUE(frame->ExecuteCommand(57634));  // Edit > Copy
  frame->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();
  EXPECT_TRUE(enabled(57637));

  // Edit > Convert Bitresolution holds items of physical projects only.
  const auto submenu = [frame](const QString& top, const QString& title) -> QAction* {
    for (QAction* t : frame->menuBar()->actions())
      if (t->menu() && t->text().remove('&') == top) {
        emit t->menu()->aboutToShow();
        for (QAction* a : t->menu()->actions())
          if (a->menu() && a->text().remove('&') == title) return a;
      }
    return nullptr;
  };
  QAction* bits = submenu("Edit", "Convert Bitresolution");
  ASSERT_NE(bits, nullptr);
  EXPECT_FALSE(bits->isEnabled());

  // The take's own window: a physical project of 16 bits without undo and
  // without a clip of its kind.
  ProjektInfo* take = nullptr;
  for (CTevMDIChildWnd* w : frame->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Kind == PROJEKT_PHYSICAL) take = w->Doc()->Projekt();
  ASSERT_NE(take, nullptr);
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(take));
  QApplication::processEvents();
  ASSERT_EQ(frame->ActiveChild(), CMainFrame::WindowOf(take));
  EXPECT_FALSE(enabled(32968));
  EXPECT_FALSE(enabled(32969));
  EXPECT_FALSE(enabled(57637));
  EXPECT_TRUE(submenu("Edit", "Convert Bitresolution")->isEnabled());
  EXPECT_FALSE(enabled(33262));
  EXPECT_TRUE(enabled(33263));
  // To 24 Bit (Float) reaches the conversion: a float copy of the take.
  ASSERT_TRUE(frame->ExecuteCommand(33263));
  int floats = 0;
  ProjektInfo* copy = nullptr;
  for (CTevMDIChildWnd* w : frame->ProjektWindows())
    if (SampleInfo* t = GetTrack(w->Doc()->Projekt(), 0); t && BytesPerSample(t->si_Bits) == 4) {
      ++floats;
      copy = w->Doc()->Projekt();
    }
  EXPECT_EQ(floats, 1);
  ASSERT_NE(copy, nullptr);

  // With its kind's undo switched on, an edit leaves the project's copy in
  // the undo backup: Undo is there and brings it back (the two swap names).
  TheSettings.UndoFlags |= UNDO_RAM | UNDO_HD;
  take = copy;
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(take));
  QApplication::processEvents();
  EXPECT_FALSE(enabled(32968)) << "nothing to take back yet";
  const std::string name = take->pi_Name;
  const int32_t before = take->pi_Size;
  take->pi_RangeInfo.ri_Left = 0;
  take->pi_RangeInfo.ri_Right = before / 2;
  ASSERT_TRUE(frame->ExecuteCommand(57635));  // Edit > Cut
  ASSERT_EQ(take->pi_Size, before - before / 2);
  EXPECT_TRUE(enabled(32968));
  EXPECT_TRUE(enabled(32969));
  ASSERT_TRUE(frame->ExecuteCommand(32968));  // Edit > Undo
  ProjektInfo* back = FindProjekt(name.c_str(), 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pi_Size, before);
}

TEST_F(EditDriveTest, AnObjectDraggedWithTheMouseLandsWhereItWasTakenAndUndoTakesItBack) {
  ProjektInfo* vip = nullptr;
  CTevMDIChildWnd* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&vip, &window));
  SampleInfo* first = GetTrack(vip, 0);
  SampleInfo* second = GetTrack(vip, 1);
  ASSERT_EQ(Spans(first), (std::vector<std::string>{"0-20000"}));
  TheSettings.MouseMode = 2;  // File > Preferences > VIP Mouse Mode > Objects Mode

  // Press in the middle of the object, away from its handles, and take it a
  // quarter of the shown span to the right and one track down.
  ViewSection* s = TrackSection(first, 0);
  ViewSection* below = TrackSection(second, 0);
  ASSERT_GT(s->vs_Width, 100);
  ASSERT_GT(s->vs_Height, 20);
  const int32_t x = SampleToX(s, 10000), y = s->vs_Y + s->vs_Height / 2;
  const int32_t dx = s->vs_Width / 4;
  const int32_t moved = XToSample(s, x + dx) - XToSample(s, x);
  ASSERT_GT(moved, 0);
  QWidget* view = window->View();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  QTest::mouseMove(view, QPoint(x + dx / 2, y));
  QTest::mouseMove(view, QPoint(x + dx, below->vs_Y + below->vs_Height / 2));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(x + dx, below->vs_Y + below->vs_Height / 2));
  QApplication::processEvents();
  EXPECT_EQ(Spans(first), std::vector<std::string>{});
  EXPECT_EQ(Spans(second), (std::vector<std::string>{std::to_string(moved) + "-" + std::to_string(20000 + moved)}));
  EXPECT_GT(vip->pi_Changes, 0);

  // Ctrl takes a copy back to the first track; the dragged object stays.
  const int32_t x2 = SampleToX(below, moved + 10000), y2 = below->vs_Y + below->vs_Height / 2;
  QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier, QPoint(x2, y2));
  QTest::mouseMove(view, QPoint(x2, s->vs_Y + s->vs_Height / 2));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, QPoint(x2, s->vs_Y + s->vs_Height / 2));
  QApplication::processEvents();
  const std::string placed = std::to_string(moved) + "-" + std::to_string(20000 + moved);
  EXPECT_EQ(Spans(first), std::vector<std::string>{placed});
  EXPECT_EQ(Spans(second), std::vector<std::string>{placed});

  // Edit > Undo: first the copy goes, then the move.
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32968));
  EXPECT_EQ(Spans(GetTrack(vip, 0)), std::vector<std::string>{});
  EXPECT_EQ(Spans(GetTrack(vip, 1)), std::vector<std::string>{placed});
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32968));
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (std::vector<std::string>{"0-20000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 1)), std::vector<std::string>{});
  EXPECT_TRUE(user.unexpected.empty());
}

// Two VIP windows side by side, the mouse pressed on an object in the first
// and let go over a track of the second: the object lands there, the grabbed
// point under the mouse, playing the same stretch of its source, and leaves
// the first; each window's Undo takes back its own side. With Ctrl the copy
// goes over and the first keeps its object.
TEST_F(EditDriveTest, AnObjectDraggedIntoAnotherVipWindowLandsOnItsTrackAndEachWindowUndoesItsSide) {
  ProjektInfo* a = nullptr;
  CTevMDIChildWnd* aWindow = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&a, &aWindow));
  CMainFrame* frame = app->Frame();
  // The second VIP as a user makes one: File > New Multitrack Project
  // (VIP)..., four stereo tracks, OK.
  user.answer = [](QDialog* d) {
    if (d->windowTitle() != "Setup for new VIP") return false;
    Control<QRadioButton>(d, 156)->click();
    Control<QPushButton>(d, 1)->click();
    return true;
  };
  ASSERT_TRUE(frame->ExecuteCommand(32907));
  QApplication::processEvents();
  ProjektInfo* b = nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); p; p = NextEntry(p))
    if (p != a) b = p;
  ASSERT_NE(b, nullptr);
  CTevMDIChildWnd* bWindow = CMainFrame::WindowOf(b);
  ASSERT_NE(bWindow, nullptr);
  PlayListEntry* taken = FirstEntry<PlayListEntry>(&GetTrack(a, 0)->si_Objects.list);
  ASSERT_NE(taken, nullptr);
  ProjektInfo* source = taken->ple_Projekt;
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(TrackCount(b), 4);
  TheSettings.MouseMode = 2;  // Objects Mode

  // Left half and right half of the frame's work area, above the minimised
  // source's window.
  const QSize area = frame->MdiArea()->viewport()->size();
  aWindow->showNormal();
  bWindow->showNormal();
  aWindow->setGeometry(0, 0, area.width() / 2, area.height() * 3 / 4);
  bWindow->setGeometry(area.width() / 2, 0, area.width() / 2, area.height() * 3 / 4);
  aWindow->raise();
  bWindow->raise();
  QApplication::processEvents();
  QWidget* aView = aWindow->View();
  QWidget* bView = bWindow->View();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));

  // The real mouse through the frame's window, so that the view pressed in
  // keeps the mouse as it does for a user's hand.
  QWindow* screen = frame->windowHandle();
  ASSERT_NE(screen, nullptr);
  auto at = [frame](QWidget* view, int32_t x, int32_t y) { return view->mapTo(frame, QPoint(x, y)); };
  auto objectsOf = [](ProjektInfo* p) {
    std::vector<std::vector<std::string>> out;
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) out.push_back(Spans(t));
    return out;
  };
  auto drag = [&](Qt::KeyboardModifiers keys, int32_t aSample, int bTrack, int32_t bSample,
                  Qt::MouseButton button = Qt::LeftButton) {
    ViewSection* as = TrackSection(GetTrack(a, 0), 0);
    ViewSection* bs = TrackSection(GetTrack(b, bTrack), 0);
    const QPoint from = at(aView, SampleToX(as, aSample), as->vs_Y + as->vs_Height / 2);
    const QPoint to = at(bView, SampleToX(bs, bSample), bs->vs_Y + bs->vs_Height / 2);
    EXPECT_EQ(QApplication::widgetAt(frame->mapToGlobal(to)), bView) << "B's track lies under the mouse";
    QTest::mousePress(screen, button, keys, from);
    QTest::mouseMove(screen, (from + to) / 2);
    QTest::mouseMove(screen, to);
    QTest::mouseRelease(screen, button, keys, to);
    QApplication::processEvents();
    // Where the grabbed point went: the sample under the mouse in B, less
    // the object's stretch before the grabbed point.
    return XToSample(bs, SampleToX(bs, bSample)) - XToSample(as, SampleToX(as, aSample));
  };
  const auto emptyB = objectsOf(b);
  for (const auto& t : emptyB) ASSERT_TRUE(t.empty());

  const int32_t landed = drag(Qt::NoModifier, 10000, 1, 40000);
  ASSERT_GT(landed, 0);
  EXPECT_EQ(objectsOf(a)[0], std::vector<std::string>{}) << "the object left A";
  auto inB = objectsOf(b);
  EXPECT_EQ(inB[1], (std::vector<std::string>{std::to_string(landed) + "-" + std::to_string(landed + 20000)}));
  inB[1].clear();
  EXPECT_EQ(inB, emptyB) << "B's other tracks untouched";
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(b, 1)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ple_Projekt, source);
  EXPECT_EQ(o->ple_Sample, GetTrack(source, 0));
  EXPECT_EQ(o->ple_StartSample, 0);
  EXPECT_EQ(o->ple_EndSample, 20000);
  EXPECT_GE(b->pi_Size, landed + 20000);
  EXPECT_GT(a->pi_Changes, 0);
  EXPECT_GT(b->pi_Changes, 0);
  EXPECT_EQ(frame->ActiveChild(), bWindow) << "the window the object went to";

  // Undo in B takes the object out of B; Undo in A brings it back there.
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  EXPECT_EQ(objectsOf(b), emptyB);
  frame->MdiArea()->setActiveSubWindow(aWindow);
  QApplication::processEvents();
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  EXPECT_EQ(objectsOf(a)[0], (std::vector<std::string>{"0-20000"}));

  // With Ctrl the copy goes over to B's first track; A keeps its object.
  const int32_t copied = drag(Qt::ControlModifier, 5000, 0, 30000);
  EXPECT_EQ(objectsOf(a)[0], (std::vector<std::string>{"0-20000"}));
  EXPECT_EQ(objectsOf(b)[0], (std::vector<std::string>{std::to_string(copied) + "-" + std::to_string(copied + 20000)}));

  // In the Right Mousebutton mode the right button carries objects over the
  // same way.
  TheSettings.MouseMode = 0;
  const int32_t carried = drag(Qt::NoModifier, 15000, 2, 20000, Qt::RightButton);
  EXPECT_EQ(objectsOf(a)[0], std::vector<std::string>{});
  EXPECT_EQ(objectsOf(b)[2], (std::vector<std::string>{std::to_string(carried) + "-" + std::to_string(carried + 20000)}));
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
}

// The object road with every handle: the end trimmed, a fade-in drawn out,
// each undone and redone with the keys' commands, and a lasso in Lasso mode
// taking two objects.
TEST_F(EditDriveTest, TrimFadeAndLassoWithTheMouseThenUndoAndRedo) {
  ProjektInfo* vip = nullptr;
  CTevMDIChildWnd* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&vip, &window));
  TheSettings.MouseMode = 2;
  // Zoomed in on the object, as the user would before working its edges.
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) {
    t->si_Sections[0].vs_StartSample = 0;
    t->si_Sections[0].vs_EndSample = 25000;
  }
  RedrawProjekt(vip);
  QApplication::processEvents();
  SampleInfo* first = GetTrack(vip, 0);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&first->si_Objects.list);
  ASSERT_NE(o, nullptr);
  ViewSection* s = TrackSection(first, 0);
  QWidget* view = window->View();
  auto drag = [&](QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mousePress(view, Qt::LeftButton, keys, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, keys, to);
    QApplication::processEvents();
  };
  const int32_t bottom = s->vs_Y + s->vs_Height, top = s->vs_Y;

  // The end edge, at the bottom of the object: 40 pixels shorter.
  const int32_t xe = SampleToX(s, 20000);
  const int32_t trimmed = 20000 + XToSample(s, xe - 43) - XToSample(s, xe - 3);
  drag(QPoint(xe - 3, bottom - 3), QPoint(xe - 43, bottom - 3));
  o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  EXPECT_EQ(o->ple_EndPosition, trimmed);
  EXPECT_EQ(o->ple_EndSample, trimmed);
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32968));  // Edit > Undo
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (std::vector<std::string>{"0-20000"}));
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32969));  // Edit > Redo
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (std::vector<std::string>{"0-" + std::to_string(trimmed)}));

  // The fade-in handle on the volume line at the start: 30 pixels of fade.
  const int32_t xs = SampleToX(s, 0);
  const int32_t fade = XToSample(s, xs + 33) - XToSample(s, xs + 3);
  drag(QPoint(xs + 3, top + 3), QPoint(xs + 33, top + 3));
  o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  EXPECT_EQ(o->ple_FadeIn, fade);
  EXPECT_EQ(o->ple_Position, 0);
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32968));
  EXPECT_EQ(FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list)->ple_FadeIn, 0);
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32969));
  EXPECT_EQ(FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list)->ple_FadeIn, fade);

  // A Ctrl-copy onto the second track, then a lasso over both objects.
  ViewSection* below = TrackSection(GetTrack(vip, 1), 0);
  const int32_t xm = SampleToX(s, trimmed / 2);
  drag(QPoint(xm, s->vs_Y + s->vs_Height / 2), QPoint(xm, below->vs_Y + below->vs_Height / 2), Qt::ControlModifier);
  ASSERT_EQ(Spans(GetTrack(vip, 1)), (std::vector<std::string>{"0-" + std::to_string(trimmed)}));
  TheSettings.MouseMode = 256;  // Lasso
  drag(QPoint(xs + 5, s->vs_Y + 10), QPoint(SampleToX(s, trimmed / 3), below->vs_Y + below->vs_Height - 10));
  for (int i = 0; i < 2; ++i) {
    PlayListEntry* e = FirstEntry<PlayListEntry>(&GetTrack(vip, i)->si_Objects.list);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->ple_Flags & PLE_SELECTED) << i;
  }
  EXPECT_TRUE(user.unexpected.empty());
}

// Range > Range Editor... over the active VIP: the end typed in
// milliseconds moves the selection's end while the window is open; OK closes it.
TEST_F(EditDriveTest, TheRangeEditorSetsTheSelectionEndFromItsMillisecondField) {
  ProjektInfo* vip = nullptr;
  CTevMDIChildWnd* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenTakeInVip(&vip, &window));
  vip->pi_RangeInfo.ri_Left = 1000;
  vip->pi_RangeInfo.ri_Right = 2000;
  ASSERT_TRUE(app->Frame()->QueryCommandState(32937).Enabled());
  bool seen = false;
  user.answer = [&](QDialog* dialog) {
    if (dialog->objectName() != "RangeEditor") return false;
    auto* end = dialog->findChild<QLineEdit*>("Field21");  // Range End, Millisec.
    if (!end) return false;
    if (seen) return true;
    // Typed into only once the window has the focus, so that leaving the
    // field reads it.
    if (!dialog->isActiveWindow()) {
      dialog->activateWindow();
      return true;
    }
    end->setFocus();
    end->selectAll();
    QTest::keyClicks(end, "100");
    QTest::keyClick(end, Qt::Key_Tab);  // on into the SMPTE field, left as it shows
    seen = true;
    dialog->accept();
    return true;
  };
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32937));
  EXPECT_TRUE(seen);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 1000);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, vip->pi_Rate / 10);
}

}  // namespace
