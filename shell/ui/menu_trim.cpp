/*
 * Prunes a finished menu tree by command id. Both removers walk a widget's actions and call
 * themselves on submenus, so one call on the menu bar works down into nested popups.
 */
#include "shell/ui/menu_trim.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {
// An action without data would read as id 0, so the isValid test keeps plain separators from
// matching a search for 0.
bool IsCommand(const QAction* a, int id) { return !a->menu() && a->data().isValid() && a->data().toInt() == id; }
}  // namespace

void RemoveMenuCommand(QWidget* menu, int id) {
  if (!menu) return;
  const QList<QAction*> actions = menu->actions();
  for (QAction* a : actions) {
    if (a->menu()) RemoveMenuCommand(a->menu(), id);
    if (IsCommand(a, id)) {
      menu->removeAction(a);
      a->deleteLater();
      return;
    }
  }
}

bool RemoveMenuPopupOf(QWidget* menu, int id, bool withSeparator) {
  if (!menu) return false;
  const QList<QAction*> actions = menu->actions();
  for (int i = 0; i < actions.size(); i++) {
    QMenu* popup = actions[i]->menu();
    if (!popup) continue;
    bool holds = false;
    for (QAction* a : popup->actions()) holds |= IsCommand(a, id);
    if (holds) {
      // Both indexes point into the list copied before the loop, so taking the separator out first
      // does not shift the popup's position.
      if (withSeparator && i > 0 && actions[i - 1]->isSeparator()) menu->removeAction(actions[i - 1]);
      menu->removeAction(actions[i]);
      menu->update();
      return true;
    }
    if (RemoveMenuPopupOf(popup, id, withSeparator)) return true;
  }
  return false;
}

void TrimProjektMenus(QWidget* bar) {
  RemoveMenuPopupOf(bar, 33317, false);
  RemoveMenuCommand(bar, 33316);
  RemoveMenuCommand(bar, 33342);
}
