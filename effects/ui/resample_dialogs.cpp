/*
 * Shows three dialogs whose rules are functions on a record, with the controls as a view of it. A
 * typical user action makes one round: Take copies the typed text into the record where needed, a
 * rule function recalculates the record, and Show writes the result back to the controls. Controls
 * and record entries are matched by number, which is the control's object name, so an id has to be
 * the same in both. Show blocks the signals of what it rewrites, which keeps a rewrite from
 * starting another round. The service object runs a window modally and returns its result.
 */
#include "effects/ui/resample_dialogs.h"

#include <QAbstractButton>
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

#include "effects/resample.h"
#include "effects/resample_dialog.h"
#include "effects/services/dialogs.h"
#include "effects/ui/dialog_parts.h"
#include "platform/sys/service.h"

namespace {

QString Id(int id) { return QString::number(id); }

QLineEdit* Edit(QWidget* parent, int id) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(Id(id));
  return e;
}

QLabel* Static(QWidget* parent, int id) {
  auto* l = new QLabel(parent);
  l->setObjectName(Id(id));
  return l;
}

QRadioButton* Radio(QWidget* parent, int id, const char* text, QButtonGroup* group) {
  auto* r = new QRadioButton(text, parent);
  r->setObjectName(Id(id));
  // The control's id is also its id in the group, so the idClicked handlers below get the dialog's
  // own number.
  group->addButton(r, id);
  return r;
}

// A labelled edit or static in a grid row.
void Row(QGridLayout* grid, int row, int column, const char* label, QWidget* w) {
  grid->addWidget(new QLabel(label), row, column);
  grid->addWidget(w, row, column + 1);
}

// The factor and the old and new values, in rows 0 to 4: the same in the
// resampling window and DSP 4, but for the half steps' label.
void FactorRows(QWidget* parent, QGridLayout* grid, const char* halfStepsLabel) {
  Row(grid, 0, 0, "Factor:", Edit(parent, 163));
  Row(grid, 0, 2, halfStepsLabel, Edit(parent, 164));
  Row(grid, 1, 0, "Length old:", Static(parent, 165));
  Row(grid, 1, 2, "Length new:", Edit(parent, 166));
  Row(grid, 2, 0, "Sample rate old:", Static(parent, 167));
  Row(grid, 2, 2, "Sample rate new:", Edit(parent, 168));
  Row(grid, 3, 0, "Duration old:", Static(parent, 169));
  Row(grid, 3, 2, "Duration new:", Edit(parent, 170));
  Row(grid, 4, 0, "BPM old:", Edit(parent, 177));
  Row(grid, 4, 2, "BPM new:", Edit(parent, 178));
}

// --- 110

class ResampleWindow final : public RecordDialog {
 public:
  ResampleWindow(ResampleDialogRecord& r, QWidget* parent)
      : RecordDialog(r, "110", "Resampling / Time Stretching / Pitch Shifting", parent), r_(r) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    FactorRows(this, grid, "Half Steps:");
    layout->addLayout(grid);
    auto* modes = new QButtonGroup(this);
    const char* modeTexts[] = {"Resampling 1:    Change Rate", "Resampling:       Change Length and Pitch (Transpose 1)",
                               "Pitch Shifting:     Change Pitch (Transpose 2)", "Time Stretching: Change Length"};
    for (int i = 0; i < 4; ++i) layout->addWidget(Radio(this, 171 + i, modeTexts[i], modes));
    connect(modes, &QButtonGroup::idClicked, this, [this](int id) {
      // Ids 171 to 174 become modes 0 to 3: Pitch Shifting, 173, is mode 2.
      SetResampleMode(r_, id - 171);
      Show();
    });
    auto* algorithm = new QGroupBox("Time Stretching / Pitch Shifting", this);
    auto* ag = new QGridLayout(algorithm);
    auto* algorithms = new QButtonGroup(this);
    ag->addWidget(Radio(this, 462, "Non Smooth/ Fast", algorithms), 0, 0);
    ag->addWidget(Radio(this, 463, "Smooth", algorithms), 0, 1);
    connect(algorithms, &QButtonGroup::idClicked, this, [this](int id) {
      SetResampleAlgorithm(r_, id == 463 ? 2 : 1);
      Show();
    });
    auto* list = new QComboBox(this);
    list->setObjectName(Id(464));
    for (const char* item : ResampleDialogRecord::kSmoothness) list->addItem(item);
    // Set before the connection below, so that opening the window does not call
    // SetResampleSmoothness.
    list->setCurrentIndex(ResampleSettings.rs_Smoothness);
    connect(list, &QComboBox::currentIndexChanged, this, [this](int index) { SetResampleSmoothness(r_, index); });
    Row(ag, 1, 0, "Strength Smoothness:", list);
    Row(ag, 2, 0, "Fade Range Length:", Edit(this, 176));
    auto* getLength = DialogButton(this, 175, "Get Length");
    ag->addWidget(getLength, 2, 2);
    connect(getLength, &QPushButton::clicked, this, [this] {
      GetResampleFadeLength(r_);
      Show();
    });
    layout->addWidget(algorithm);
    auto* filter = new QGroupBox("Anti Aliasing Filter", this);
    auto* fl = new QHBoxLayout(filter);
    auto* enabled = new QCheckBox("Enabled", this);
    enabled->setObjectName(Id(466));
    fl->addWidget(enabled);
    // clicked comes from the user's click, not from setChecked, so Show can set the box without
    // running the rule.
    connect(enabled, &QCheckBox::clicked, this, [this](bool on) { SetResampleFilter(r_, on); });
    layout->addWidget(filter);
    auto* refresh = DialogButton(this, 114, "Refresh Display");
    auto* reset = DialogButton(this, 115, "Reset");
    auto* preview = DialogButton(this, 3, "&Preview");
    auto* orig = DialogButton(this, 465, "Play Orig.");
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(reset, &QPushButton::clicked, this, [this] {
      ResetResampleDialog(r_);
      Show();
    });
    connect(preview, &QPushButton::clicked, this, [this] {
      // The factor or the fade length may have been typed but not yet converted, so both are read
      // again before the preview uses the record.
      TakeAll();
      PreviewResample(r_);
      Show();
    });
    connect(orig, &QPushButton::clicked, this, [this] { PlayResampleOriginal(r_); });
    layout->addLayout(ClosingRow(this, {refresh, reset, preview, orig}));
    // Leaving an edit converts what it holds; 177 converts as it is typed.
    connect(findChild<QLineEdit*>(Id(163)), &QLineEdit::editingFinished, this, [this] { Refresh(); });
    for (int id : {164, 166, 168, 170, 176, 178})
      connect(findChild<QLineEdit*>(Id(id)), &QLineEdit::editingFinished, this, [this, id] {
        // The rule works on the record, not on the edit, so the text goes in first; Show then
        // spreads the converted values to the other edits.
        Take(id);
        LeaveResampleField(r_, id);
        Show();
      });
    connect(findChild<QLineEdit*>(Id(177)), &QLineEdit::textEdited, this, [this] {
      // Runs at each change the user types. Show leaves an edit alone whose text already matches,
      // so the caret does not jump while typing.
      Take(177);
      LeaveResampleField(r_, 177);
      Show();
    });
    Show();
  }
  void accept() override {
    TakeAll();
    // On refusal the window stays open, and Show brings up whatever the rule left in the record.
    if (!AcceptResampleDialog(r_, &type_)) {
      Show();
      return;
    }
    QDialog::accept();
  }
  int type() const { return type_; }

 private:
  void Refresh() {
    Take(163);
    RefreshResampleDialog(r_);
    Show();
  }
  void TakeAll() {
    // The other edits reach the record by their own signals; these two are read here as they
    // stand.
    for (int id : {163, 176}) Take(id);
  }
  ResampleDialogRecord& r_;
  int type_ = 0;
};

// --- 1563

class ChangeRateWindow final : public RecordDialog {
 public:
  // The quality, the presets and the typed rate go into the record at once, so OK has nothing left
  // to read and accept is not overridden.
  ChangeRateWindow(ChangeRateDialogRecord& r, QWidget* parent)
      : RecordDialog(r, "1563", "Change Sample Rate", parent), r_(r) {
    auto* layout = new QVBoxLayout(this);
    auto* quality = new QGroupBox("Quality", this);
    auto* ql = new QVBoxLayout(quality);
    auto* qualities = new QButtonGroup(this);
    const char* texts[] = {"Standard (Fast)", "High", "High End (Slow)"};
    for (int i = 0; i < 3; ++i) ql->addWidget(Radio(this, 471 + i, texts[i], qualities));
    connect(qualities, &QButtonGroup::idClicked, this, [this](int id) {
      // Ids 471 to 473 become qualities 1 to 3, counted from one unlike the modes above.
      ChooseChangeRateQuality(r_, id - 470);
      Show();
    });
    layout->addWidget(quality);
    auto* grid = new QGridLayout;
    auto* rate = Edit(this, 475);
    Row(grid, 0, 0, "New Sample Rate:", rate);
    layout->addLayout(grid);
    // textChanged also fires for setText, so this relies on Show blocking signals: otherwise the
    // handler could call itself through Show.
    connect(rate, &QLineEdit::textChanged, this, [this](const QString& text) {
      TypeChangeRate(r_, text.toStdString());
      Show();
    });
    auto* presets = new QHBoxLayout;
    const char* names[] = {"96 kHz", "48 kHz", "44.1 kHz", "32 kHz", "22.05 kHz"};
    for (int i = 0; i < 5; ++i) {
      auto* b = DialogButton(this, 476 + i, names[i]);
      // A click toggles the button before the handler runs; Show then applies the checks the
      // record holds, so the record decides which button stays down.
      b->setCheckable(true);
      presets->addWidget(b);
      connect(b, &QPushButton::clicked, this, [this, i] {
        ChooseChangeRatePreset(r_, i);
        Show();
      });
    }
    layout->addLayout(presets);
    layout->addLayout(ClosingRow(this, {DialogButton(this, 9, "Help")}));
    Show();
  }

 private:
  ChangeRateDialogRecord& r_;
};

// --- 1559

class Dsp4Window final : public RecordDialog {
 public:
  Dsp4Window(Dsp4DialogRecord& r, QWidget* parent) : RecordDialog(r, "1559", "DSP 4", parent), r_(r) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    FactorRows(this, grid, "Halftones:");
    Row(grid, 5, 0, "Internal Block Size (1-5)", Edit(this, 329));
    Row(grid, 5, 2, "Window Overlap (1-4)", Edit(this, 328));
    Row(grid, 6, 0, "Phase 0.0 - 1.0", Edit(this, 301));
    auto* fft = new QCheckBox("FFTOn", this);
    fft->setObjectName(Id(327));
    grid->addWidget(fft, 6, 2);
    grid->addWidget(new QLabel("FFT-Blocklaenge: nur Zweierpotenzen !!"), 7, 0, 1, 4);
    layout->addLayout(grid);
    auto* modes = new QButtonGroup(this);
    const char* texts[] = {"Resampling 1", "Resampling 2", "Pitch Shifting", "Time Stretching"};
    for (int i = 0; i < 4; ++i) layout->addWidget(Radio(this, 171 + i, texts[i], modes));
    connect(modes, &QButtonGroup::idClicked, this, [this](int id) {
      SetDsp4Mode(r_, id - 171);
      Show();
    });
    auto* fade = new QGroupBox("Fade Range:", this);
    auto* fl = new QHBoxLayout(fade);
    fl->addWidget(new QLabel("Range Length:"));
    fl->addWidget(Edit(this, 176));
    auto* getLength = DialogButton(this, 175, "Get Length");
    fl->addWidget(getLength);
    connect(getLength, &QPushButton::clicked, this, [this] {
      GetDsp4FadeLength(r_);
      Show();
    });
    layout->addWidget(fade);
    layout->addLayout(ClosingRow(this, {}));
    // The factor, the old BPM and 329 convert while typed; the edits in the next loop wait until
    // they are left or Return is pressed.
    for (int id : {163, 177, 329})
      connect(findChild<QLineEdit*>(Id(id)), &QLineEdit::textEdited, this, [this, id] { Edited(id); });
    for (int id : {164, 166, 168, 170, 176, 178})
      connect(findChild<QLineEdit*>(Id(id)), &QLineEdit::editingFinished, this, [this, id] { Edited(id); });
    Show();
  }
  void accept() override {
    // 301 and 328 have no handler, so this is where they enter the record. 166, 168 and 170 are
    // not read again: Edited takes them when they are left.
    for (int id : {163, 164, 176, 177, 178, 301, 328, 329}) Take(id);
    // Take handles line edits only, so the check box is copied by hand.
    r_.checked[327] = findChild<QCheckBox*>(Id(327))->isChecked();
    if (!AcceptDsp4Dialog(r_)) return;
    QDialog::accept();
  }

 private:
  void Edited(int id) {
    Take(id);
    EditDsp4Field(r_, id);
    Show();
  }
  Dsp4DialogRecord& r_;
};

struct ResampleDialogWindows final : EffectResampleDialogs {
  int RunResample(ResampleDialogRecord& record) override {
    ResampleWindow w(record, QApplication::activeWindow());
    // 0 stands for Cancel, so a type set by AcceptResampleDialog has to be nonzero to count as OK.
    return w.exec() == QDialog::Accepted ? w.type() : 0;
  }
  bool RunChangeRate(ChangeRateDialogRecord& record) override {
    ChangeRateWindow w(record, QApplication::activeWindow());
    return w.exec() == QDialog::Accepted;
  }
  bool RunDsp4(Dsp4DialogRecord& record) override {
    Dsp4Window w(record, QApplication::activeWindow());
    return w.exec() == QDialog::Accepted;
  }
};

}  // namespace

// fields is a part of the record that the derived window keeps as r_, so text stored by Take is
// seen by the rules at once. It is held by reference and has to outlive the dialog.
RecordDialog::RecordDialog(DialogFields& fields, const char* id, const char* title, QWidget* parent)
    : QDialog(parent), fields_(fields) {
  setObjectName(id);
  setWindowTitle(title);
}

void RecordDialog::Show() {
  for (const auto& [id, text] : fields_.text) {
    const QString t = QString::fromStdString(text);
    // An id is tried as an edit, a label, then a combo box; one without such a control is passed
    // over.
    if (auto* e = findChild<QLineEdit*>(Id(id))) {
      // setText moves the caret to the end, so it is skipped when nothing changed; the blocked
      // signals keep a handler from changing the record's texts during this loop.
      if (e->text() != t) {
        const bool was = e->blockSignals(true);
        e->setText(t);
        e->blockSignals(was);
      }
    } else if (auto* l = findChild<QLabel*>(Id(id))) {
      l->setText(t);
    } else if (auto* c = findChild<QComboBox*>(Id(id))) {
      const bool was = c->blockSignals(true);
      c->setCurrentText(t);
      c->blockSignals(was);
    }
  }
  for (const auto& [id, on] : fields_.enabled)
    if (auto* w = findChild<QWidget*>(Id(id))) w->setEnabled(on);
  for (const auto& [id, on] : fields_.checked)
    if (auto* b = findChild<QAbstractButton*>(Id(id))) {
      const bool was = b->blockSignals(true);
      // In an exclusive group, false has no effect on the button that is on; it goes off when
      // another gets true.
      b->setChecked(on);
      b->blockSignals(was);
    }
}

void RecordDialog::Take(int id) {
  if (auto* e = findChild<QLineEdit*>(Id(id))) fields_.text[id] = e->text().toStdString();
}

void InstallResampleDialogs() {
  static ResampleDialogWindows windows;
  Service<EffectResampleDialogs>::Install(&windows);
}
