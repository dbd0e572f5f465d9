#pragma once
// Dialogs on a small screen or with large fonts (QT_SCALE_FACTOR=2): a
// dialog taller or wider than its screen's available area shows its content
// in a scroll area, at most that size, so that OK and Cancel stay within
// reach. Done once for every dialog of the program before it is first shown
// (when it is polished); the content keeps its own layout. ui thread.
class QDialog;

// Watches every dialog of the application from now on.
void InstallDialogFitter();
// Fits one dialog to its screen now (the watcher's work); true when its
// content went into a scroll area.
bool FitDialogToScreen(QDialog* dialog);
