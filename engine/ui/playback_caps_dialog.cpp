// "Playback Capabilities" (146): what the play device offers, shown and
// nothing else (every box disabled).
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "engine/transport/playback_caps.h"
#include "engine/ui/transport_windows.h"
#include "model/base/settings.h"

namespace {
// The order follows the format flags: the sample rate changes slowest, then the sample width, then
// mono and stereo. Index 6 is 4 + 2, so 22.05 kHz, 16 Bit, Mono. The dialog uses the flag's
// position as the index without a check, so caps.formats may not hold more than these 12 entries.
const char* const kFormatCaptions[12] = {
    "11.025 kHz 8 Bit Mono", "11.025 kHz 8 Bit Stereo", "11.025 kHz 16 Bit Mono", "11.025 kHz 16 Bit Stereo",
    "22.05 kHz 8 Bit Mono",  "22.05 kHz 8 Bit Stereo",  "22.05 kHz 16 Bit Mono",  "22.05 kHz 16 Bit Stereo",
    "44.1 kHz 8 Bit Mono",   "44.1 kHz 8 Bit Stereo",   "44.1 kHz 16 Bit Mono",   "44.1 kHz 16 Bit Stereo",
};
const char* const kSupportCaptions[5] = {"Pitch Control", "Playback rate", "Synchron", "Volume Control",
                                         "L/R Volume Control"};
}  // namespace

void RunPlaybackCapabilitiesDialog(QWidget* parent) {
  // Read once before the widgets are built, so the dialog shows a snapshot and does not follow a
  // later change of the device.
  const PlaybackCapabilities caps = ReadPlaybackCapabilities(TheSettings.PlayDevice);
  QDialog dialog(parent);
  dialog.setObjectName("PlaybackCapabilities");
  dialog.setWindowTitle("Playback Capabilities");
  auto* form = new QFormLayout(&dialog);
  auto field = [&](const char* label, int id, const std::string& text) {
    auto* value = new QLabel(QString::fromStdString(text), &dialog);
    value->setObjectName(QString("c%1").arg(id));
    form->addRow(label, value);
  };
  field("Device:", 209, caps.name);
  field("Driver Version:", 210, caps.version);
  field("Manufacturer ID:", 213, caps.manufacturer);
  field("Product ID:", 215, caps.product);
  auto* grid = new QGridLayout;
  auto box = [&](const char* caption, int id, bool on, int row, int column) {
    auto* b = new QCheckBox(caption, &dialog);
    b->setObjectName(QString("c%1").arg(id));
    b->setChecked(on);
    b->setEnabled(false);
    grid->addWidget(b, row, column);
  };
  // Four flags fill a column from top to bottom, one column per sample rate: flag 6 goes to row 2,
  // column 1.
  for (size_t bit = 0; bit < caps.formats.size(); ++bit)
    box(kFormatCaptions[bit], kPlaybackFormatBoxes[bit], caps.formats[bit], static_cast<int>(bit % 4),
        static_cast<int>(bit / 4));
  // The formats take columns 0 to 2, so these go into column 3; the fifth one opens row 4 below
  // the formats.
  for (size_t i = 0; i < caps.support.size(); ++i)
    box(kSupportCaptions[i], kPlaybackSupportBoxes[i], caps.support[i], static_cast<int>(i), 3);
  // The grid was made without a parent; adding it to the form hands it over to the dialog.
  form->addRow(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OK");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  form->addRow(buttons);
  dialog.exec();
}
