/*
 * Asks for a time in a small modal dialog, and connects that dialog and the auxiliary devices
 * window to the engine through hooks that look up the active window as parent at the moment of the
 * call.
 */
#include "engine/ui/preroll_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include "engine/aux_devices.h"
#include "engine/playcontrol.h"
#include "engine/ui/aux_devices_dialog.h"

namespace {

constexpr int kMaxPrerollMs = 100000;

}  // namespace

int32_t RunPrerollTimeDialog(QWidget* parent, int32_t ms) {
  QDialog dialog(parent);
  dialog.setObjectName("PrerollDialog");
  dialog.setWindowTitle("Set time for play From/To cut");
  auto* field = new QSpinBox(&dialog);
  field->setObjectName("MilliSeconds");
  // The range is the field's own: a value outside it cannot be entered.
  field->setRange(0, kMaxPrerollMs);
  // A start value outside the range moves to the nearer end: -5 opens as 0 and 250000 as 100000.
  field->setValue(ms < 0 ? 0 : ms > kMaxPrerollMs ? kMaxPrerollMs : ms);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout(&dialog);
  form->addRow("MilliSeconds:", field);
  form->addRow(buttons);
  // With the text selected and focused, the first digit typed replaces the old value.
  field->selectAll();
  field->setFocus();
  // Escape and closing the window end here too. Since the field starts at 0, -1 cannot be mistaken
  // for an entered time.
  if (dialog.exec() != QDialog::Accepted) return -1;
  return field->value();
}

void InstallEngineDialogs() {
  SetPrerollDialogHook([](int32_t ms) { return RunPrerollTimeDialog(QApplication::activeWindow(), ms); });
  SetAuxDevicesDialogHook([] { RunAuxDevicesWindow(QApplication::activeWindow()); });
}
