/*
 * Builds small menu bars in memory, tags each entry with a command id as its action data, and
 * checks which entries are left after a command, or the popup holding it, is removed by that id.
 */
#include "shell/ui/menu_trim.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* Item(QMenu* m, const char* text, int id) {
  QAction* a = m->addAction(text);
  a->setData(id);
  return a;
}
// Counts at every depth below menu; an action that opens a submenu is descended into, not counted
// itself. Separators carry no data, and without isValid they would read as id 0.
int Count(QWidget* menu, int id) {
  int n = 0;
  for (QAction* a : menu->actions()) {
    if (a->menu()) n += Count(a->menu(), id);
    else if (a->data().isValid() && a->data().toInt() == id) n++;
  }
  return n;
}

TEST(MenuTrim, ACommandLeavesEachMenuLevelOnce) {
  QMenuBar bar;
  QMenu* window = bar.addMenu("Window");
  QMenu* sub = window->addMenu("More");
  Item(sub, "ADAT Bar", 33342);
  Item(sub, "Other", 1);
  Item(window, "ADAT Bar", 33342);
  Item(window, "ADAT Bar again", 33342);
  QMenu* last = window->addMenu("Last");
  Item(last, "ADAT Bar", 33342);
  RemoveMenuCommand(&bar, 33342);
  // The submenu searched first lost its item, the Window menu its first one;
  // the walk of that level ended there, so the later submenu kept its own.
  EXPECT_EQ(Count(sub, 33342), 0);
  EXPECT_EQ(Count(sub, 1), 1);
  EXPECT_EQ(Count(last, 33342), 1);
  // Of four entries with the id, one left sub and one left window itself; the second in window and
  // the one in last remain.
  EXPECT_EQ(Count(window, 33342), 2);
  // More stays at index 0, so this entry moved up from 2 to 1.
  EXPECT_EQ(window->actions()[1]->text(), "ADAT Bar again");
}

TEST(MenuTrim, ThePopupHoldingACommandGoesWithTheSeparatorAbove) {
  QMenuBar bar;
  QMenu* options = bar.addMenu("Options");
  Item(options, "First", 1);
  options->addSeparator();
  QMenu* multi = options->addMenu("Multi Card");
  Item(multi, "Cards", 33317);
  Item(options, "Last", 2);
  EXPECT_TRUE(RemoveMenuPopupOf(&bar, 33317, true));
  ASSERT_EQ(options->actions().size(), 2);
  EXPECT_EQ(options->actions()[0]->text(), "First");
  EXPECT_EQ(options->actions()[1]->text(), "Last");
  // The popup took its only Cards entry with it, so a second search finds nothing.
  EXPECT_FALSE(RemoveMenuPopupOf(&bar, 33317, true));
}

}  // namespace
