/*
 * Turns a menu table into a QMenu tree for one showing. TheMainFrame answers for the state of each
 * item while the tree is built and runs the command when an item is triggered, so the greying and
 * checks are those of the moment of building.
 */
#include "shell/ui/popup_menus.h"

#include <QMenu>
#include <QStringList>
#include <map>

#include "res/menus.h"
#include "shell/ui/main_window.h"

QMenu* MakeProjektPopup(const char* menuName) {
  const std::vector<MenuEntry>& entries = PopupMenu(menuName ? menuName : "");
  if (entries.empty() || !TheMainFrame) return nullptr;
  auto* top = new QMenu(TheMainFrame);
  std::map<QString, QMenu*> menus;
  // Finds or adds the submenus along a path. The key holds the whole path so far ("A>", then
  // "A>B>"), so equal titles under different parents stay separate menus; an empty path gives the
  // top menu.
  auto menuFor = [&](const QStringList& path) {
    QMenu* parent = top;
    QString key;
    for (const QString& title : path) {
      key += title + ">";
      auto it = menus.find(key);
      if (it == menus.end()) it = menus.emplace(key, parent->addMenu(title)).first;
      parent = it->second;
    }
    return parent;
  };
  for (const MenuEntry& e : entries) {
    // "Pop>Sub>Item" puts Item into the submenu Sub. A path needs at least two titles, as
    // takeLast() must not meet an empty list.
    QStringList parts = QString::fromUtf8(e.path).split('>');
    parts.removeFirst();  // the pop-up's own title
    const QString text = parts.takeLast();
    QAction* a = menuFor(parts)->addAction(text);
    const int id = e.id;
    const CmdUI ui = TheMainFrame->QueryCommandState(id);
    a->setEnabled(ui.Enabled());
    // A negative Check() leaves a plain item, 0 an unticked one and 1 a ticked one.
    if (ui.Check() >= 0) {
      a->setCheckable(true);
      a->setChecked(ui.Check() == 1);
    }
    QObject::connect(a, &QAction::triggered, TheMainFrame, [id] {
      if (TheMainFrame) TheMainFrame->ExecuteCommand(id);
    });
  }
  return top;
}

void ShowProjektPopup(ProjektInfo*, const char* menuName, QPoint global) {
  QMenu* menu = MakeProjektPopup(menuName);
  if (!menu) return;
  menu->exec(global);
  delete menu;
}
