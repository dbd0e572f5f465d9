/*
 * Builds the Amplitude Modulation, Waveform Generator and placeholder dialogs in code and runs
 * them for the effects as a service. The first two are filled from the caller's record in their
 * constructors and write back in accept(), so Cancel leaves the record alone. AmpliModDialogs
 * creates a dialog on the stack, runs it modally and turns the result into a bool.
 * InstallAmpliModDialogs puts that object behind the service.
 */
#include "effects/ui/amplimod_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <string>

#include "effects/services/dialogs.h"
#include "effects/ui/dialog_parts.h"
#include "platform/ui/messages.h"
#include "platform/sys/number_text.h"

namespace {

constexpr int kNotANumber = 61713;
// Indexed by the waveform number, in step with kWaveTexts; the ids leave out 153, so they cannot
// be computed from the index.
constexpr int kWaveIds[6] = {150, 151, 152, 154, 155, 156};
constexpr const char* kWaveTexts[6] = {"Rectangle", "Triangle", "Sine", "Saw (up)", "Saw (down)", "Noise"};

// The text of an edit as a number: blanks around it allowed, nothing else.
bool ReadNumber(const QLineEdit* edit, double* value) {
  // "nan" and "inf" are no numbers: they would pass every range after.
  const std::optional<double> v = ReadTypedDecimal(edit->text().toStdString());
  // *value is written on success alone, so a refused text leaves the caller's number as it was.
  if (!v) {
    MessageBoxId(kNotANumber, MB_OK);
    return false;
  }
  *value = *v;
  return true;
}

// Fifteen digits in the short form: 440 shows as 440 and 0.1 as 0.1, without trailing zeros or
// binary rounding.
QString Number(double v) { return QString::number(v, 'g', 15); }

}  // namespace

CAmpliModDlg::CAmpliModDlg(AmpliModDialogRecord& record, QWidget* parent) : QDialog(parent), record_(record) {
  setObjectName("1682");
  setWindowTitle("Amplitude Modulation");
  auto* layout = new QVBoxLayout(this);
  list_ = SampleListRow(this, layout, "Osci Sample:", 251, record.entries);
  list_->setMinimumWidth(200);
  copy_ = new QCheckBox("Create Copy", this);
  copy_->setObjectName("302");
  copy_->setChecked(record.createCopy);
  layout->addWidget(copy_);
  auto* preview = DialogButton(this, 3, "Preview");
  connect(preview, &QPushButton::clicked, this, [this] {
    PreviewAmpliMod(record_.projekt, list_->currentText().toStdString());
  });
  // Play and the setup files have nothing behind them.
  auto* play = DialogButton(this, 326, "Play");
  const SetupButtons setup = MakeSetupButtons(this);
  for (QPushButton* b : {play, setup.load, setup.save}) b->setEnabled(false);
  layout->addLayout(ClosingRow(this, {preview, play, setup.load, setup.save}));
}

void CAmpliModDlg::accept() {
  // An empty list has no current row, and currentIndex() is then -1.
  record_.selected = list_->currentIndex();
  record_.createCopy = copy_->isChecked();
  QDialog::accept();
}

CGeneratorDlg::CGeneratorDlg(ProjektInfo* projekt, GeneratorSettings& settings, QWidget* parent)
    : QDialog(parent), projekt_(projekt), settings_(settings) {
  setObjectName("240");
  setWindowTitle("Waveform Generator");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Waveform", this);
  auto* waves = new QGridLayout(group);
  auto* buttons = new QButtonGroup(this);
  for (int i = 0; i < 6; ++i) {
    waves_[i] = new QRadioButton(kWaveTexts[i], group);
    waves_[i]->setObjectName(QString::number(kWaveIds[i]));
    buttons->addButton(waves_[i], i);
    // Fills by column, three buttons to a column: button 4 goes to row 1, column 1.
    waves->addWidget(waves_[i], i % 3, i / 3);
  }
  // A stored waveform outside 0 to 5 falls back to the first button, so one is checked from the
  // start.
  waves_[settings.waveform >= 0 && settings.waveform < 6 ? settings.waveform : 0]->setChecked(true);
  layout->addWidget(group);
  auto* fields = new QGridLayout;
  frequency_ = new QLineEdit(Number(settings.frequency), this);
  frequency_->setObjectName("445");
  length_ = new QLineEdit(Number(settings.length), this);
  length_->setObjectName("446");
  fields->addWidget(new QLabel("Frequency (Hz)", this), 0, 0);
  fields->addWidget(frequency_, 0, 1);
  fields->addWidget(new QLabel("Length (Samples)", this), 1, 0);
  fields->addWidget(length_, 1, 1);
  layout->addLayout(fields);
  // There is no help to show.
  auto* help = DialogButton(this, 9, "Help...");
  help->setEnabled(false);
  layout->addLayout(ClosingRow(this, {help}));
}

void CGeneratorDlg::accept() {
  // Works on a copy: a field or check that fails returns with settings_ unchanged and the dialog
  // still open.
  GeneratorSettings s = settings_;
  for (int i = 0; i < 6; ++i)
    if (waves_[i]->isChecked()) s.waveform = i;
  if (!ReadNumber(frequency_, &s.frequency)) return frequency_->setFocus();
  if (!ReadNumber(length_, &s.length)) return length_->setFocus();
  if (!CheckGeneratorSettings(projekt_, s)) return;
  settings_ = s;
  QDialog::accept();
}

CDSPPlaceholderDlg::CDSPPlaceholderDlg(int dialogId, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(dialogId));
  // Any id other than 1564 gets the DSP 10 title.
  setWindowTitle(dialogId == 1564 ? "DSP 9" : "DSP 10");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(ClosingRow(this));
}

namespace {

struct AmpliModDialogs final : EffectAmpliModDialogs {
  bool RunAmpliMod(AmpliModDialogRecord& record) override {
    // The active window becomes the parent, so the modal dialog stays in front of it.
    CAmpliModDlg dialog(record, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunGenerator(ProjektInfo* projekt, GeneratorSettings& settings) override {
    CGeneratorDlg dialog(projekt, settings, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunDSPPlaceholder(int dialogId) override {
    CDSPPlaceholderDlg dialog(dialogId, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace

void InstallAmpliModDialogs() {
  // Static because the service is given a pointer, which must stay valid after this function
  // returns.
  static AmpliModDialogs dialogs;
  Service<EffectAmpliModDialogs>::Install(&dialogs);
}
