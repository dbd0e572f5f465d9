// The program with large fonts (QT_SCALE_FACTOR=2) on the screen this binary
// was built for: the dialogs taller or wider than the screen (System,
// Synchronization, Edit Keyboard Shortcuts, Echo, Room Simulator) open within
// its available area, with OK and Cancel inside it, the rest of their content
// reachable by scrolling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

class LargeFontDriveTest : public ProgramDriveTest {
 protected:
  LargeFontDriveTest() : ProgramDriveTest("large_font") {}
  User user;
};

// The button of a dialog that says `text` (its mnemonic aside).
QPushButton* ButtonSaying(QDialog* d, const QString& text) {
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text().remove('&').trimmed() == text && b->isVisible()) return b;
  return nullptr;
}

TEST_F(LargeFontDriveTest, EveryDialogsButtonsAreWithinTheScreen) {
  ASSERT_EQ(qgetenv("QT_SCALE_FACTOR"), "2");
  ProjektInfo* p = Open("large.wav", 44100, SawFrame);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = 44100;
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  struct Shown {
    int command;
    std::string title;
    QRect frame, ok, cancel;
    bool scrolls = false;
  };
  std::vector<Shown> shown;
  int command = 0;
  user.answer = [&](QDialog* d) {
    if (qobject_cast<QDialog*>(d) == nullptr) return false;
    Shown s{command, d->windowTitle().toStdString(), d->frameGeometry(), {}, {}, false};
    auto global = [](QWidget* w) { return w ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect(); };
    QPushButton* ok = ButtonSaying(d, "OK");
    QPushButton* cancel = ButtonSaying(d, "Cancel");
    // A button inside a scroll area counts where the area shows it.
    if (auto* area = d->findChild<QScrollArea*>("DialogScrollArea")) {
      s.scrolls = true;
      for (QPushButton* b : {ok, cancel})
        if (b) area->ensureWidgetVisible(b, 0, 0);
    }
    s.ok = global(ok);
    s.cancel = global(cancel);
    shown.push_back(s);
    d->reject();
    return true;
  };
  // File > Preferences > System..., Synchronization..., Edit Keyboard
  // Shortcuts...; Effects > Echo..., Room Simulator...
  for (int id : {32808, 33007, 33311, 32919, 33277}) {
    command = id;
    ActivateWindowOf(*program, p);
    ASSERT_TRUE(app->Frame()->ExecuteCommand(id)) << id;
  }
  ASSERT_EQ(shown.size(), 5u) << ::testing::PrintToString(user.seen);
  int scrolled = 0;
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.title + " (" + std::to_string(s.command) + ")");
    EXPECT_TRUE(screen.contains(s.frame)) << s.frame.x() << "," << s.frame.y() << " " << s.frame.width() << "x"
                                         << s.frame.height() << " on " << screen.width() << "x" << screen.height();
    ASSERT_FALSE(s.ok.isNull());
    EXPECT_TRUE(screen.contains(s.ok) && s.frame.contains(s.ok));
    if (!s.cancel.isNull()) EXPECT_TRUE(screen.contains(s.cancel) && s.frame.contains(s.cancel));
    scrolled += s.scrolls;
  }
  // At this scale on these screens some dialogs are too tall to show whole.
  EXPECT_GT(scrolled, 0);
  p->pi_Changes = 0;
}

}  // namespace
