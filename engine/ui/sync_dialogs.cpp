/*
 * Shows the synchronization settings and the MIDI sample dump settings, and places and titles the
 * main frame on request of the control code. Both dialogs are thin: they fill their widgets from a
 * rules object, hand edits to it as text or index, and show what it returns. The frame functions
 * work without a dialog and search the application's top level windows for the main window.
 * InstallSyncDialogs registers all of this with the engine, which has to happen before the engine
 * calls for it.
 */
#include "engine/ui/sync_dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMainWindow>
#include <QScreen>
#include <QVBoxLayout>

#include "engine/sync/control.h"
#include "engine/sync/install.h"
#include "engine/sync/sample_dump.h"
#include "engine/sync/sync_dialog.h"

namespace {

// A line edit that reports when the focus leaves it.
class LeaveEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // May stay empty; leaving the field then has no further effect.
  std::function<void()> left;

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    // The base class goes first, so that the edit has finished its own focus handling before the
    // callback changes any text.
    QLineEdit::focusOutEvent(e);
    if (left) left();
  }
};

QComboBox* DeviceList(QWidget* parent, const char* name, const std::vector<std::string>& names, int selected) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  for (const auto& n : names) box->addItem(QString::fromStdString(n));
  // An index outside the list, such as -1, is ignored. A list that is not empty then stays on its
  // first entry, which Qt selects when it is added.
  if (selected >= 0 && selected < box->count()) box->setCurrentIndex(selected);
  return box;
}

// The rules object holds the settings while the dialog is open. Check boxes and device lists
// report at once, the tempo, preroll and velocity fields while text changes, and the offset and FX
// fields when the focus leaves them.
class SyncDialog : public QDialog {
 public:
  SyncDialog(QWidget* parent, ProjektInfo* projekt) : QDialog(parent), rules_(projekt) {
    setObjectName("Synchronization");
    setWindowTitle("Synchronization");
    auto* grid = new QGridLayout(this);

    const char* boxNames[kSyncChecks] = {"ClockInActive", "ClockOutActive", "SmpteInActive", "MtcOutActive",
                                         "ChaseLockActive", "MediaInActive", "HardwarePitching"};
    // The boxes are made ahead of the groups that place them. b is the check number in the rules,
    // so boxNames has to stay in the order of the kSyncCheck constants.
    for (int b = 0; b < kSyncChecks; ++b) {
      checks_[b] = new QCheckBox(b == kSyncCheckHardwarePitch ? "Use Hardware Pitching (ARC44...)" : "Active", this);
      checks_[b]->setObjectName(boxNames[b]);
      // All boxes are read back after a click, because the rules may refuse it or change another
      // box along with it.
      QObject::connect(checks_[b], &QCheckBox::clicked, this, [this, b](bool on) {
        rules_.OnCheck(b, on);
        ShowChecks();
      });
    }
    auto group = [this](const char* title) {
      auto* g = new QGroupBox(title, this);
      return std::pair{g, new QGridLayout(g)};
    };
    // list is the number under which the rules keep the device: 0 clock in, 1 clock out, 2 SMPTE
    // in, 3 MTC out, 4 media in. input merely selects which names are offered.
    auto device = [this](const char* name, int list, bool input) {
      auto* box = DeviceList(this, name, input ? rules_.Inputs() : rules_.Outputs(), rules_.Device(list));
      QObject::connect(box, &QComboBox::activated, this, [this, list](int index) { rules_.OnDevice(list, index); });
      return box;
    };
    {
      auto [g, l] = group("MIDI Clock Input");
      l->addWidget(new QLabel("Device :"), 0, 0);
      l->addWidget(device("ClockInDevice", 0, true), 0, 1);
      l->addWidget(new QLabel("BPM :"), 1, 0);
      bpmIn_ = Edit("ClockInBPM");
      // textEdited leaves out setText, so filling the field in Paint is not reported as a tempo
      // entered by the user.
      QObject::connect(bpmIn_, &QLineEdit::textEdited, this, [this](const QString& t) { rules_.OnInputTempo(t.toStdString()); });
      l->addWidget(bpmIn_, 1, 1);
      l->addWidget(checks_[kSyncCheckClockIn], 2, 1);
      grid->addWidget(g, 0, 0);
    }
    {
      auto [g, l] = group("MIDI Clock Output");
      l->addWidget(new QLabel("Device :"), 0, 0);
      l->addWidget(device("ClockOutDevice", 1, false), 0, 1);
      l->addWidget(new QLabel("BPM :"), 1, 0);
      bpmOut_ = Edit("ClockOutBPM");
      QObject::connect(bpmOut_, &QLineEdit::textEdited, this, [this](const QString& t) { rules_.OnOutputTempo(t.toStdString()); });
      l->addWidget(bpmOut_, 1, 1);
      l->addWidget(checks_[kSyncCheckClockOut], 2, 1);
      grid->addWidget(g, 0, 1);
    }
    {
      auto [g, l] = group("SMPTE/MTC Input");
      l->addWidget(new QLabel("Device :"), 0, 0);
      l->addWidget(device("SmpteInDevice", 2, true), 0, 1);
      l->addWidget(checks_[kSyncCheckSmpteIn], 1, 1);
      grid->addWidget(g, 1, 0);
    }
    {
      auto [g, l] = group("MTC Output");
      l->addWidget(new QLabel("Device :"), 0, 0);
      l->addWidget(device("MtcOutDevice", 3, false), 0, 1);
      l->addWidget(checks_[kSyncCheckMtcOut], 1, 1);
      grid->addWidget(g, 1, 1);
    }
    {
      auto [g, l] = group("SMPTE Settings");
      l->addWidget(new QLabel("Type :"), 0, 0);
      const char* labels[4] = {"24 Frames/s", "25 Frames/s", "30 Frames/s drop", "30 Frames/s non-drop"};
      auto* buttons = new QButtonGroup(this);
      for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(labels[i], this);
        r->setObjectName(QString("FrameRate%1").arg(i));
        r->setChecked(rules_.FrameRate() == i);
        // The button id equals the frame rate index of the rules, so idClicked can be passed on
        // directly: "30 Frames/s drop" is 2.
        buttons->addButton(r, i);
        l->addWidget(r, 1 + i, 0, 1, 2);
      }
      QObject::connect(buttons, &QButtonGroup::idClicked, this, [this](int id) { rules_.OnFrameRate(id); });
      l->addWidget(new QLabel("Preroll\nFrames:"), 5, 0);
      preRoll_ = Edit("PreRollFrames");
      QObject::connect(preRoll_, &QLineEdit::textEdited, this, [this](const QString& t) { rules_.OnPreRoll(t.toStdString()); });
      l->addWidget(preRoll_, 5, 1);
      grid->addWidget(g, 2, 0);
    }
    {
      auto [g, l] = group("SMPTE Offset");
      l->addWidget(new QLabel("Millisec.:"), 0, 0);
      offsetMs_ = Edit("OffsetMs");
      // The two offset fields convert into each other when one is left, not at each key, so a half
      // typed value is not converted. smpte_ is created further down; that works because the
      // lambda reads the member when it is called.
      offsetMs_->left = [this] { smpte_->setText(QString::fromStdString(rules_.OnOffsetMsLeft(offsetMs_->text().toStdString()))); };
      l->addWidget(offsetMs_, 0, 1);
      l->addWidget(new QLabel("SMPTE:"), 1, 0);
      smpte_ = Edit("OffsetSmpte");
      smpte_->left = [this] { offsetMs_->setText(QString::fromStdString(rules_.OnSmpteLeft(smpte_->text().toStdString()))); };
      l->addWidget(smpte_, 1, 1);
      l->addWidget(new QLabel("FX :"), 2, 0);
      fx_ = Edit("FX");
      // The field is replaced by the text the rules give back, so it shows the value as they took
      // it.
      fx_->left = [this] { fx_->setText(QString::fromStdString(rules_.OnFxLeft(fx_->text().toStdString()))); };
      l->addWidget(fx_, 2, 1);
      grid->addWidget(g, 2, 1);
    }
    {
      auto [g, l] = group("Chase Lock Sync");
      l->addWidget(checks_[kSyncCheckChase], 0, 0, 1, 2);
      l->addWidget(new QLabel("Sync\nVelocity:"), 1, 0);
      velocity_ = Edit("SyncVelocity");
      // Unlike the other fields this one uses textChanged, which also reports setText. The value
      // written by Paint therefore reaches OnVelocityText once while the dialog opens.
      QObject::connect(velocity_, &QLineEdit::textChanged, this, [this](const QString& t) { rules_.OnVelocityText(t.toStdString()); });
      l->addWidget(velocity_, 1, 1);
      grid->addWidget(g, 3, 0);
    }
    grid->addWidget(checks_[kSyncCheckHardwarePitch], 3, 1);
    // The media input is kept but offered to no one.
    auto* media = device("MediaInDevice", 4, true);
    media->hide();
    checks_[kSyncCheckMediaIn]->hide();
    grid->addWidget(media, 4, 0);
    grid->addWidget(checks_[kSyncCheckMediaIn], 4, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setText("&Help");
    buttons->button(QDialogButtonBox::Help)->setEnabled(false);
    // The dialog closes if the rules accept the entries and otherwise stays open with them. Cancel
    // closes it without a call to the rules.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      if (rules_.OnOK()) accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 5, 0, 1, 2);
    // Comes last because both calls use the check boxes and edits created above.
    ShowChecks();
    Paint();
  }

 private:
  LeaveEdit* Edit(const char* name) {
    auto* e = new LeaveEdit(this);
    e->setObjectName(name);
    return e;
  }
  void ShowChecks() {
    // setChecked does not send clicked, so this cannot loop back into OnCheck.
    for (int b = 0; b < kSyncChecks; ++b) checks_[b]->setChecked(rules_.Checked(b));
  }
  void Paint() {
    // The texts are fetched together before the first one is written, so a signal sent by a
    // setText below cannot mix old and new values.
    const auto f = rules_.Paint();
    offsetMs_->setText(QString::fromStdString(f.offsetMs));
    smpte_->setText(QString::fromStdString(f.smpte));
    bpmIn_->setText(QString::fromStdString(f.bpmIn));
    bpmOut_->setText(QString::fromStdString(f.bpmOut));
    fx_->setText(QString::fromStdString(f.fx));
    preRoll_->setText(QString::fromStdString(f.preRoll));
    velocity_->setText(QString::fromStdString(f.velocity));
  }

  SyncDialogRules rules_;
  QCheckBox* checks_[kSyncChecks] = {};
  LeaveEdit *bpmIn_ = nullptr, *bpmOut_ = nullptr, *preRoll_ = nullptr, *offsetMs_ = nullptr, *smpte_ = nullptr,
            *fx_ = nullptr, *velocity_ = nullptr;
};

}  // namespace

void RunSyncDialogWindow(QWidget* parent, ProjektInfo* projekt) {
  SyncDialog dialog(parent, projekt);
  dialog.exec();
}

void RunMidiSampleDumpWindow(QWidget* parent, ProjektInfo* projekt) {
  // Declared before the dialog and so destroyed after it; the handlers below hold a reference to
  // it.
  SampleDumpRules rules(projekt);
  QDialog dialog(parent);
  dialog.setObjectName("134");
  dialog.setWindowTitle("MIDI Sample Dump");
  auto* grid = new QGridLayout(&dialog);
  auto* in = DeviceList(&dialog, "178", rules.Inputs(), rules.InputDevice());
  auto* out = DeviceList(&dialog, "179", rules.Outputs(), rules.OutputDevice());
  QObject::connect(in, &QComboBox::activated, &dialog, [&rules](int i) { rules.OnInputDevice(i); });
  QObject::connect(out, &QComboBox::activated, &dialog, [&rules](int i) { rules.OnOutputDevice(i); });
  auto* channel = new QLineEdit(QString::number(rules.Channel()), &dialog);
  channel->setObjectName("180");
  auto* key = new QLineEdit(QString::number(rules.Key()), &dialog);
  key->setObjectName("181");
  // Channel and key go to the rules as raw text at each edit; turning them into numbers is left to
  // the rules.
  QObject::connect(channel, &QLineEdit::textEdited, &dialog, [&rules](const QString& t) { rules.OnChannel(t.toStdString()); });
  QObject::connect(key, &QLineEdit::textEdited, &dialog, [&rules](const QString& t) { rules.OnKey(t.toStdString()); });
  auto* packets = new QLabel(&dialog);
  packets->setObjectName("183");
  grid->addWidget(new QLabel("MIDI IN Device"), 0, 0);
  grid->addWidget(in, 0, 1);
  grid->addWidget(new QLabel("MIDI OUT Device"), 1, 0);
  grid->addWidget(out, 1, 1);
  grid->addWidget(new QLabel("Channel"), 2, 0);
  grid->addWidget(channel, 2, 1);
  grid->addWidget(new QLabel("Key"), 3, 0);
  grid->addWidget(key, 3, 1);
  grid->addWidget(new QLabel("Packets"), 4, 0);
  grid->addWidget(packets, 4, 1);
  // No transfer exists: its buttons are there and disabled.
  auto* row = new QHBoxLayout;
  // The first of each pair is the object name, the second the caption.
  for (auto [id, text] : {std::pair{"8", "Receive dump"}, std::pair{"4", "Send dump"}, std::pair{"3", "Abort dump"}}) {
    auto* b = new QPushButton(text, &dialog);
    b->setObjectName(id);
    b->setEnabled(false);
    row->addWidget(b);
  }
  grid->addLayout(row, 5, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  grid->addWidget(buttons, 6, 0, 1, 2);
  // The result is not needed: the rules have received each change already, so it makes no
  // difference how the dialog is closed.
  dialog.exec();
}

namespace {

constexpr int32_t kLeastFrameHeight = 120;

// The main frame at the top edge given, as wide as the screen, down to its
// foot or to the middle of it; gives its lower edge.
int32_t PlaceFrame(int32_t top, bool upperHalf) {
  QWidget* frame = nullptr;
  // There is no break, so with several visible main windows the last one in Qt's list is taken.
  // Without one nothing is placed and the result is 0.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) frame = w;
  if (!frame) return 0;
  const QRect screen = frame->screen()->availableGeometry();
  // Measured from the top of the available area, which leaves out a task bar. A height of 1040
  // gives 520 for the upper half.
  const int32_t bottom = upperHalf ? screen.height() / 2 : screen.height();
  // A peer's edge off the screen, or one leaving no room for the menu and
  // a toolbar, would put the frame out of the user's reach.
  const int32_t least = std::max(kLeastFrameHeight, frame->minimumSizeHint().height());
  // For the upper half the given top is ignored. Otherwise, with bottom 1040 and least 120, a top
  // of 1000 becomes 920. The inner max keeps the upper bound from falling below 0, which
  // std::clamp does not allow.
  top = upperHalf ? 0 : std::clamp(top, 0, std::max(0, bottom - least));
  // A maximized or minimized window has to return to its normal state first, or the geometry would
  // not show.
  frame->showNormal();
  // top counts from the available area, so the screen's own origin is added here. The returned
  // edge stays without it, in the same measure as top.
  frame->setGeometry(screen.left(), screen.top() + top, screen.width(), std::max(1, bottom - top));
  frame->activateWindow();
  return bottom;
}

}  // namespace

static void SetFrameCaption(const std::string& text) {
  // Goes to all main windows, hidden ones included, unlike the search in PlaceFrame.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) w->setWindowTitle(QString::fromStdString(text));
}

void InstallSyncDialogs() {
  control::SetFramePlacer(&PlaceFrame);
  control::SetFrameCaptioner(&SetFrameCaption);
  // The parent is looked up when the hook is called, since the active window is not yet known at
  // installation.
  SetSyncDialogWindow([](ProjektInfo* p) { RunSyncDialogWindow(QApplication::activeWindow(), p); });
  SetMidiSampleDumpWindow([](ProjektInfo* p) { RunMidiSampleDumpWindow(QApplication::activeWindow(), p); });
}
