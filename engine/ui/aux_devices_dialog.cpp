/*
 * Fills two combo boxes from one device list and hands every later change straight to
 * ChooseAuxDevice with the list number and the new index. OK and Cancel therefore differ only in
 * the dialog's result, which is not read.
 */
#include "engine/ui/aux_devices_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>

#include "engine/aux_devices.h"

void RunAuxDevicesWindow(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("AuxDevicesDialog");
  dialog.setWindowTitle("AUX Playback Devices");
  const AuxDevicesChoice choice = OpenAuxDevicesChoice();
  auto* form = new QFormLayout(&dialog);
  const char* labels[2] = {"AUX Device 1:", "AUX Device 2:"};
  for (int list = 0; list < 2; ++list) {
    auto* box = new QComboBox(&dialog);
    box->setObjectName(list == 0 ? "AuxDevice1" : "AuxDevice2");
    for (const std::string& name : choice.devices) box->addItem(QString::fromStdString(name));
    box->setCurrentIndex(choice.selected[list]);
    // Connected after the box is filled and preselected, because those steps also emit
    // currentIndexChanged and would otherwise store a choice nobody made.
    QObject::connect(box, &QComboBox::currentIndexChanged, &dialog,
                     [list](int index) { ChooseAuxDevice(list, index); });
    form->addRow(labels[list], box);
  }
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  dialog.exec();
}
