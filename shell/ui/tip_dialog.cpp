/*
 * Shows tips in a modal dialog, taking each one from a TipReader. At start-up TipShowsAtStartup
 * builds a reader and, if tips are wanted, parks it in Pending; ShowTipOfTheDay moves it into the
 * dialog, which owns it from then on. With nothing parked, ShowTipOfTheDay builds a reader itself.
 */
#include "shell/ui/tip_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "model/state/state.h"
#include "res/strings.h"
#include "shell/ui/dib.h"

namespace {

// The reader start-up built for the tip it is about to show.
std::unique_ptr<TipReader>& Pending() {
  static std::unique_ptr<TipReader> pending;
  return pending;
}
// Drops a reader that was parked but not yet taken.
void ResetPending() { Pending().reset(); }
const bool kRegistered = RegisterStateReset(&ResetPending);

}  // namespace

CTipOfTheDayDlg::CTipOfTheDayDlg(std::unique_ptr<TipReader> reader, QWidget* parent)
    : SmallDialog("Tip of the Day", parent), reader_(std::move(reader)) {
  // The white panel: picture 102 and "Did you know...".
  auto* panel = new QWidget(this);
  panel->setObjectName(IdName(1000));
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);
  auto* row = new QHBoxLayout(panel);
  auto* picture = new QLabel(panel);
  CDIB bulb;
  if (bulb.Load(102)) picture->setPixmap(QPixmap::fromImage(bulb.Image()));
  row->addWidget(picture);
  row->addWidget(new QLabel(QString::fromUtf8(std::string(ResText(106)).c_str()), panel), 1);
  AddWidget(panel);
  QLabel* tip = AddStatic(1004, QString());
  tip->setWordWrap(true);
  tip->setAutoFillBackground(true);
  tip->setPalette(white);
  AddCheck(1001, "&Show Tips on StartUp")->setChecked(reader_->showAtStartup);
  AddButton(1002, "&Next Tip", [this] {
    reader_->NextTip();
    ShowTip();
  });
  AddClosing(kIdOk, "&Close");
  // Comes last because ShowTip finds the label 1004 and the button 1002 by id, and both must exist
  // by then.
  ShowTip();
}

void CTipOfTheDayDlg::ShowTip() {
  Ctl<QLabel>(1004)->setText(QString::fromStdString(reader_->tip).trimmed());
  // The button goes grey once the reader cannot go on.
  Ctl<QPushButton>(1002)->setEnabled(reader_->CanGoOn());
}

bool CTipOfTheDayDlg::Validate() {
  // Reached through the Close button; Escape goes through OnCancel, so the check box is not passed
  // on then.
  reader_->Close(Ctl<QCheckBox>(1001)->isChecked());
  return true;
}

bool TipShowsAtStartup() {
  auto reader = std::make_unique<TipReader>();
  const bool show = reader->showAtStartup;
  // Not shown: the reader goes now, storing where it stopped.
  if (show) Pending() = std::move(reader);
  return show;
}

void ShowTipOfTheDay() {
  // Moving empties Pending, so a second call gets a fresh reader.
  std::unique_ptr<TipReader> reader = std::move(Pending());
  if (!reader) reader = std::make_unique<TipReader>();
  CTipOfTheDayDlg d(std::move(reader));
  RunModal(d);
}
