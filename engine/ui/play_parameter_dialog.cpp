// "Play Parameter" (114): a modeless tool window over PlayParameterRules;
// every control writes its setting at once. Both sliders stand upright with
// their maximum at the top.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <map>

#include "engine/playunit.h"
#include "engine/transport/play_parameters.h"
#include "engine/transport/state.h"
#include "engine/ui/transport_windows.h"
#include "engine/ui/transport_windows_internal.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "platform/audio/audio.h"
#include "shell/services/playback_caps.h"

namespace {

// The control id becomes the object name, so id 9 gives "c9".
QString Name(int id) { return QString("c%1").arg(id); }

class CPlayParameterDlg;
// The one open window, or null. The constructor sets it, done() and the destructor clear it, and
// the free functions at the end reach the window only through it.
CPlayParameterDlg* g_playParams = nullptr;

// A user's action runs a rule through Act, and Mirror then copies the resulting state back into
// the controls. The controls hold no state of their own that counts: what they show comes from
// rules_, and for autoscroll from TheSettings.
class CPlayParameterDlg final : public QDialog {
 public:
  explicit CPlayParameterDlg(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName("PlayParameter");
    setWindowTitle("Play Parameter");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    g_playParams = this;
    auto* grid = new QGridLayout(this);

    // Sample rate.
    auto* rateBox = new QGroupBox("Sample Rate", this);
    auto* rateLayout = new QGridLayout(rateBox);
    rateButtons_ = new QButtonGroup(this);
    // The index i serves as button group id, as the argument of OnRateButton and as the index into
    // kPlayRates, and Mirror looks the button up by it again. The five control ids must therefore
    // follow PP_RATE_48000 without gaps.
    for (int i = 0; i < 5; ++i) {
      auto* b = Add(PP_RATE_48000 + i, new QRadioButton(QString::number(kPlayRates[i]), rateBox));
      rateButtons_->addButton(static_cast<QRadioButton*>(b), i);
      rateLayout->addWidget(b, i, 0);
      // clicked comes only from the user, not from setChecked, so the buttons need no mirroring_
      // guard.
      connect(static_cast<QRadioButton*>(b), &QRadioButton::clicked, this, [this, i] { Act([&] { rules_.OnRateButton(i); }); });
    }
    rateField_ = static_cast<QLineEdit*>(Add(PP_RATE_FIELD, new QLineEdit(rateBox)));
    rateLayout->addWidget(rateField_, 5, 0);
    connect(rateField_, &QLineEdit::editingFinished, this, [this] {
      if (!mirroring_) Act([&] { rules_.OnRateField(rateField_->text().toStdString()); });
    });
    rateSlider_ = static_cast<QSlider*>(Add(PP_RATE_SLIDER, new QSlider(Qt::Vertical, rateBox)));
    rateSlider_->setRange(0, 21000);
    rateLayout->addWidget(rateSlider_, 0, 1, 6, 1);
    // valueChanged is also emitted when Mirror calls setValue. Without the guard, showing a value
    // would run the slider rule and start another Mirror inside the first.
    connect(rateSlider_, &QSlider::valueChanged, this, [this](int v) {
      if (!mirroring_) Act([&] { rules_.OnRateSlider(v); });
    });
    grid->addWidget(rateBox, 0, 0, 2, 1);

    // Autoscroll and scrubbing.
    auto* scrollBox = new QGroupBox("Autoscroll", this);
    auto* scroll = new QVBoxLayout(scrollBox);
    auto* active = static_cast<QCheckBox*>(Add(PP_AUTOSCROLL, new QCheckBox("Active", scrollBox)));
    // Radio buttons exclude each other within one parent, so Soft and Page must stay children of
    // this box. With a common parent they would also switch off Relative and Absolute.
    auto* soft = static_cast<QRadioButton*>(Add(PP_SOFT, new QRadioButton("Soft", scrollBox)));
    auto* page = static_cast<QRadioButton*>(Add(PP_PAGE, new QRadioButton("Page", scrollBox)));
    for (QWidget* w : {static_cast<QWidget*>(active), static_cast<QWidget*>(soft), static_cast<QWidget*>(page)})
      scroll->addWidget(w);
    connect(active, &QCheckBox::clicked, this, [this](bool on) { Act([&] { rules_.OnAutoscroll(on); }); });
    connect(soft, &QRadioButton::clicked, this, [this] { Act([&] { rules_.OnAutoscrollPage(false); }); });
    connect(page, &QRadioButton::clicked, this, [this] { Act([&] { rules_.OnAutoscrollPage(true); }); });
    grid->addWidget(scrollBox, 0, 1);
    auto* scrubBox = new QGroupBox("Scrubbing", this);
    auto* scrub = new QVBoxLayout(scrubBox);
    auto* relative = static_cast<QRadioButton*>(Add(PP_RELATIVE, new QRadioButton("Relative", scrubBox)));
    auto* absolute = static_cast<QRadioButton*>(Add(PP_ABSOLUTE, new QRadioButton("Absolute", scrubBox)));
    scrub->addWidget(relative);
    scrub->addWidget(absolute);
    connect(relative, &QRadioButton::clicked, this, [this] { Act([&] { rules_.OnScrubbing(0); }); });
    connect(absolute, &QRadioButton::clicked, this, [this] { Act([&] { rules_.OnScrubbing(1); }); });
    grid->addWidget(scrubBox, 1, 1);

    // Device.
    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(new QLabel("Device:", this));
    device_ = static_cast<QComboBox*>(Add(PP_DEVICE, new QComboBox(this)));
    const uint32_t devices = waveOutGetNumDevs();
    // Items are added in device order from 0, so a combo index is also the device number that
    // OnDevice receives. The list is read once, when the window is built.
    for (uint32_t d = 0; d < devices; ++d) {
      WAVEOUTCAPS caps;
      waveOutGetDevCapsA(static_cast<int32_t>(d), &caps);
      device_->addItem(QString::fromStdString(caps.szPname));
    }
    deviceRow->addWidget(device_);
    // activated reports only the user's choice, so setCurrentIndex in Mirror does not come back
    // here.
    connect(device_, &QComboBox::activated, this, [this](int i) { Act([&] { rules_.OnDevice(i); }); });
    grid->addLayout(deviceRow, 2, 0, 1, 2);

    // Varipitch.
    auto* variBox = new QGroupBox("Varipitch", this);
    auto* vari = new QGridLayout(variBox);
    auto* variOn = static_cast<QCheckBox*>(Add(PP_VARIPITCH, new QCheckBox("Active", variBox)));
    vari->addWidget(variOn, 0, 0);
    connect(variOn, &QCheckBox::clicked, this, [this](bool on) { Act([&] { rules_.OnVaripitchActive(on); }); });
    variSlider_ = static_cast<QSlider*>(Add(PP_VARI_SLIDER, new QSlider(Qt::Vertical, variBox)));
    variSlider_->setRange(0, 1000);
    vari->addWidget(variSlider_, 0, 2, 6, 1);
    connect(variSlider_, &QSlider::valueChanged, this, [this](int v) {
      if (!mirroring_) Act([&] { rules_.OnVaripitchSlider(v); });
    });
    const std::pair<int, const char*> fields[] = {{PP_PITCH, "Pitch "}, {PP_HALFTONES, "Halftones"},
                                                  {PP_INTRATE, "Int. Rate "}, {PP_BPM_ORIG, "BPM Orig"},
                                                  {PP_BPM_OUT, "BPM Out"}};
    // Row 0 holds the check box, so the five fields take rows 1 to 5 beside the slider, which
    // spans all six.
    int row = 1;
    for (const auto& [id, label] : fields) {
      vari->addWidget(new QLabel(label, variBox), row, 0);
      auto* e = static_cast<QLineEdit*>(Add(id, new QLineEdit(variBox)));
      vari->addWidget(e, row++, 1);
      connect(e, &QLineEdit::editingFinished, this, [this, id = id, e] {
        // Mirror disables these fields when varipitch is off. A field that loses the focus that
        // way can emit editingFinished, which must not count as input.
        if (mirroring_) return;
        const std::string t = e->text().toStdString();
        Act([&] {
          switch (id) {
            case PP_PITCH: rules_.OnPitchField(t); break;
            case PP_HALFTONES: rules_.OnHalftonesField(t); break;
            case PP_INTRATE: rules_.OnIntRateField(t); break;
            case PP_BPM_ORIG: rules_.OnBpmOrigField(t); break;
            // PP_BPM_OUT lands here, and so would the id of a field newly added to the table
            // without a case of its own.
            default: rules_.OnBpmOutField(t); break;
          }
        });
      });
    }
    grid->addWidget(variBox, 3, 0, 1, 2);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    const std::pair<int, const char*> pushes[] = {
        {PP_PLAY, "Play"}, {PP_PLAY_LOOP, "Play Loop"}, {PP_STOP, "Stop"}, {PP_CAPS, "?"}, {9, "Help..."}};
    for (const auto& [id, text] : pushes) {
      auto* b = static_cast<QPushButton*>(Add(id, new QPushButton(text, this)));
      // Push buttons in a QDialog are auto-default, so Enter in one of the edit fields would
      // otherwise also press a button such as Play.
      b->setAutoDefault(false);
      buttons->addWidget(b);
      connect(b, &QPushButton::clicked, this, [this, id = id] {
        switch (id) {
          case PP_PLAY: Act([&] { rules_.OnPlay(); }); break;
          case PP_PLAY_LOOP: Act([&] { rules_.OnPlayLoop(); }); break;
          case PP_STOP: Act([&] { rules_.OnStop(); }); break;
          // Opens its window without touching rules_, so there is nothing to mirror afterwards.
          case PP_CAPS: ShowPlaybackCaps(); break;
          default: break;
        }
      });
    }
    // 9 is the id given in the table above. The lookup has to follow that loop, since operator[]
    // on an id not yet added would insert a null pointer.
    widgets_[9]->setEnabled(false);  // no help file
    grid->addLayout(buttons, 4, 0, 1, 2);
    // Comes last because Mirror uses the controls of all the groups above and expects each to
    // exist.
    Mirror();
  }
  // Keeps the position for the next opening; pos() and move() both count the window frame, so the
  // place does not drift. The comparison matters because deletion is deferred: after done() a new
  // window may already be registered in g_playParams, and it must stay there.
  ~CPlayParameterDlg() override {
    TheTransportState.playParamsPlaced = true;
    TheTransportState.playParamsLeft = pos().x();
    TheTransportState.playParamsTop = pos().y();
    if (g_playParams == this) g_playParams = nullptr;
  }
  PlayParameterRules& Rules() { return rules_; }
  // Escape ends the window as its close does.
  void done(int r) override {
    QDialog::done(r);
    // Cleared at once, while the object itself lives until the event loop deletes it. An opening
    // in between thus builds a new window instead of finding this hidden one.
    if (g_playParams == this) g_playParams = nullptr;
    deleteLater();
  }

  // The rules' values into the controls.
  void Mirror() {
    // Slider signals arrive synchronously inside setValue, so the flag has to cover the whole copy
    // and is dropped only at the end.
    mirroring_ = true;
    if (rules_.rateButton() >= 0) {
      rateButtons_->button(rules_.rateButton())->setChecked(true);
    } else {
      // A negative rateButton() means that no button is to be checked. An exclusive group refuses
      // to uncheck its checked button, so exclusivity is lifted for the loop and then restored.
      rateButtons_->setExclusive(false);
      for (QAbstractButton* b : rateButtons_->buttons()) b->setChecked(false);
      rateButtons_->setExclusive(true);
    }
    // A rate being typed is left alone, as Mirror can also be called from outside through
    // ShowPlayRateInWindow.
    if (!rateField_->hasFocus()) rateField_->setText(QString::fromStdString(rules_.Field(PP_RATE_FIELD)));
    rateSlider_->setValue(rules_.rateSlider());
    variSlider_->setValue(rules_.variSlider());
    // The five fields are rewritten together, since a rule run for one of them may change what the
    // others show. They accept input only while varipitch is on.
    for (int id : {PP_PITCH, PP_HALFTONES, PP_INTRATE, PP_BPM_ORIG, PP_BPM_OUT}) {
      auto* e = static_cast<QLineEdit*>(widgets_[id]);
      e->setText(QString::fromStdString(rules_.Field(id)));
      e->setEnabled(rules_.varipitchOn());
    }
    variSlider_->setEnabled(rules_.varipitchOn());
    static_cast<QCheckBox*>(widgets_[PP_VARIPITCH])->setChecked(rules_.varipitchOn());
    static_cast<QCheckBox*>(widgets_[PP_AUTOSCROLL])->setChecked(TheSettings.Flags & FLAGS_AUTOSCROLL);
    static_cast<QRadioButton*>(widgets_[(TheSettings.Flags & FLAGS_AUTOSCROLL_PAGE) ? PP_PAGE : PP_SOFT])
        ->setChecked(true);
    static_cast<QRadioButton*>(widgets_[rules_.scrubMode() == 0 ? PP_RELATIVE : PP_ABSOLUTE])->setChecked(true);
    // A device number past the end of the list shows an empty selection: with two entries, device
    // 1 is selected while device 2 gives -1. The stored number itself is not changed.
    device_->setCurrentIndex(rules_.device() < device_->count() ? rules_.device() : -1);
    mirroring_ = false;
  }

 private:
  // Registers the control under its id for the lookups in Mirror. It returns a plain QWidget
  // pointer, so callers cast back to the type they have just created; the Qt parent owns the
  // control, not the map.
  QWidget* Add(int id, QWidget* w) {
    w->setObjectName(Name(id));
    widgets_[id] = w;
    return w;
  }
  // Runs the rule and then refreshes every control, because one setting can alter several. f is
  // finished before Act returns, which is why the callers' inner lambdas may capture locals by
  // reference.
  template <typename F>
  void Act(F&& f) {
    f();
    Mirror();
  }

  PlayParameterRules rules_;
  std::map<int, QWidget*> widgets_;
  QButtonGroup* rateButtons_ = nullptr;
  QLineEdit* rateField_ = nullptr;
  QSlider* rateSlider_ = nullptr;
  QSlider* variSlider_ = nullptr;
  QComboBox* device_ = nullptr;
  // True while Mirror writes to the controls; the slider and edit field handlers ignore signals
  // during that time.
  bool mirroring_ = false;
};

}  // namespace

// Does nothing when a window is already open, so there is never a second one writing g_playParams.
void OpenPlayParameterWindow() {
  if (g_playParams) return;
  auto* w = new CPlayParameterDlg(FrameWindow());
  // The size must be settled before the placing below, which subtracts width and height.
  w->adjustSize();
  if (TheTransportState.playParamsPlaced) {
    w->move(TheTransportState.playParamsLeft, TheTransportState.playParamsTop);
  } else if (QScreen* s = QApplication::primaryScreen()) {
    const QRect avail = s->availableGeometry();
    // First opening without a stored place: near the bottom right, 30 pixels from the edges. An
    // available area of 1920 x 1040 and a window of 300 x 500 give (1590, 510).
    w->move(avail.width() - w->width() - 30, avail.height() - w->height() - 30);
  }
  // Has to be set before show() to take effect; the window then appears without taking the
  // keyboard focus from the active one.
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->show();
}

QWidget* PlayParameterWindow() { return g_playParams; }
// The pointer reaches into the window and is valid only as long as that exists. Changes made
// through it show up only after the next Mirror.
PlayParameterRules* PlayParameterWindowRules() { return g_playParams ? &g_playParams->Rules() : nullptr; }

// Lets code outside the window announce a project's play rate. The rules take it over first and
// Mirror then displays it; without a window or a project nothing happens.
void ShowPlayRateInWindow(ProjektInfo* p) {
  if (!g_playParams || !p) return;
  g_playParams->Rules().ShowPlayRate(p);
  g_playParams->Mirror();
}
