// The Range Manager as a user meets it in the real program: two ranges
// stored with the Range menu, Tools > Range Manager... opened from the
// project menu, one range renamed and the other deleted through the window's
// controls, OK; the manager's command greyed while its window is missing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "edit/services/object_dialogs.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/store/sample.h"
#include "shell/app.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

// Reads the names straight from the project's linked list, in list order, so a comparison with the
// result checks order as well as names; an empty list gives an empty vector.
std::vector<std::string> RangeNames(ProjektInfo* p) {
  std::vector<std::string> out;
  for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r)) out.push_back(r->ple_Name);
  return out;
}

// Writes an object as "start-end" in list order, so one starting at 0 and ending at 20000 reads
// "0-20000", and a move shows up in both numbers.
std::vector<std::string> Spans(SampleInfo* t) {
  std::vector<std::string> out;
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
    out.push_back(std::to_string(o->ple_Position) + "-" + std::to_string(o->ple_EndPosition));
  return out;
}

// Searches the menu tree with an explicit stack instead of recursion. The menu pushed last is
// searched first, so if an id stood in two menus, that order would decide which action comes back.
// Returns null when no entry carries the id.
QAction* MenuItem(QMenuBar* bar, int id) {
  std::vector<QMenu*> menus;
  for (QAction* a : bar->actions())
    if (a->menu()) menus.push_back(a->menu());
  while (!menus.empty()) {
    QMenu* m = menus.back();
    menus.pop_back();
    for (QAction* a : m->actions()) {
      // An entry that opens a submenu is queued and never compared itself. Entries without data
      // convert to 0, so 0 is no usable id here.
      if (a->menu()) menus.push_back(a->menu());
      else if (a->data().toInt() == id) return a;
    }
  }
  return nullptr;
}

// Starts a program of its own for a test and ends it afterwards, so ranges, projects and replaced
// services are set up anew by the test that needs them.
class ManagerDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("manager_drive");
    // A fatal failure here keeps the test body from running, so the tests can use app without
    // checking it.
    ASSERT_TRUE(program->Started());
    app = &program->App();
  }
  void TearDown() override { program.reset(); }
  std::unique_ptr<RunningProgram> program;
  // Borrowed from program; not valid after TearDown.
  CTev4App* app = nullptr;
};

TEST_F(ManagerDriveTest, RenameAndDeleteARangeInTheRangeManager) {
  const std::string wave = WriteStereoWave16(program->Home().Work() + "take.wav", 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 3000))};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenDocumentFile(wave);
  ASSERT_NE(p, nullptr);
  CMainFrame* frame = app->Frame();
  // Makes the project's window the active one, since commands sent to the frame are answered
  // through the active project window.
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();

  // Range > Store Range > 1 and 2.
  p->pi_RangeInfo.ri_Left = 1000;
  // The store command takes the range set here: 1000 to 5000 becomes F1, then 8000 to 9000 becomes
  // F2.
  p->pi_RangeInfo.ri_Right = 5000;
  ASSERT_TRUE(frame->ExecuteCommand(32820));
  p->pi_RangeInfo.ri_Left = 8000;
  p->pi_RangeInfo.ri_Right = 9000;
  ASSERT_TRUE(frame->ExecuteCommand(32821));
  ASSERT_EQ(RangeNames(p), (std::vector<std::string>{"F1", "F2"}));

  QAction* item = MenuItem(frame->menuBar(), 32924);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().remove('&'), "Range Manager...");
  EXPECT_TRUE(frame->QueryCommandState(32924).Enabled());

  // The user selects F1, types a new name over it, selects F2, deletes it
  // and presses OK.
  std::vector<std::string> shown;
  // Starts at a value that neither stored range has, so a selection that never happened can't
  // pass.
  int32_t selectedLeft = -1;
  const ModalAnswerer answering;
  // Queued before the trigger, because the dialog's own event loop holds up the test until it
  // closes; the timer fires inside that loop.
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Range Manager");
    // The controls are found by object name, which is their numeric id as text.
    auto* list = w->findChild<QListWidget*>("112");
    auto* name = w->findChild<QLineEdit*>("101");
    ASSERT_TRUE(list && name);
    for (int i = 0; i < list->count(); ++i) shown.push_back(list->item(i)->text().toStdString());
    list->setCurrentRow(0);
    // Read before OK: selecting the row alone must bring back F1's left edge, 1000, in place of
    // the 8000 set last.
    selectedLeft = p->pi_RangeInfo.ri_Left;
    name->selectAll();
    QTest::keyClicks(name, "Intro");
    // Leaving the row must not lose the typed name; the list read after OK shows "Intro".
    list->setCurrentRow(1);
    QTest::mouseClick(w->findChild<QPushButton*>("166"), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  item->trigger();
  EXPECT_EQ(shown, (std::vector<std::string>{"F1", "F2"}));
  EXPECT_EQ(selectedLeft, 1000);
  EXPECT_EQ(RangeNames(p), (std::vector<std::string>{"Intro"}));
  // The entry selected last was deleted, so the project must not go on pointing at it.
  EXPECT_EQ(p->pi_CurrentRange, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Without its window the command is greyed and does nothing.
  Service<EditObjectDialogs>::Install(nullptr);
  // Both manager commands depend on the same installed service, so they grey together.
  EXPECT_FALSE(frame->QueryCommandState(32924).Enabled());
  EXPECT_FALSE(frame->QueryCommandState(32923).Enabled());
}

TEST_F(ManagerDriveTest, MoveObjectsThroughItsDialogThenUndoAndRedo) {
  const std::string wave = WriteStereoWave16(program->Home().Work() + "take.wav", 20000, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 2000))};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  // Opened with the project as target, the wave lands as one object on the first track, 0 to
  // 20000.
  ASSERT_NE(OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  CMainFrame* frame = app->Frame();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  SampleInfo* track = GetTrack(vip, 0);
  ASSERT_EQ(Spans(track), (std::vector<std::string>{"0-20000"}));
  // Selects the object through its flag, in place of a mouse click.
  FirstEntry<PlayListEntry>(&track->si_Objects.list)->ple_Flags |= PLE_SELECTED;
  // Kept as a baseline, since the setup may already have counted changes.
  const int changes = vip->pi_Changes;

  QAction* item = MenuItem(frame->menuBar(), 33144);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(frame->QueryCommandState(33144).Enabled());

  QString offered;
  const ModalAnswerer answering;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Move Objects to...");
    auto* samples = w->findChild<QLineEdit*>("205");
    ASSERT_NE(samples, nullptr);
    offered = samples->text();
    samples->selectAll();
    // The dot groups thousands: the text is read as 5000, so the object moves to 5000-25000 and
    // keeps its length of 20000.
    QTest::keyClicks(samples, "5.000");
    QTest::keyClick(samples, Qt::Key_Return);  // read back, and the default button: OK
    // Return may already have closed the dialog, so OK is clicked only while it still shows.
    if (w->isVisible()) QTest::mouseClick(w->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  item->trigger();
  EXPECT_EQ(offered, "0");
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"5000-25000"}));
  // The whole dialog run counts as a single change.
  EXPECT_EQ(vip->pi_Changes, changes + 1);

  ASSERT_TRUE(frame->ExecuteCommand(32968));  // Edit > Undo
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"0-20000"}));
  ASSERT_TRUE(frame->ExecuteCommand(32969));  // Edit > Redo
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"5000-25000"}));
}

}  // namespace
