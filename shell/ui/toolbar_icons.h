#pragma once
// The pictures of the tool-bar buttons: the desktop theme's icon where a
// standard name fits and the theme has it, else the program's own picture,
// compiled in (":/icons/<name>.svg").
#include <QIcon>
#include <QString>

// The icon of tool-bar button id; a null icon for an id that is no button.
QIcon ToolButtonIcon(int id);
// The program's own picture of button id, whatever the theme holds.
QIcon OwnToolButtonIcon(int id);
// The resource path of the own picture of button id; empty when it has none.
QString OwnToolButtonPath(int id);
// The program's own icon, for its windows.
QIcon ProgramIcon();
// Makes the compiled-in pictures (":/icons", ":/bitmaps") reachable; once.
void LoadProgramPictures();
