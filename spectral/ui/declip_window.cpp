/*
 * Shows the declipping settings in a modal dialog and connects the spectral area to its dialog
 * windows. Edits go straight to the rules object, and where its handler returns true, Paint()
 * writes the resulting texts back into the fields. The end of the file bundles four dialogs behind
 * one service object, which InstallSpectralDialogs() registers; each of its methods runs a window
 * over the caller's rules and returns whether it was accepted.
 */
#include "spectral/ui/declip_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <functional>

#include "spectral/declip_dialog.h"
#include "spectral/services/dialogs.h"
#include "spectral/ui/denoise_window.h"
#include "spectral/ui/fft_filter_window.h"
#include "spectral/ui/nr_window.h"
#include "spectral/ui/setup_foot.h"

namespace {

using spectral::DeclipDialog;

QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  // Stops Enter from pressing this button just because Qt makes dialog buttons auto-default.
  b->setAutoDefault(false);
  return b;
}

QLineEdit* Field(QWidget* parent, int id) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::number(id));
  return e;
}

QCheckBox* Box(QWidget* parent, int id, const char* text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::number(id));
  return c;
}

// Field 324 is taken when it loses the focus, as the dialog's own edit
// control reports it; the rules then move the selection.
class FocusOut : public QObject {
 public:
  // The parent owns the filter, so passing the watched field makes both go away together.
  FocusOut(QObject* parent, std::function<void()> done) : QObject(parent), done_(std::move(done)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusOut) done_();
    // False lets the event travel on to the line edit, which needs it for its own focus handling.
    return false;
  }

 private:
  std::function<void()> done_;
};

}  // namespace

// Keeps a reference to the rules, so they must outlive the dialog.
CDeclipDlg::CDeclipDlg(DeclipDialog& rules, QWidget* parent) : QDialog(parent), rules_(rules) {
  setObjectName("1561");
  setWindowTitle("Declipping");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  minClipped_ = Field(this, DeclipDialog::kMinClipped);
  level_ = Field(this, DeclipDialog::kLevel);
  steady_ = Field(this, DeclipDialog::kSteady);
  grid->addWidget(new QLabel("Min. Number of clipped Samples ( > 1 )", this), 0, 0);
  grid->addWidget(minClipped_, 0, 1);
  grid->addWidget(new QLabel("Min. Level of clipped Samples ( < 0 dB )", this), 1, 0);
  grid->addWidget(level_, 1, 1);
  auto* fromRange = Button(this, DeclipDialog::kLevelFromRange, "Get Level from Range Height");
  grid->addWidget(fromRange, 1, 2);
  grid->addWidget(new QLabel("Number of steady samples after clip (1..10)", this), 2, 0);
  grid->addWidget(steady_, 2, 1);
  layout->addLayout(grid);
  adjust_ = Box(this, DeclipDialog::kAdjust, "Adjust Maximum Level to 0 dB (recom. for 16 Bit projects)");
  layout->addWidget(adjust_);
  createCopy_ = Box(this, DeclipDialog::kCreateCopy, "Create Copy");
  // Set once, before toggled is connected, so the initial value is not reported back as a change.
  // Paint() does not touch this box.
  createCopy_->setChecked(rules_.createCopy);
  layout->addWidget(createCopy_);

  // Filled in by AddSetupFoot() through the pointer passed to it, and needed for the connection
  // further down.
  QPushButton* preview = nullptr;
  layout->addLayout(AddSetupFoot(
      this, {DeclipDialog::kPreview, "&Preview", DeclipDialog::kLoadSetup, DeclipDialog::kSaveSetup, 0}, &preview,
      [this] { return rules_.LoadSetup(); }, [this] { rules_.SaveSetup(); }, [this] { Paint(); }));

  // Repaints only when the rules ask for it; otherwise the text stays exactly as typed, with the
  // cursor in place.
  connect(minClipped_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (rules_.MinClippedChanged(t.toStdString())) Paint();
  });
  connect(steady_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (rules_.SteadyChanged(t.toStdString())) Paint();
  });
  // Waiting for the focus to leave avoids judging half a number: typing -12 would otherwise
  // deliver "-" and "-1" first.
  level_->installEventFilter(new FocusOut(level_, [this] {
    if (rules_.LevelEdited(level_->text().toStdString())) Paint();
  }));
  // toggled also fires on setChecked, so Paint() has to block this box or it would report its own
  // update as a user change.
  connect(adjust_, &QCheckBox::toggled, this, [this](bool on) { rules_.AdjustChanged(on); });
  connect(createCopy_, &QCheckBox::toggled, this, [this](bool on) { rules_.createCopy = on; });
  connect(fromRange, &QPushButton::clicked, this, [this] {
    if (rules_.LevelFromRange()) Paint();
  });
  connect(preview, &QPushButton::clicked, this, [this] { rules_.Preview(); });
  // Gives the fields their first contents, once all of them exist.
  Paint();
}

void CDeclipDlg::Paint() {
  // The blockers last until the end of the function and so cover all the writes below.
  const QSignalBlocker a(minClipped_), b(level_), c(steady_), d(adjust_);
  minClipped_->setText(QString::fromStdString(rules_.MinClippedText()));
  level_->setText(QString::fromStdString(rules_.LevelText()));
  steady_->setText(QString::fromStdString(rules_.SteadyText()));
  adjust_->setChecked(rules_.Adjust());
}

namespace {

// Has no state of its own; whatever a dialog changes lives in the rules passed in, so one object
// can serve every call.
struct SpectralWindows final : SpectralDialogs {
  bool RunDeclipDialog(DeclipDialog& rules) override {
    // Lives on the stack for the length of exec(). If no window is active the parent is null and
    // the dialog is top-level.
    CDeclipDlg dialog(rules, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunFFTFilterDialog(spectral::FFTFilterDialog& rules) override { return RunFFTFilterWindow(rules); }
  bool RunSubtractionDialog(spectral::SubtractionDialog& rules) override { return RunSubtractionWindow(rules); }
  bool RunNoiseReductionDialog(spectral::NoiseReductionDialog& rules) override {
    return RunNoiseReductionWindow(rules);
  }
};

}  // namespace

void InstallSpectralDialogs() {
  // Static because the service is given a pointer to it, which must stay valid after this function
  // returns. A second call installs the same object again.
  static SpectralWindows windows;
  Service<SpectralDialogs>::Install(&windows);
}
