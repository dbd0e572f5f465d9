/*
 * Reads what one record device offers and shows it in a modal dialog, as four text fields above a
 * grid of disabled check boxes, one for each format flag.
 */
#include "engine/ui/record_caps_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>

#include "engine/record/capabilities.h"

void RunRecordCapabilitiesDialog(QWidget* parent, int device) {
  // Taken once, before the dialog opens; the boxes do not follow later changes of the device.
  const RecordCapabilities caps = ReadRecordCapabilities(device);
  QDialog dialog(parent);
  dialog.setObjectName("RecordCapabilitiesDialog");
  dialog.setWindowTitle("Record Capabilities");
  auto* form = new QFormLayout(&dialog);
  auto field = [&](const char* label, const char* name, const std::string& text) {
    auto* value = new QLabel(QString::fromStdString(text), &dialog);
    value->setObjectName(name);
    form->addRow(label, value);
  };
  field("Device:", "Field209", caps.name);
  field("Driver Version:", "Field210", caps.version);
  field("Manufacturer ID:", "Field213", caps.manufacturer);
  field("Product ID:", "Field215", caps.product);
  auto* grid = new QGridLayout;
  // The flag's position also picks the caption, so the caption table must be at least as long as
  // caps.formats and in the same order. Flag 5 is named "Format5" and stands in row 1, column 1.
  for (size_t bit = 0; bit < caps.formats.size(); ++bit) {
    auto* box = new QCheckBox(kRecordFormatCaptions[bit], &dialog);
    box->setObjectName(QString("Format%1").arg(bit));
    box->setChecked(caps.formats[bit]);
    box->setEnabled(false);
    grid->addWidget(box, static_cast<int>(bit % 4), static_cast<int>(bit / 4));
  }
  form->addRow(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  form->addRow(buttons);
  dialog.exec();
}
