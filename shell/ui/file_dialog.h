#pragma once
// The program's file dialog: Qt's own widget dialog, which takes the name box
// at its word. ui thread.
#include <QFileDialog>

// Qt's dialog decides what OK means from the rows selected in its list, and
// the name box deselects the rows a typed path went through only while it
// has the focus: a full path typed or pasted while it had not (a completion
// list or the window system holding it) left the path's folders selected
// beside the file, and OK went into a folder instead of taking the file.
// Here the rows the name box does not name are dropped before OK decides.
class ProgramFileDialog : public QFileDialog {
 public:
  ProgramFileDialog(QWidget* parent, const QString& caption, const QString& directory);
  void accept() override;
};
