/*
 * Lets the user set a normalizing level as a percent, in dB or with a fader, and keeps the three
 * in step through one record. A change goes into the record first, then the other controls are
 * rewritten from it, ending in ShowDerived. OK reads the percent edit alone, so a handler that
 * changes the level has to refresh that edit too. The run function gives the dialog a copy and
 * hands it back on OK.
 */
#include "effects/ui/normalize_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "effects/ui/dialog_parts.h"

namespace {

// The fader's range in percent. The top of a vertical scroll bar is its smallest position, so the
// percent is 400 minus the position: a thumb at 300 means 100 %.
constexpr int kFaderMax = 400;

QPushButton* Button(QWidget* parent, int id, const char* text, int x, int y, int w = 80) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, 26);
  return b;
}

QLabel* Text(QWidget* parent, const char* text, int x, int y, int w = 80) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 24);
  return l;
}

}  // namespace

CNormalizeDlg::CNormalizeDlg(NormalizeDialogRecord& record, QWidget* parent) : QDialog(parent), record_(record) {
  setObjectName("105");
  setWindowTitle("Normalize");
  setFixedSize(330, 230);
  auto* group = new QGroupBox("Normalize", this);
  group->setGeometry(8, 4, 220, 150);
  percent_ = PlacedField(this, 127, 20, 30);
  Text(this, "%", 94, 30, 20);
  level_ = PlacedField(this, 466, 20, 62);
  Text(this, "dB", 94, 62, 30);
  Text(this, "Difference:", 20, 96, 80);
  difference_ = Text(this, "", 100, 96, 120);
  difference_->setObjectName("249");
  fader_ = new QScrollBar(Qt::Vertical, this);
  fader_->setObjectName("123");
  fader_->setGeometry(190, 24, 20, 120);
  fader_->setRange(0, kFaderMax);
  copy_ = new QCheckBox("Create Copy", this);
  copy_->setObjectName("302");
  copy_->setGeometry(20, 124, 150, 24);
  copy_->setChecked(record_.createCopy != 0);
  Button(this, 124, "&100 %", 20, 164);
  Button(this, 125, "&50 %", 110, 164);
  auto* ok = Button(this, 1, "&OK", 240, 10);
  auto* cancel = Button(this, 2, "&Cancel", 240, 44);
  auto* preview = Button(this, 3, "&Preview", 240, 78);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  preview->setEnabled(CanPreviewNormalize());

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(preview, &QPushButton::clicked, this, [this] {
    // The click may come while the percent edit still holds unread text, so it is taken into the
    // record before the preview gets it.
    PercentEdited();
    PreviewNormalize(record_);
  });
  connect(findChild<QPushButton*>("124"), &QPushButton::clicked, this, [this] {
    record_.percent = 100.0f;
    percent_->setText("100");
    level_->setText(QString::fromStdString(record_.LevelText()));
    ShowDerived();
  });
  connect(findChild<QPushButton*>("125"), &QPushButton::clicked, this, [this] {
    record_.percent = 50.0f;
    percent_->setText("50");
    level_->setText(QString::fromStdString(record_.LevelText()));
    ShowDerived();
  });
  connect(percent_, &QLineEdit::editingFinished, this, &CNormalizeDlg::PercentEdited);
  connect(level_, &QLineEdit::editingFinished, this, &CNormalizeDlg::LevelEdited);
  connect(fader_, &QScrollBar::valueChanged, this, [this](int position) {
    if (!moving_) FaderMoved(kFaderMax - position);
  });

  percent_->setText(QString::fromStdString(record_.PercentText("%4.2f")).trimmed());
  level_->setText(QString::fromStdString(record_.LevelText()));
  ShowDerived();
}

void CNormalizeDlg::PercentEdited() {
  // Refused text leaves the level, fader and difference as they were. The percent edit itself is
  // not rewritten, so the user's own spelling stays.
  if (!record_.SetPercentText(percent_->text().toStdString())) return;
  level_->setText(QString::fromStdString(record_.LevelText()));
  ShowDerived();
}

void CNormalizeDlg::LevelEdited() {
  if (!record_.SetLevelText(level_->text().toStdString())) return;
  percent_->setText(QString::fromStdString(record_.PercentText("%4.2lf")).trimmed());
  ShowDerived();
}

void CNormalizeDlg::FaderMoved(int percent) {
  record_.percent = static_cast<float>(percent);
  percent_->setText(QString::fromStdString(record_.PercentText("%4.2f")).trimmed());
  level_->setText(QString::fromStdString(record_.LevelText()));
  ShowDerived();
}

// The fader and the difference from the percent.
void CNormalizeDlg::ShowDerived() {
  // setValue emits valueChanged at once; without the flag FaderMoved would run and replace a
  // percent such as 33.5 by the fader's whole number.
  moving_ = true;
  fader_->setValue(kFaderMax - record_.FaderValue());
  moving_ = false;
  difference_->setText(QString::fromStdString(record_.DifferenceText()));
}

void CNormalizeDlg::accept() {
  // The edit's text is what OK takes, in its range; anything else is said.
  double percent = 0.0;
  // percent serves the range check only; the record parses the text again itself.
  if (!ReadRealField(percent_, 0.0, 400.0, &percent)) return;
  if (!record_.SetPercentText(percent_->text().toStdString()) || !record_.Valid()) return SelectField(percent_);
  record_.createCopy = copy_->isChecked() ? 1 : 0;
  QDialog::accept();
}

bool RunNormalizeDialogWindow(NormalizeDialogRecord& record) {
  // The buttons and the fader change the record at once, so Cancel works by dropping this copy.
  NormalizeDialogRecord working = record;
  CNormalizeDlg dialog(working, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  record = working;
  return true;
}
