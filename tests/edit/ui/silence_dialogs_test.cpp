// Remove Silence's dialog and the "Warning !" confirmation offscreen, as the
// sample commands meet them once installed: their controls by id, and each
// way out of them (a button, Escape, the window closed) giving the command
// its answer.
#include "edit/ui/silence_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "edit/remove_silence.h"
#include "edit/services/sample_dialogs.h"
#include "edit/vip_sample_data.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "tests/edit/ui/qt_app.h"
#include "tests/support/core_fixture.h"
#include "tests/support/modal_guard.h"
#include "tests/support/projekt_builder.h"

namespace {

// What the user does to the dialog once it is up: the command's modal loop
// runs while the timer looks.
void WhenUp(const char* name, std::function<void(QDialog*)> act) {
  auto* timer = new QTimer;
  AnswersWhileRunning(timer, [name](const QWidget* w) { return w->objectName() == name; });
  QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
    auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!w || w->objectName() != name) return;
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start(5);
}

template <class T>
T* Child(QWidget* w, int id) {
  T* c = w->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}

// The ways out of either dialog: OK or Continue is button 1.
struct WayOut {
  const char* name;
  bool proceeds;
  std::function<void(QDialog*)> act;
};

std::vector<WayOut> WaysOut() {
  return {
      {"button 1", true, [](QDialog* d) { QTest::mouseClick(Child<QPushButton>(d, 1), Qt::LeftButton); }},
      {"Enter", true, [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); }},
      {"Cancel", false, [](QDialog* d) { QTest::mouseClick(Child<QPushButton>(d, 2), Qt::LeftButton); }},
      {"Escape", false, [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"closed", false, [](QDialog* d) { d->close(); }},
  };
}

class SilenceDialogsTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    CoreTest::SetUp();
    InstallSilenceDialogs();
  }
  void TearDown() override {
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
};

TEST_F(SilenceDialogsTest, RemoveSilenceDialogShowsTwoIdleBars) {
  CRemoveSilenceDlg dialog;
  dialog.show();
  EXPECT_EQ(dialog.objectName(), "209");
  EXPECT_EQ(dialog.windowTitle(), "Dialog");
  for (int id : {301, 302}) {
    auto* bar = Child<QScrollBar>(&dialog, id);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 0) << id;
    // Nothing to choose: a step leaves the bar where it was.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), 0) << id;
  }
  EXPECT_EQ(Child<QPushButton>(&dialog, 1)->text(), "OK");
  EXPECT_EQ(Child<QPushButton>(&dialog, 2)->text(), "Cancel");
}

TEST_F(SilenceDialogsTest, RemoveSilenceScansOnlyAfterOk) {
  // 6000 quiet values, then loud ones: one cursor pair when the scan runs.
  ProjektInfo* p = ProjektBuilder("QUIET.RAP").Length(20000).Bits(16).Folder("/tmp/").Make();
  ASSERT_NE(p, nullptr);
  VPointer* vp = CreateVPointer(GetTrack(p, 0), 0, VP_WRITE, 2, "TEST", __LINE__, 0);
  for (int i = 0; i < 20000; ++i) WriteSample(vp, i < 6000 ? 0.0f : 5000.0f);
  FreeVPointer(vp, "TEST", __LINE__);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = 20000;
  for (const WayOut& way : WaysOut()) {
    SCOPED_TRACE(way.name);
    WhenUp("209", way.act);
    EXPECT_EQ(RemoveSilence(p), way.proceeds ? 1 : 0);
    EXPECT_EQ(p->pi_Cursors.count, way.proceeds ? 2 : 0);
    // Each scan that ran left its pair; the next row starts without them.
    while (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list)) DeleteCursorEntry(p, c);
  }
}

TEST_F(SilenceDialogsTest, WarningAnswersContinueOnlyByItsButtonOrEnter) {
  {
    CWarningDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "167");
    EXPECT_EQ(dialog.windowTitle(), "Warning !");
    auto* text = dialog.findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(),
              "This operation changes all physical projects and needs a long time!\n\n Undo is not available "
              "after this operation.");
    EXPECT_EQ(Child<QPushButton>(&dialog, 1)->text(), "Continue");
    EXPECT_TRUE(Child<QPushButton>(&dialog, 1)->isDefault());
    EXPECT_EQ(Child<QPushButton>(&dialog, 2)->text(), "Cancel");
  }
  for (const WayOut& way : WaysOut()) {
    SCOPED_TRACE(way.name);
    WhenUp("167", way.act);
    EXPECT_EQ(RunWarningDialog(), way.proceeds ? 1 : 2);
  }
  // The whole-program operations stop at a Cancel before touching anything.
  WhenUp("167", WaysOut()[2].act);
  EXPECT_EQ(RemoveUnusedSamplesAll(), 0);
}

}  // namespace
