/*
 * Builds the recording windows and ties them to the engine code that decides what they do. In the
 * parameter dialog a click calls the rules object, then the control states held there are copied
 * back into the widgets; a timer repeats that copy without a click. The level meters go another
 * way: rectangles are drawn into a picture in memory, which the widget then paints. The windows
 * for several sources are opened through hooks and mark themselves as open around their modal
 * loop, so the hooks have to be installed before the engine asks for a window.
 */
#include "engine/ui/record_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

#include "engine/level_meter.h"
#include "engine/record/multitrack.h"
#include "engine/record/record_dialog.h"
#include "engine/record/record_frontend.h"
#include "engine/record/record_ui_state.h"
#include "engine/ui/record_caps_dialog.h"
#include "engine/ui/transport_windows.h"
#include "engine/ui/video_dialogs.h"
#include "engine/video/state.h"
#include "model/base/settings.h"

namespace {

QString Name(int id) { return QString("c%1").arg(id); }

// A COLORREF keeps red in its lowest byte, the reverse of the usual RGB order: 0x000080FF becomes
// red 255, green 128, blue 0.
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The two meters, painted into one picture: the frames of 442 and 443 stand
// at x 20 and 50 of it.
class MeterCanvas final : public QWidget, public MeterFill {
 public:
  static constexpr int kWidth = 60;
  static constexpr int kHeight = 240;
  explicit MeterCanvas(QWidget* parent) : QWidget(parent), image_(kWidth, kHeight, QImage::Format_RGB32) {
    setObjectName("RecordMeters");
    setFixedSize(kWidth, kHeight);
    // A new QImage has undefined pixels, and Fill touches no more than the rectangle it is given,
    // so the ground must be painted first.
    image_.fill(Qt::black);
    // The layout is done here so that it stands before the dialog resets the meters through this
    // canvas.
    MeterFrame left{20, 0, kHeight}, right{50, 0, kHeight};
    LayoutRecordMeters(&left, &right);
  }
  // Draws into the picture and not onto the widget, because Qt allows painting a widget only from
  // its paint event. update() just requests that event, so many fills in a row can end in one
  // repaint. The right and bottom edges are exclusive: l 20 and r 30 fill 10 columns, 20 to 29.
  void Fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colorref) override {
    QPainter p(&image_);
    p.fillRect(QRect(l, t, r - l, b - t), FromColorref(colorref));
    update();
  }
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }

 private:
  QImage image_;
};

// The widgets hold no decisions of their own: handlers pass the user's action to rules_, and
// Mirror writes the resulting states back. widgets_ links the two sides by control id, so a
// control that Mirror should keep up to date has to be registered through Add.
class CRecordParameterDlg final : public QDialog {
 public:
  CRecordParameterDlg(QWidget* parent, ProjektInfo* projekt) : QDialog(parent), rules_(projekt) {
    setObjectName("RecordParameterDialog");
    setWindowTitle("Record Parameter");
    Build();
    // Build has to come first, since Mirror looks the controls up in widgets_, and the hook is set
    // before InitDialog so that changes reported from there already reach the widgets. The dialog
    // itself travels as the untyped argument because the lambda captures nothing.
    rules_.SetChangedHook([](void* self) { static_cast<CRecordParameterDlg*>(self)->Mirror(); }, this);
    rules_.InitDialog();
    meters_ = new MeterCanvas(this);
    meterBox_->addWidget(meters_);
    // The rules get the canvas before the reset, which draws the empty meters through the same
    // object.
    rules_.SetMeterFill(meters_);
    ResetRecordMeters(1, 1024, *meters_);
    Mirror();
    // Twice a second the rules may act on their own, and the states are copied whether or not they
    // report a change. This keeps values such as the record time moving.
    timer_.setInterval(500);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      rules_.OnTimer();
      Mirror();
    });
    timer_.start();
  }
  // Takes the canvas away from the rules while both still exist; the canvas is a child widget and
  // goes later, with the QDialog base.
  ~CRecordParameterDlg() override { rules_.SetMeterFill(nullptr); }

  void Place() {
    // The size must be settled first, as the default position is computed from it.
    adjustSize();
    if (TheRecordUiState.dialogPlaced) {
      move(TheRecordUiState.dialogLeft, TheRecordUiState.dialogTop);
      return;
    }
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect r = s->availableGeometry();
      // Lower right corner with a margin of 30 pixels: a 600 x 400 dialog in an available area of
      // 1920 x 1040 goes to 1290, 610.
      move(r.width() - width() - 30, r.height() - height() - 30);
    }
  }

  // The rules get the window position while the dialog is still shown, and closing comes after
  // that.
  void accept() override {
    rules_.OnOK(x(), y());
    QDialog::accept();
  }
  // Escape and the window's close button arrive here as well as Cancel, so the rules hear of all
  // three.
  void reject() override {
    rules_.OnCancel();
    QDialog::reject();
  }

 private:
  // Returns the widget with its own type, so that creating, naming and registering fit into one
  // expression. Ids must be unique, because a second widget with the same id would replace the
  // first in the map.
  template <typename W>
  W* Add(int id, W* w) {
    w->setObjectName(Name(id));
    widgets_[id] = w;
    return w;
  }
  QRadioButton* Radio(int id, const char* text, QLayout* into) {
    auto* r = Add(id, new QRadioButton(text, this));
    // The Mode box holds three independent choices: mode, storage and sample format. Qt would
    // treat its seven radio buttons as one group and allow a single mark among them. With this
    // off, the marks come from Mirror, which also restores a button that a second click has
    // cleared.
    r->setAutoExclusive(false);
    into->addWidget(r);
    return r;
  }
  QCheckBox* Check(int id, const char* text, QLayout* into) {
    auto* c = Add(id, new QCheckBox(text, this));
    into->addWidget(c);
    // clicked is sent for the user's action and not for setChecked, so Mirror can set the box
    // without calling the rules again.
    QObject::connect(c, &QCheckBox::clicked, this, [this, id](bool on) { Act([&] { rules_.OnCheck(id, on); }); });
    return c;
  }
  QPushButton* Button(int id, const char* text, QLayout* into) {
    auto* b = Add(id, new QPushButton(text, this));
    // Keeps Enter from pressing one of these buttons, for instance Record, while the offset is
    // being typed.
    b->setAutoDefault(false);
    // Without a layout the caller has to place the button itself.
    if (into) into->addWidget(b);
    return b;
  }
  // Runs one user action and then refreshes the controls, since an action on one of them may
  // change the state of others.
  template <typename F>
  void Act(F&& f) {
    f();
    Mirror();
  }

  void Build() {
    auto* grid = new QGridLayout(this);
    // Input.
    auto* devices = Add(RD_DEVICES, new QComboBox(this));
    grid->addWidget(new QLabel("Input:", this), 0, 0);
    grid->addWidget(devices, 0, 1, 1, 2);
    // activated reports a choice by the user, so the setCurrentIndex in Mirror does not come back
    // as a device change.
    QObject::connect(devices, QOverload<int>::of(&QComboBox::activated), this,
                     [this](int i) { Act([&] { rules_.OnDevice(i); }); });
    Button(RD_CAPABILITIES, "?", nullptr);
    grid->addWidget(widgets_[RD_CAPABILITIES], 0, 3);
    // Rate.
    auto* rateBox = new QGroupBox("Sample Rate", this);
    auto* rates = new QVBoxLayout(rateBox);
    static const char* kRateText[6] = {"48 kHz", "44.1 kHz", "32 kHz", "22 kHz", "16 kHz", "11 kHz"};
    // The index serves as the caption, the offset from the first id and the argument of OnRate, so
    // the three orders must agree: 2 is "32 kHz", id RD_RATE_FIRST + 2 and OnRate(2).
    for (int i = 0; i < 6; i++) {
      auto* r = Radio(RD_RATE_FIRST + i, kRateText[i], rates);
      QObject::connect(r, &QRadioButton::clicked, this, [this, i] { Act([&] { rules_.OnRate(i); }); });
    }
    grid->addWidget(rateBox, 1, 0);
    // Mode, storage, format.
    auto* modeBox = new QGroupBox("Mode", this);
    auto* modes = new QVBoxLayout(modeBox);
    const std::pair<int, const char*> kModes[3] = {
        {RD_MONO, "Mo&no"}, {RD_STEREO_LR, "Stereo (&L && R)"}, {RD_STEREO_IN1, "Stereo (in &1)"}};
    // The position in kModes is the mode number given to the rules: 0 mono, 1 stereo L and R, 2
    // stereo in 1.
    for (int m = 0; m < 3; m++) {
      auto* r = Radio(kModes[m].first, kModes[m].second, modes);
      QObject::connect(r, &QRadioButton::clicked, this, [this, m] { Act([&] { rules_.OnMode(m); }); });
    }
    auto* hd = Radio(RD_HD, "&HD", modes);
    auto* ram = Radio(RD_RAM, "R&AM", modes);
    QObject::connect(hd, &QRadioButton::clicked, this, [this] { Act([&] { rules_.OnStorage(0); }); });
    QObject::connect(ram, &QRadioButton::clicked, this, [this] { Act([&] { rules_.OnStorage(1); }); });
    auto* b16 = Radio(RD_16BIT, "16 Bit", modes);
    auto* bfloat = Radio(RD_FLOAT, "Float", modes);
    QObject::connect(b16, &QRadioButton::clicked, this, [this] { Act([&] { rules_.OnFormat(false); }); });
    QObject::connect(bfloat, &QRadioButton::clicked, this, [this] { Act([&] { rules_.OnFormat(true); }); });
    grid->addWidget(modeBox, 1, 1);
    // Options.
    auto* optionBox = new QGroupBox("Options", this);
    auto* options = new QVBoxLayout(optionBox);
    Check(RD_WAVEFORMAT, "&Wave Format", options);
    Check(RD_RESAMPLE, "Resamp. ", options);
    Check(RD_PLAYWHILE, "&Playback while Recording", options);
    Check(RD_PRELOAD, "Preload", options);
    Check(RD_CREATEVIP, "Create &VIP Object", options);
    Add(RD_GRAPHIC, new QCheckBox("&Graphic File while Recording", this));
    options->addWidget(widgets_[RD_GRAPHIC]);
    grid->addWidget(optionBox, 1, 2);
    // Meters.
    meterBox_ = new QVBoxLayout;
    // Still empty at this point; the constructor adds the canvas once the rules are initialised.
    grid->addLayout(meterBox_, 1, 3);
    // Files.
    auto* files = new QGridLayout;
    files->addWidget(new QLabel("Record:", this), 0, 0);
    files->addWidget(Add(RD_RECORDPATH, new QLineEdit(this)), 0, 1);
    auto* recNew = Button(RD_RECORDNEW, "New..", nullptr);
    files->addWidget(recNew, 0, 2);
    files->addWidget(new QLabel("VIP:", this), 1, 0);
    files->addWidget(Add(RD_VIPPATH, new QLineEdit(this)), 1, 1);
    auto* vipNew = Button(RD_VIPNEW, "New...", nullptr);
    files->addWidget(vipNew, 1, 2);
    files->addWidget(new QLabel("Record Offset", this), 2, 0);
    auto* offset = Add(RD_OFFSET, new QLineEdit(this));
    files->addWidget(offset, 2, 1);
    files->addWidget(new QLabel("Disk Space", this), 3, 0);
    files->addWidget(Add(RD_DISKTIME, new QLabel(this)), 3, 1);
    files->addWidget(Add(RD_RATEFIELD, new QLabel(this)), 3, 2);
    files->addWidget(new QLabel("Record Time:", this), 4, 0);
    files->addWidget(Add(RD_RECORDTIME, new QLabel(this)), 4, 1);
    grid->addLayout(files, 2, 0, 1, 4);
    // The paths cannot be typed. They are chosen through the New buttons and arrive here as text
    // from the rules.
    static_cast<QLineEdit*>(widgets_[RD_RECORDPATH])->setReadOnly(true);
    static_cast<QLineEdit*>(widgets_[RD_VIPPATH])->setReadOnly(true);
    // textEdited skips changes made by setText, so text written by Mirror is not taken for input.
    QObject::connect(offset, &QLineEdit::textEdited, this,
                     [this](const QString& t) { rules_.OnOffsetText(t.toStdString()); });
    // Buttons.
    auto* buttons = new QHBoxLayout;
    auto* record = Button(RD_RECORD, "&Record", buttons);
    auto* stop = Button(RD_STOP, "&Stop", buttons);
    auto* monitor = Button(RD_MONITOR, "&Monitor", buttons);
    // Qt flips the mark on a click by itself; the Mirror that follows sets it to what the rules
    // hold, for example when monitoring could not start.
    monitor->setCheckable(true);
    auto* mark = Button(RD_MARKCURSOR, "Mark Cursor 1", buttons);
    auto* reset = Button(RD_RESETPEAKS, "Reset Pk.", buttons);
    auto* media = Button(RD_MEDIA, "Media...", buttons);
    auto* osci = Button(RD_OSCI, "Osci/Corel", buttons);
    // OK and Cancel are not registered in widgets_, so Mirror leaves them alone and they stay
    // enabled.
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OK");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Cancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 4);
    QObject::connect(record, &QPushButton::clicked, this, [this] { Act([&] { rules_.OnRecord(); }); });
    QObject::connect(stop, &QPushButton::clicked, this, [this] { Act([&] { rules_.OnStopButton(); }); });
    QObject::connect(monitor, &QPushButton::clicked, this, [this] { Act([&] { rules_.OnMonitor(true); }); });
    QObject::connect(mark, &QPushButton::clicked, this, [this] { Act([&] { rules_.OnMarkCursor(); }); });
    QObject::connect(reset, &QPushButton::clicked, this, [this] { Act([&] { rules_.OnResetPeaks(); }); });
    QObject::connect(recNew, &QPushButton::clicked, this, [this] { Act([&] { rules_.OnNewRecordFile(); }); });
    QObject::connect(vipNew, &QPushButton::clicked, this, [this] { Act([&] { rules_.OnNewVipFile(); }); });
    QObject::connect(media, &QPushButton::clicked, this, [this] {
      // A recording made before its project exists plays the stand-alone
      // link, which the recording hands to the project it makes.
      Act([&] {
        // Recording and input monitor are both ended before the nested window opens. Afterwards
        // the monitor is started again whatever the window returned, while the recording is not
        // resumed.
        rules_.StopRecording();
        rules_.StopInputMonitor();
        // The window edits a copy, which is stored back when it returns true; otherwise the old
        // link stays.
        std::string path = TheVideoState.standalone.path;
        if (RunAviMidiLinkWindow(this, nullptr, rules_.m_Rate, path)) TheVideoState.standalone.path = path;
        rules_.StartInputMonitor();
      });
    });
    QObject::connect(osci, &QPushButton::clicked, this, [this] {
      // During a recording the click does nothing. Otherwise the dialog's own monitor pauses as
      // long as the oscillograph window is open.
      if (IsRecordingNow()) return;
      Act([&] {
        rules_.StopInputMonitor();
        RunOscillographMonitor(this);
        rules_.StartInputMonitor();
      });
    });
    // The device is read at the click, so the capabilities belong to the current setting and not
    // to the one at opening.
    QObject::connect(static_cast<QPushButton*>(widgets_[RD_CAPABILITIES]), &QPushButton::clicked, this,
                     [this] { RunRecordCapabilitiesDialog(this, TheSettings.RecordDevice); });
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  }

  static bool IsRecordingNow();

  // Every control shows what the rules say.
  void Mirror() {
    // Ids known to the rules but without a widget here are passed over.
    for (const auto& [id, c] : rules_.Controls()) {
      auto it = widgets_.find(id);
      if (it == widgets_.end()) continue;
      QWidget* w = it->second;
      w->setEnabled(c.enabled);
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // Plain push buttons have no mark, so for them the enabled state is all that is taken
        // over.
        if (b->isCheckable()) b->setChecked(c.checked);
        // The other buttons keep the captions from Build, and an empty text leaves this one as it
        // is.
        if (id == RD_MARKCURSOR && !c.text.empty()) b->setText(QString::fromStdString(c.text));
      } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Writing the same text again would move the cursor to the end, which would disturb typing
        // at each tick of the timer.
        if (e->text().toStdString() != c.text) e->setText(QString::fromStdString(c.text));
      } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(QString::fromStdString(c.text));
      } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        // The device names come as one string with a line break between them: "A\nB" gives two
        // entries.
        const QStringList names = QString::fromStdString(c.text).split('\n', Qt::SkipEmptyParts);
        // Refilled when the number of names differs, so the timer does not rebuild the list on
        // each tick.
        if (box->count() != names.size()) {
          box->clear();
          box->addItems(names);
        }
        // A stored device beyond the end of the list shows no selection: with two entries, device
        // 2 gives -1.
        box->setCurrentIndex(TheSettings.RecordDevice < box->count() ? TheSettings.RecordDevice : -1);
      }
    }
  }

  // Declared before timer_ and therefore destroyed after it, so no tick can reach rules that are
  // gone.
  RecordParameterRules rules_;
  std::map<int, QWidget*> widgets_;
  MeterCanvas* meters_ = nullptr;
  QVBoxLayout* meterBox_ = nullptr;
  QTimer timer_;
};

}  // namespace

#include "engine/record/recordunit.h"

namespace {
bool CRecordParameterDlg::IsRecordingNow() { return IsRecording != 0; }

// Dialog 257: Stop (as OK) and the record time; OK and Cancel both end the
// recording of its VIP.
class CMultiRecordDlg final : public QDialog {
 public:
  CMultiRecordDlg(QWidget* parent, ProjektInfo* vip) : QDialog(parent), vip_(vip) {
    setObjectName("MultiRecordDialog");
    setWindowTitle("Record from multiple Sources");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Record Time:", this));
    time_ = new QLabel(this);
    time_->setObjectName(Name(RD_RECORDTIME));
    row->addWidget(time_);
    layout->addLayout(row);
    auto* stop = new QPushButton("Stop", this);
    stop->setObjectName("Stop");
    stop->setDefault(true);
    layout->addWidget(stop);
    QObject::connect(stop, &QPushButton::clicked, this, &QDialog::accept);
  }
  void SetTime(const char* text) { time_->setText(text); }
  // accept, reject and closing the window all pass through here, which makes it the one place to
  // end the recording. The flag is set before the stop call: should that call press Stop through
  // the hook, done is entered again and must not stop a second time.
  void done(int r) override {
    if (!ending_) {
      ending_ = true;
      StopMultiTrackRecording(vip_);
    }
    QDialog::done(r);
  }

 private:
  ProjektInfo* vip_;
  QLabel* time_;
  bool ending_ = false;
};

// Points to the dialog on the stack of RunMultiRecordDialog while its modal loop runs and is null
// otherwise. The hooks test it before use.
CMultiRecordDlg* g_multiDialog = nullptr;

void RunMultiRecordDialog(ProjektInfo* vip) {
  CMultiRecordDlg dialog(QApplication::activeWindow(), vip);
  // Pointer and flag must be set before exec, which does not return until the dialog is closed,
  // and cleared before the dialog object goes out of scope.
  g_multiDialog = &dialog;
  TheRecordUiState.multiDialogOpen = 1;
  dialog.exec();
  TheRecordUiState.multiDialogOpen = 0;
  g_multiDialog = nullptr;
}

void RunMultiMonitorDialog(ProjektInfo* vip) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName("MultiMonitorDialog");
  dialog.setWindowTitle("Monitor from multiple Sources");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(
      "The LED peakmeters in the VIP tracks display the level of the audio inputs.\nActivate the \"R\" buttons "
      "before and set the record devices with right mouse clicks!",
      &dialog));
  auto* stop = new QPushButton("Stop", &dialog);
  stop->setObjectName("Stop");
  layout->addWidget(stop);
  QObject::connect(stop, &QPushButton::clicked, &dialog, &QDialog::accept);
  // The flag is up exactly as long as the modal loop runs and is down again before the monitoring
  // is stopped.
  TheRecordUiState.multiMonitorOpen = 1;
  dialog.exec();
  TheRecordUiState.multiMonitorOpen = 0;
  // Closing it in any way ends the monitoring.
  StopMultiMonitor(vip);
}

}  // namespace

void RunRecordParameterWindow(QWidget* parent, ProjektInfo* projekt) {
  CRecordParameterDlg dialog(parent, projekt);
  dialog.Place();
  dialog.exec();
  // Runs after the modal loop, but the dialog object still exists; its destructor follows at the
  // end of the function.
  RecordDialogClosed();
}

void InstallRecordDialogs() {
  InstallRecording();
  SetRecordDialogHook([](ProjektInfo* p) { RunRecordParameterWindow(QApplication::activeWindow(), p); });
  MultiRecordDialogHooks hooks;
  hooks.runRecord = RunMultiRecordDialog;
  // Accepting the dialog leads through done, so this also stops the recording. Without an open
  // dialog this hook and the next one do nothing.
  hooks.pressStop = [] {
    if (g_multiDialog) g_multiDialog->accept();
  };
  hooks.showRecordTime = [](const char* text) {
    if (g_multiDialog) g_multiDialog->SetTime(text);
  };
  hooks.runMonitor = RunMultiMonitorDialog;
  SetMultiRecordDialogHooks(hooks);
}
