/*
 * Runs the reverb, filter, DSP 7 and echo dialogs and installs them behind their services. Several
 * numbers sit in an edit paired by MakeFaded with an upside-down fader, and the two follow each
 * other: the edit's text is the value, the fader only a picture of it within its range. Reverb and
 * filter store the typed values in the global settings when OK finds the fields in range. DSP 7
 * can also play a test, which has to be stopped before its message window goes. The echo dialog
 * writes into the given mixer records as it is edited and redraws its diagram.
 */
#include "effects/ui/reverb_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "edit/services/sample_dialogs.h"
#include "effects/dsp7_test_play.h"
#include "effects/echo_setup.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "effects/reverb_filter.h"
#include "effects/services/dialogs.h"
#include "effects/ui/dialog_parts.h"
#include "mixer/services/echo_dialog.h"
#include "mixer/strips.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "platform/msg/msg.h"
#include "model/store/mixrecords.h"
#include "platform/sys/service.h"
#include "platform/ui/messages.h"
#include "shell/dialog_exchange.h"
#include "platform/sys/number_text.h"

namespace {

QLineEdit* Edit(QWidget* parent, int id, const QString& text) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QString::number(id));
  return e;
}

// The leading integer of an edit ("%ld"), 0 without one.
int IntOf(const QLineEdit* e) { return static_cast<int>(std::strtol(e->text().toStdString().c_str(), nullptr, 10)); }

// An edit and its inverted vertical fader: the thumb at the top is max.
// changed runs after either moved the value.
FadedEdit MakeFaded(QWidget* parent, int editId, int barId, int max, int value, std::function<void()> changed = {}) {
  FadedEdit f;
  f.max = max;
  f.edit = Edit(parent, editId, QString::number(value));
  f.bar = new QScrollBar(Qt::Vertical, parent);
  f.bar->setObjectName(QString::number(barId));
  f.bar->setRange(0, max);
  // A value outside the range leaves the thumb at an end while the edit keeps the number: with max
  // 300, a value of 100 gives position 200 and 500 gives 0.
  f.bar->setValue(max - std::clamp(value, 0, max));
  // The lambdas copy these pointers, since f is a local that is gone after the return.
  QLineEdit* edit = f.edit;
  QScrollBar* bar = f.bar;
  QObject::connect(bar, &QScrollBar::valueChanged, parent, [edit, bar, max, changed](int v) {
    if (bar->signalsBlocked()) return;
    const QString text = QString::number(max - v);
    // This setText runs the edit's handler below, which calls changed as well, so one fader move
    // can call changed twice; it has to bear being repeated.
    if (edit->text() != text) edit->setText(text);
    if (changed) changed();
  });
  QObject::connect(edit, &QLineEdit::textChanged, parent, [edit, bar, max, changed](const QString&) {
    // With the signal let through, the fader's handler would write its clamped value into the
    // edit: 500 typed with max 300 would turn into 300, and an emptied edit into 0, under the
    // user's hands.
    const bool was = bar->blockSignals(true);
    bar->setValue(max - std::clamp(IntOf(edit), 0, max));
    bar->blockSignals(was);
    if (changed) changed();
  });
  return f;
}

void AddFaded(QGridLayout* grid, int row, const char* label, const FadedEdit& f,
              std::initializer_list<QPushButton*> presets = {}) {
  grid->addWidget(new QLabel(label), row, 0);
  grid->addWidget(f.edit, row, 1);
  grid->addWidget(f.bar, row, 2);
  // The presets start at column 3; without presets that column stays free, and the filter dialog
  // puts its check boxes there.
  int col = 3;
  for (QPushButton* b : presets) grid->addWidget(b, row, col++);
}

QPushButton* Preset(QWidget* parent, int id, const char* text, const FadedEdit& f) {
  auto* b = DialogButton(parent, id, text);
  QLineEdit* edit = f.edit;
  // The label is also the value. Setting the edit moves the fader through textChanged. The pointer
  // is kept, so text has to be a string literal or live as long as the button.
  QObject::connect(b, &QPushButton::clicked, parent, [edit, text] { edit->setText(text); });
  return b;
}

}  // namespace

int FadedEdit::Value() const { return IntOf(edit); }

// --- 117

CReverbDlg::CReverbDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("117");
  setWindowTitle("Reverb Effect");
  ClampReverbSettings();
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  amount_ = MakeFaded(this, 196, 197, 100, TheSettings.HallAnteil);
  room_ = MakeFaded(this, 201, 184, 300, TheSettings.HallDecay);
  early_ = MakeFaded(this, 193, 190, 300, TheSettings.HallRaum);
  AddFaded(grid, 0, "Reverb Amount in %", amount_,
           {Preset(this, 198, "100", amount_), Preset(this, 199, "80", amount_), Preset(this, 200, "50", amount_)});
  AddFaded(grid, 1, "Room Reverb in %", room_,
           {Preset(this, 202, "200", room_), Preset(this, 203, "100", room_), Preset(this, 204, "50", room_)});
  AddFaded(grid, 2, "Early Refl. in ms", early_,
           {Preset(this, 191, "150", early_), Preset(this, 192, "100", early_), Preset(this, 195, "50", early_)});
  layout->addLayout(grid);
  auto* preview = DialogButton(this, 3, "Preview");
  preview->setEnabled(false);
  layout->addLayout(ClosingRow(this, {preview}));
}

void CReverbDlg::accept() {
  // The values wait here until the three have passed, so a refused field leaves the settings
  // unchanged. The order in all has to match the assignments below: amount, room, early.
  int32_t values[3] = {};
  const FadedEdit* all[3] = {&amount_, &room_, &early_};
  for (int i = 0; i < 3; ++i)
    if (!ReadIntField(all[i]->edit, 0, all[i]->max, &values[i])) return;
  TheSettings.HallAnteil = values[0];
  TheSettings.HallDecay = values[1];
  TheSettings.HallRaum = values[2];
  QDialog::accept();
}

// --- 118

CFilterDlg::CFilterDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("118");
  setWindowTitle("Filter");
  ClampFilterSettings();
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  low_ = MakeFaded(this, 208, 209, 20000, TheSettings.LowPassCenter);
  band_ = MakeFaded(this, 211, 212, 20000, TheSettings.BandPassCenter);
  high_ = MakeFaded(this, 210, 207, 20000, TheSettings.HighPassCenter);
  width_ = Edit(this, 213, QString::number(TheSettings.BandPassWidth));
  lowOn_ = new QCheckBox("active", this);
  lowOn_->setObjectName("216");
  bandOn_ = new QCheckBox("active", this);
  bandOn_->setObjectName("215");
  highOn_ = new QCheckBox("active", this);
  highOn_->setObjectName("214");
  // One bit per filter: 5 means low-pass and high-pass on, band-pass off. accept puts the bits
  // together the same way.
  lowOn_->setChecked(TheSettings.PassSelect & 0x1);
  bandOn_->setChecked(TheSettings.PassSelect & 0x2);
  highOn_->setChecked(TheSettings.PassSelect & 0x4);
  AddFaded(grid, 0, "Low-pass Freq. in Hz", low_);
  grid->addWidget(lowOn_, 0, 3);
  AddFaded(grid, 1, "Band-pass Freq. in Hz", band_);
  grid->addWidget(bandOn_, 1, 3);
  grid->addWidget(new QLabel("Bandwidth", this), 2, 0);
  grid->addWidget(width_, 2, 1);
  AddFaded(grid, 3, "High-pass Freq. in Hz", high_);
  grid->addWidget(highOn_, 3, 3);
  layout->addLayout(grid);
  auto* preview = DialogButton(this, 3, "Preview");
  preview->setEnabled(false);
  layout->addLayout(ClosingRow(this, {preview}));
}

void CFilterDlg::accept() {
  // A value out of its range, or no number, is said and the dialog stays:
  // clamped silently it would filter at a frequency nobody typed.
  int32_t centers[3] = {};
  const FadedEdit* all[3] = {&low_, &band_, &high_};
  for (int i = 0; i < 3; ++i)
    if (!ReadIntField(all[i]->edit, 0, 20000, &centers[i])) return;
  int32_t width = 0;
  // A center may be 0, the bandwidth not.
  if (!ReadIntField(width_, 1, 20000, &width)) return;
  TheSettings.LowPassCenter = centers[0];
  TheSettings.BandPassCenter = centers[1];
  TheSettings.HighPassCenter = centers[2];
  TheSettings.BandPassWidth = width;
  TheSettings.PassSelect = (lowOn_->isChecked() ? 0x1 : 0) | (bandOn_->isChecked() ? 0x2 : 0) |
                           (highOn_->isChecked() ? 0x4 : 0);
  ClampFilterSettings();
  QDialog::accept();
}

// --- 1562

CDsp7Dlg::CDsp7Dlg(ProjektInfo* projekt, QWidget* parent) : QDialog(parent), projekt_(projekt) {
  setObjectName("1562");
  setWindowTitle("DSP 7");
  Dsp7Settings& s = TheDsp7Settings();
  s.dsp7_Algorithm = 1;  // every opening
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Algorithmus", this);
  auto* radios = new QHBoxLayout(group);
  auto* buttons = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    algorithm_[i] = new QRadioButton(QString::number(i + 1), group);
    algorithm_[i]->setObjectName(QString::number(376 + i));
    buttons->addButton(algorithm_[i], i);
    radios->addWidget(algorithm_[i]);
  }
  algorithm_[0]->setChecked(true);
  layout->addWidget(group);
  auto* grid = new QGridLayout;
  delay_ = Edit(this, 379, QString::number(s.dsp7_Delay));
  feedback_ = Edit(this, 380, QString::asprintf("%f", static_cast<double>(s.dsp7_Feedback)));
  from_ = Edit(this, 381, QString::number(s.dsp7_From));
  to_ = Edit(this, 382, QString::number(s.dsp7_To));
  const char* labels[] = {"Delay", "Feedback", "from", "to"};
  QLineEdit* edits[] = {delay_, feedback_, from_, to_};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(labels[i], this), i, 0);
    grid->addWidget(edits[i], i, 1);
  }
  layout->addLayout(grid);
  auto* test = DialogButton(this, 383, "TEST");
  connect(test, &QPushButton::clicked, this, [this] { Test(); });
  layout->addLayout(ClosingRow(this, {test}));
  // The test playback's finished buffers come back here to be refilled.
  window_ = reinterpret_cast<uintptr_t>(RegisterMsgWindow([](const Message& m) {
    if (m.msg == MM_WOM_DONE) WomData(m);
  }));
}

CDsp7Dlg::~CDsp7Dlg() {
  // The playback reports to window_, so it ends before the window is unregistered. After done this
  // call returns at once, because testing_ is already false.
  StopTest();
  UnregisterMsgWindow(reinterpret_cast<MsgWindow>(window_));
}

void CDsp7Dlg::StopTest() {
  // Called from Test, done and the destructor; the flag keeps StopTestPlay and EndDsp7Test to one
  // run per started test and leaves other playback alone.
  if (!testing_) return;
  testing_ = false;
  StopTestPlay();
  EndDsp7Test();
}

void CDsp7Dlg::Test() {
  // The button is a switch: it ends a running test, or stops other playback and starts nothing,
  // and only when nothing plays does it begin a test.
  if (testing_) return StopTest();
  if (IsPlaying) return StopTestPlay();
  if (!Store()) return;
  // A VIP's test plays the source of its first selected object.
  ProjektInfo* source = BeginDsp7Test(projekt_);
  if (!source) return;
  source->pi_PlayOptions &= ~0x40u;
  if (StartTestPlay(source, reinterpret_cast<MsgWindow>(window_), PU_TEST_DSP7, Dsp7TestChannels())) {
    testing_ = true;
  } else {
    // BeginDsp7Test succeeded, so it has to be matched here; after a successful start StopTest
    // does it.
    EndDsp7Test();
  }
}

void CDsp7Dlg::done(int result) {
  // accept, reject and closing the window end in done, so the test stops on these ways out while
  // the dialog still exists.
  StopTest();
  QDialog::done(result);
}

bool CDsp7Dlg::Store() {
  // Both checks come before the first assignment to s, so refused input leaves the settings as
  // they were. Test and accept both store through here, so a test plays with what is typed.
  Dsp7Settings& s = TheDsp7Settings();
  // "nan" or "inf" would pass every clamp after it.
  double feedback = 0.0;
  if (!ExchangeReal(feedback_->text().toStdString(), &feedback)) return false;
  // A delay out of its range, or no number, is said rather than clamped.
  int32_t delay = 0;
  if (!ReadIntField(delay_, 1, 32767, &delay)) return false;
  for (int i = 0; i < 3; ++i)
    if (algorithm_[i]->isChecked()) s.dsp7_Algorithm = static_cast<int16_t>(i + 1);
  s.dsp7_Delay = static_cast<int16_t>(delay);
  // Large numbers are cut: 5e6 is stored as 1e6, -5e6 as -1e6.
  s.dsp7_Feedback = static_cast<float>(std::clamp(feedback, -1e6, 1e6));
  s.dsp7_From = IntOf(from_);
  s.dsp7_To = IntOf(to_);
  return true;
}

void CDsp7Dlg::accept() {
  if (!Store()) return;
  QDialog::accept();
}

// --- 111

CEchoDelayDlg::CEchoDelayDlg(EchoRecord* first, EchoRecord* second, QWidget* parent)
    : QDialog(parent), records_{first, second} {
  setObjectName("111");
  setWindowTitle("Echo / Delay Effect");
  // These three values apply without a strip; a record given in first overrides them.
  delay = TheSettings.EchoDelay;
  decay = TheSettings.EchoDecay;
  mode = kEchoModeFeedback;
  if (first) {
    // A strip's echo opens as it plays.
    delay = first->echo_Delay;
    // The record may come from a project file of any content.
    decay = static_cast<int>(std::clamp<int64_t>(int64_t{first->echo_Decay} * 100 / 16384, 0, kEchoDecayMax));
    // The mode picks an element of modes_ below, which is filled for 0 to 3, so a value outside
    // that range opens as 0.
    mode = first->echo_Mode >= 0 && first->echo_Mode <= 3 ? first->echo_Mode : 0;
  }
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  delayEdit_ = MakeFaded(this, 177, 178, 2000, delay, [this] {
    if (updating_) return;
    delay = delayEdit_.Value();
    Redraw();
  });
  decayEdit_ = MakeFaded(this, 183, 184, 200, decay, [this] {
    if (updating_) return;
    decay = decayEdit_.Value();
    Redraw();
  });
  bpm_ = Edit(this, 188, QString());
  connect(bpm_, &QLineEdit::editingFinished, this, [this] {
    // Text without a number counts as 0.0 BPM. If the delay's text changes, its handler redraws
    // and rewrites the BPM.
    delay = EchoDelayFromBpm(ReadTypedDecimal(bpm_->text().toStdString()).value_or(0.0));
    delayEdit_.edit->setText(QString::number(delay));
  });
  const auto delayButton = [this](int id, const char* text, int value) {
    auto* b = DialogButton(this, id, text);
    // Goes through the edit, so the fader, the delay and the diagram follow as if it were typed.
    connect(b, &QPushButton::clicked, this, [this, value] { delayEdit_.edit->setText(QString::number(value)); });
    return b;
  };
  const auto decayButton = [this](int id, const char* text, int value) {
    auto* b = DialogButton(this, id, text);
    connect(b, &QPushButton::clicked, this, [this, value] { decayEdit_.edit->setText(QString::number(value)); });
    return b;
  };
  AddFaded(grid, 0, "Echo Delay", delayEdit_,
           {delayButton(179, "1000 ms", 1000), delayButton(180, "500 ms", 500), delayButton(181, "200 ms", 200)});
  grid->addWidget(new QLabel("BPM:", this), 1, 0);
  grid->addWidget(bpm_, 1, 1);
  AddFaded(grid, 2, "Echo Decay in %", decayEdit_,
           {decayButton(185, "95 %", 95), decayButton(186, "80 %", 80), decayButton(187, "50 %", 50)});
  layout->addLayout(grid);
  auto* group = new QGroupBox("Echo Mode", this);
  auto* radios = new QHBoxLayout(group);
  const char* names[4] = {"1 Delay", "Feedback", "Multi Tap", "Track Delay"};
  for (int i = 0; i < 4; ++i) {
    modes_[i] = new QRadioButton(names[i], group);
    modes_[i]->setObjectName(QString::number(429 + i));
    radios->addWidget(modes_[i]);
    connect(modes_[i], &QRadioButton::clicked, this, [this, i] { SetMode(i); });
    // Without a mixer strip there is just the feedback mode, so the other three cannot be chosen.
    if (!first && i != kEchoModeFeedback) modes_[i]->setEnabled(false);
  }
  modes_[mode]->setChecked(true);
  layout->addWidget(group);
  picture_ = new QLabel(this);
  picture_->setObjectName("1111");
  picture_->setFixedSize(460, 360);
  layout->addWidget(picture_);
  auto* load = DialogButton(this, 190, "Load Setup...");
  auto* save = DialogButton(this, 191, "Save Setup...");
  connect(load, &QPushButton::clicked, this, [this] {
    const std::optional<EchoSetup> s = ChooseAndLoadEchoSetup(records_[0] != nullptr);
    if (!s) return;
    // Without the flag the first setText would redraw with the old mode and write that into the
    // mixer records.
    updating_ = true;
    delay = s->delayMs;
    decay = s->decayPercent;
    delayEdit_.edit->setText(QString::number(delay));
    decayEdit_.edit->setText(QString::number(decay));
    updating_ = false;
    // setChecked does not emit clicked, so SetMode does not run and mode is set by hand; the
    // setup's own decay stays, even for mode 3.
    modes_[s->mode]->setChecked(true);
    mode = s->mode;
    Redraw();
  });
  connect(save, &QPushButton::clicked, this, [this] { ChooseAndSaveEchoSetup({delay, decay, mode}); });
  layout->addLayout(ClosingRow(this, {load, save}));
  if (first) {
    // A mixer echo is heard while it is edited: the space bar plays and
    // stops the current project, as in its window. An edit keeps its blank.
    auto* play = new QAction(this);
    play->setObjectName("3");
    play->setShortcut(Qt::Key_Space);
    connect(play, &QAction::triggered, this, [] { TogglePlay(CurrentProjekt, 0); });
    addAction(play);
  }
  updating_ = false;
  // Needs bpm_ and picture_, so it comes last. It also writes the opening values into the records.
  Redraw();
}

void CEchoDelayDlg::SetMode(int m) {
  mode = m;
  if (m == 3) {
    decayEdit_.edit->setText("100");
    return;
  }
  Redraw();
}

void CEchoDelayDlg::Redraw() {
  // An empty or zero delay edit would divide by zero below; it counts as 1 ms, shown as 60000 BPM,
  // while 500 ms gives 120.
  if (delay <= 0) delay = 1;
  bpm_->setText(QString::asprintf("%.3f", 60000.0 / delay));
  for (EchoRecord* r : records_) {
    if (!r) continue;
    r->echo_Delay = delay;
    r->echo_Mode = mode;
    // The percent goes to steps of 1/16384: 50 % gives 8192 and then 0.5. The constructor's
    // formula turns 8192 back into 50.
    SetEchoDelay(r, (decay * 16384 / 100) / 16384.0);
  }
  diagram_ = QImage(460, 360, QImage::Format_RGB32);
  diagram_.fill(Qt::white);
  QPainter g(&diagram_);
  // A QRect made from two points includes both corners, so the black area reaches under the outer
  // lines at 250, 350 and 440.
  g.fillRect(QRect(QPoint(40, 250), QPoint(440, 350)), Qt::black);
  g.setPen(QColor(0, 128, 0));
  for (int y : {250, 300, 350}) g.drawLine(40, y, 440, y);
  // 40 pixels to a second, with 0 at x = 40: the lines run from 1 s at 80 to 10 s at 440.
  for (int x = 80, s = 1; x <= 440; x += 40, ++s) {
    g.drawLine(x, 250, x, 350);
    g.drawText(x - 5, 235, QString::asprintf("%2d", s));
  }
  g.drawText(10, 235, "Delay [s]");
  g.drawText(10, 295, "0 dB");
  g.setPen(QColor(0, 255, 0));
  for (const EchoLine& l : EchoDiagram(delay, decay, mode)) g.drawLine(l.x, 350, l.x, 350 - l.height);
  g.end();
  picture_->setPixmap(QPixmap::fromImage(diagram_));
}

void CEchoDelayDlg::accept() {
  if (!ReadIntField(delayEdit_.edit, 0, kEchoDelayMax, &delay) ||
      !ReadIntField(decayEdit_.edit, 0, kEchoDecayMax, &decay))
    return;
  TheSettings.EchoDelay = delay;
  TheSettings.EchoDecay = decay;
  SetEchoParameters(delay, decay, mode);
  QDialog::accept();
}

bool RunEchoDelayDialog(EchoRecord* first, EchoRecord* second) {
  CEchoDelayDlg dialog(first, second, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}

namespace {

struct ReverbDialogs final : EffectReverbDialogs {
  bool RunReverb() override {
    // accept has stored the values in TheSettings by the time exec returns, so the caller needs no
    // more than true or false.
    CReverbDlg dialog(QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunFilter() override {
    CFilterDlg dialog(QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunDsp7(ProjektInfo* projekt) override {
    CDsp7Dlg dialog(projekt, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
};

struct EchoForEditing final : EditEchoDialog {
  bool RunEchoDialog(int32_t& delayMs, int32_t& decayPercent) override {
    // A dialog without a record opens with these settings, so the caller's values are passed in
    // through them.
    TheSettings.EchoDelay = delayMs;
    TheSettings.EchoDecay = decayPercent;
    CEchoDelayDlg dialog(nullptr, nullptr, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    // The dialog is still alive here, so what it accepted can be read from its members; after
    // Cancel the caller's values are untouched.
    delayMs = dialog.delay;
    decayPercent = dialog.decay;
    return true;
  }
};

struct EchoForMixer final : MixerEchoDialog {
  bool RunMixerEchoDialog(EchoRecord* record, EchoRecord* partner) override {
    return RunEchoDelayDialog(record, partner);
  }
};

}  // namespace

void InstallReverbDialogs() {
  // The services are given addresses, so the objects are static and stay alive after the return.
  static ReverbDialogs dialogs;
  Service<EffectReverbDialogs>::Install(&dialogs);
  static EchoForEditing echo;
  Service<EditEchoDialog>::Install(&echo);
  static EchoForMixer mixerEcho;
  Service<MixerEchoDialog>::Install(&mixerEcho);
}
