#pragma once
// The program's file dialog: Qt's own widget dialog, which takes the name box
// at its word. ui thread.
#include <QFileDialog>

// Qt's dialog decides what OK means, and whether OK may be pressed at all,
// from the rows selected in its list. Its name box selects the rows of the
// folders a typed path goes through and drops them again only as later
// letters come while it has the focus: with a folder of one letter on the way
// (a temporary folder of /tmp/s), a whole path typed into the dialog's own
// folder left that folder's row selected beside the file, and OK stayed
// greyed or went into the folder. Here every change of the name box drops
// the rows it does not name, so OK weighs the name box's own answer.
class ProgramFileDialog : public QFileDialog {
 public:
  ProgramFileDialog(QWidget* parent, const QString& caption, const QString& directory);
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void HookNameBox();
  void DropRowsNotNamed();
  bool hooked_ = false;
};
