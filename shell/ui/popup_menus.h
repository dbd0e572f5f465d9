#pragma once
// The pop-up menus of project windows, built from their tables in res/ and
// run by the frame's command router: items greyed and checked as in the
// menu bar. ui thread.
#include <QPoint>

class QMenu;
struct ProjektInfo;

// The menu of that resource name for the project's window (its first title
// is the pop-up itself); null when the name has no table. The caller owns it.
QMenu* MakeProjektPopup(const char* menuName);
// Shows it at a screen point and runs the chosen command.
void ShowProjektPopup(ProjektInfo* projekt, const char* menuName, QPoint global);
