#pragma once
// The window of the Take Manager (dialog 2107) over edit/take_manager.h:
// the take list (496) with its four columns and icons, the three filter
// switches, Play, Replace !, the two statistics, OK and Cancel. Controls are named by their ids.
// ui thread.
#include <QDialog>
#include <QIcon>

#include "edit/take_manager.h"

class QTreeWidget;

class CTakeManagerDlg : public QDialog {
 public:
  CTakeManagerDlg(TakeManager& manager, QWidget* parent = nullptr);
  QTreeWidget* List() const { return list_; }
  void accept() override;

 private:
  void ShowList();
  TakeManager& manager_;
  QTreeWidget* list_;
  QIcon icons_[3];
};

// The three pictures of the take list (resources 306, 304, 305): a take, the
// object's own take, and a spare one, 16 x 16.
QIcon TakeIcon(int index);
