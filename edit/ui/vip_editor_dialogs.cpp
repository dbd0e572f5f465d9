/*
 * Puts the VIP windows behind two service interfaces, so that commands can open them without
 * including their classes. Each method builds its window on the stack over the active window and
 * blocks in exec until it closes. The editors and records go in by reference, so the windows work
 * on the caller's own objects, and the methods with a result return true only when the window was
 * accepted.
 */
#include "edit/ui/vip_editor_dialogs.h"

#include <QApplication>

#include "edit/services/vip_editors.h"
#include "edit/ui/fade_dialogs.h"
#include "edit/ui/new_vip_dialog.h"
#include "edit/ui/object_manager_dialogs.h"
#include "edit/ui/take_manager_dialog.h"
#include "view/services/new_vip_dialog.h"

namespace {

struct Dialogs final : VipEditorDialogs {
  void RunObjectManager(ObjectManager& manager) override {
    CObjectManagerDlg dialog(manager, QApplication::activeWindow());
    dialog.exec();
  }
  bool RunObjectName(std::string& name) override {
    CObjectNameDlg dialog(name, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    // Written only after OK; on Cancel the caller's string keeps its old value.
    name = dialog.Name();
    return true;
  }
  bool RunObjectDrawMode(DrawModeSwitches& switches) override {
    CObjectDrawModeDlg dialog(switches, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunCrossfade(CrossfadeEditor& editor) override {
    CCrossfadeDlg dialog(editor, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunObjectEditor(ObjectEditor& editor) override {
    CObjectEditorDlg dialog(editor, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunTakeManager(TakeManager& manager) override {
    CTakeManagerDlg dialog(manager, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
};

struct NewVip final : ViewNewVipDialog {
  bool RunNewVipDialog(NewVipDialogRecord& record) override {
    CNewVipDlg dialog(record, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace

void InstallVipEditorDialogs() {
  // Static, because the service is handed the address and the object has to outlive this call.
  static Dialogs dialogs;
  Service<VipEditorDialogs>::Install(&dialogs);
  static NewVip newVip;
  Service<ViewNewVipDialog>::Install(&newVip);
}
