#pragma once
// Taking entries out of a menu tree once it is built: a command at most once
// per menu level, or the first popup that holds a command directly. ui thread.
class QWidget;

// Walks the positions of a menu (or menu bar): at each, first the position's
// submenu, then the item itself when its command id is id, which ends the
// walk of that level. Each level thus loses at most one item.
void RemoveMenuCommand(QWidget* menu, int id);
// The first popup (depth first) that directly holds an item with the id is
// taken from its parent, with the separator right above it when asked.
// True when one was taken.
bool RemoveMenuPopupOf(QWidget* menu, int id, bool withSeparator);
// The entries a project window's first hover takes out of the main menu:
// the popup of 33317, the commands 33316 and 33342 (multi-card entries and
// Window > ADAT Bar).
void TrimProjektMenus(QWidget* menuBar);
