/*
 * Shows a mixer console as a Qt tool window and hands mouse, button, scroll and key input back to
 * it. The constructor lays out the large or the small template and fills maps from control id to
 * widget, in which the console's change notices find their targets. A notice carries at most an
 * id; the widget then reads the new state from the console or its control record. Meters are
 * filled into one canvas that paintEvent copies to the screen. A handler may take the console
 * away, so Retire cuts the links to it at once and leaves the deletion to the event loop.
 */
#include "mixer/ui/mixer_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <cmath>

#include "mixer/strips.h"
#include "model/project/projekt.h"
#include "shell/services/projekt_keys.h"
#include "shell/services/shortcuts.h"

// Q_INIT_RESOURCE declares a function of its own and so cannot stand inside a namespace, which is
// why this sits before the unnamed one.
static void InitMixerPictures() { Q_INIT_RESOURCE(mixer_pictures); }

namespace {

// Set at the end of the constructor. The destructor and Retire clear it only while it still points
// at their own window, so an old window that goes late cannot wipe out its successor.
CMixerDlg* g_window = nullptr;

// Each picture is loaded on first use and kept. References stay valid while others are added,
// because a std::map does not move its nodes. A picture that fails to load is kept as a null image
// and draws nothing.
const QImage& Picture(int id) {
  static std::map<int, QImage> pictures;
  auto it = pictures.find(id);
  if (it == pictures.end()) {
    InitMixerPictures();
    it = pictures.emplace(id, QImage(QString(":/bitmaps/%1.png").arg(id))).first;
  }
  return it->second;
}

// Red is in the lowest byte and blue in the third, the reverse of Qt's own packed order:
// 0x000000FF gives pure red, 0x00FF0000 pure blue.
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Keys the console hands to the project as if typed in its window: the
// space bar plays and stops, minus and grave accent scrub.
uint16_t ProjektKeyOf(const QKeyEvent* e) {
  // The results are Windows virtual key codes, not Qt's. 0 means the key is not one for the
  // project, and both key handlers test for it.
  switch (e->key()) {
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_QuoteLeft: return 0xC0;
    default: return 0;
  }
}

// Bit 0x1 is set in every result; Shift adds 0x4 and Control 0x8, so both together give 0xD.
uint8_t KeyFlagsOf(const QKeyEvent* e) {
  uint8_t flags = 0x1;
  if (e->modifiers() & Qt::ShiftModifier) flags |= 0x4;
  if (e->modifiers() & Qt::ControlModifier) flags |= 0x8;
  return flags;
}

// The F buttons switch a chain of LV2 plug-ins; a right click opens it.
constexpr const char* kPlugInsTip = "LV2 PlugIns (right click: open the chain)";
// Left edges in dialog units, one per strip. The strips stand in pairs that repeat every 80 units,
// with a gap inside the pair: knobs at 5 and 50, then 85 and 130. The labels and switches of the
// pair go into that gap, so these numbers and the offsets in the build methods must change
// together.
constexpr int kKnobX[8] = {5, 50, 85, 130, 165, 210, 245, 290};
constexpr int kFaderX[8] = {10, 55, 90, 135, 170, 215, 250, 295};
constexpr int kBankX[8] = {5, 40, 85, 120, 165, 200, 245, 280};

}  // namespace

CMixerDlg* MixerWindow() { return g_window; }

// --- faders and knobs

CMixerControl::CMixerControl(QWidget* parent, MixerControl* control) : QWidget(parent), control_(control) {
  // Qt is told not to clear the background, which holds because Render fills the whole buffer and
  // paintEvent copies all of it.
  setObjectName(QString::number(control->m_Id));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Redraws the whole control from its record into buffer_. Once detached it returns early, so a
// late paint event shows the last picture instead of reading a record that is gone.
void CMixerControl::Render() {
  if (!control_) return;
  if (buffer_.size() != size()) buffer_ = QImage(size(), QImage::Format_RGB32);
  buffer_.fill(QColor(212, 208, 200));
  QPainter dc(&buffer_);
  const MixerControl& c = *control_;
  if (c.fader) {
    dc.drawImage(0, 0, Picture(kFaderTrackBitmap));
    dc.drawImage(4, FaderCapTop(c), Picture(AtDefault(c) ? kFaderCapDefaultBitmap : kFaderCapBitmap));
    return;
  }
  // A face of 0 means there is no picture for this colour, and the pointer is drawn on the plain
  // background.
  if (const int face = KnobFaceBitmap(c.m_Colour)) dc.drawImage(0, 0, Picture(face));
  const KnobPointer p = KnobPointerOf(c);
  dc.setRenderHint(QPainter::Antialiasing, false);
  dc.setPen(QPen(FromColorref(p.colour), 2));
  // The pointer starts at the middle of the knob, which AddControl makes 30 by 32 pixels.
  dc.drawLine(15, 15, p.x, p.y);
}

void CMixerControl::paintEvent(QPaintEvent*) {
  Render();
  QPainter(this).drawImage(0, 0, buffer_);
}

void CMixerControl::mousePressEvent(QMouseEvent* e) {
  if (!control_) return;
  const QPoint p = e->position().toPoint();
  MixerControl* c = control_;
  // The handlers get only the record and a point, so the widget's width has to be in the record
  // before they run.
  c->clientWidth = width();
  if (e->button() == Qt::LeftButton) {
    c->fader ? FaderButtonDown(c, p.x(), p.y()) : KnobButtonDown(c, p.x(), p.y());
  } else if (e->button() == Qt::RightButton && !c->fader) {
    KnobRightButtonDown(c);
  }
}

void CMixerControl::mouseMoveEvent(QMouseEvent* e) {
  // Move events also come while another button is held; only a drag with the left one may change
  // the value.
  if (!control_ || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint p = e->position().toPoint();
  control_->fader ? FaderMouseMove(control_, p.x(), p.y()) : KnobMouseMove(control_, p.x(), p.y());
}

void CMixerControl::mouseReleaseEvent(QMouseEvent* e) {
  if (!control_ || e->button() != Qt::LeftButton) return;
  control_->fader ? FaderButtonUp(control_) : KnobButtonUp(control_);
}

// Qt sends press, release, double click, release. The first press has therefore already gone
// through the button-down handler, and a button-up follows this call.
void CMixerControl::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!control_ || e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  control_->clientWidth = width();
  control_->fader ? FaderDoubleClick(control_, p.x(), p.y()) : KnobDoubleClick(control_, p.x(), p.y());
}

// --- the window

CMixerDlg::CMixerDlg(QWidget* parent, MixerConsole* console) : QWidget(parent, Qt::Tool), console_(console) {
  setObjectName(console->small ? "225" : "1678");
  setWindowTitle(console->small ? "Mixer (Small Window)" : "Mixer (Large Window)");
  setFocusPolicy(Qt::StrongFocus);
  QFont f = font();
  f.setPointSize(7);
  setFont(f);
  // Template sizes are in dialog units, and Pixels rounds down: 462 by 308 becomes 693 by 500
  // pixels, 461 by 143 becomes 691 by 232.
  const QRect r = console->small ? Pixels(0, 0, 461, 143) : Pixels(0, 0, 462, 308);
  setFixedSize(r.size());
  if (console->small) BuildSmall();
  else BuildLarge();
  // The canvas is as large as the window and starts transparent, so the window's background shows
  // wherever no meter has been filled. It is made after the build, and until then BeginMeterFill
  // returns null.
  meterCanvas_ = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
  meterCanvas_.fill(Qt::transparent);
  g_window = this;
}

CMixerDlg::~CMixerDlg() {
  if (g_window == this) g_window = nullptr;
  // Taken down with the frame while open: the console closes with it.
  if (console_) CloseMixerWithFrame(console_);
}

// Clearing console_ keeps the destructor from closing the console a second time, and detaching the
// controls stops them using its records. The window is hidden now because deleteLater acts only
// when control is back in the event loop.
void CMixerDlg::Retire() {
  retired_ = true;
  console_ = nullptr;
  for (auto& [id, c] : controls_) c->Detach();
  if (g_window == this) g_window = nullptr;
  hide();
  deleteLater();
}

void CMixerDlg::AddControl(int id, int x, int y, int w, int h) {
  auto* c = new CMixerControl(this, console_->Control(id));
  QRect r = Pixels(x, y, w, h);
  // The console sets its controls up after its window is built.
  const bool fader = id < 1000;
  // The template's size is replaced by a fixed one in pixels. An 18 by 88 fader comes to 27 by 143
  // anyway, but the first strip's fader is 20 wide in the template and would come to 30, unlike
  // the others.
  if (fader) r.setSize(QSize(27, 143));
  else r.setSize(QSize(30, 32));
  c->setGeometry(r);
  controls_[id] = c;
}

// The kind picks the widget: 'c' a check box, 'r' a radio button, 'f' a push button that stays
// down and takes right clicks, anything else a plain push button.
QAbstractButton* CMixerDlg::AddButton(int id, const char* text, int x, int y, int w, int h, char kind) {
  QAbstractButton* b;
  if (kind == 'c') b = new QCheckBox(QString::fromUtf8(text), this);
  else if (kind == 'r') b = new QRadioButton(QString::fromUtf8(text), this);
  else b = new QPushButton(QString::fromUtf8(text), this);
  if (kind == 'f') {
    b->setCheckable(true);
    // A right click opens the chain.
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(b, &QWidget::customContextMenuRequested, this, [this, id](const QPoint&) {
      if (console_) console_->OnRightButton(id);
    });
  }
  b->setObjectName(QString::number(id));
  b->setGeometry(Pixels(x, y, w, h));
  // Of the buttons only Play/Stop takes the keyboard focus, so a click on another one leaves the
  // focus where it was.
  b->setFocusPolicy(id == kIdPlayStop ? Qt::StrongFocus : Qt::NoFocus);
  // clicked comes from the user's clicks and not from setChecked, so ButtonChanged can set a state
  // without running the console's handler. The argument is the state after the click, false for a
  // plain button.
  connect(b, &QAbstractButton::clicked, this, [this, id](bool checked) { Clicked(id, checked); });
  buttons_[id] = b;
  return b;
}

QLabel* CMixerDlg::AddLabel(int id, const char* text, int x, int y, int w, int h) {
  auto* l = new QLabel(QString::fromUtf8(text), this);
  // Id 0 marks a fixed caption. It is not put into labels_, so TextChanged cannot reach it.
  if (id) {
    l->setObjectName(QString::number(id));
    labels_[id] = l;
  }
  l->setGeometry(Pixels(x, y, w, h));
  l->setAlignment(Qt::AlignCenter);
  return l;
}

void CMixerDlg::AddScroll(int x, int y, int w, int h) {
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setObjectName(QString::number(kIdScroll));
  scroll_->setGeometry(Pixels(x, y, w, h));
  scroll_->setFocusPolicy(Qt::NoFocus);
  // Qt emits this signal with sliderPosition already moved but value still the old one, which is
  // why the position is read from sliderPosition.
  connect(scroll_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (!console_) return;
    int code = -1;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
      case QAbstractSlider::SliderToMinimum: code = SB_LEFT; break;
      case QAbstractSlider::SliderToMaximum: code = SB_RIGHT; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    // The console may be rebuilt: nothing of this window is touched after.
    console_->OnHScroll(code, scroll_->sliderPosition());
  });
  // The end of a drag is reported on its own, after the track codes that were sent while it moved.
  connect(scroll_, &QAbstractSlider::sliderReleased, this, [this] {
    if (console_) console_->OnHScroll(SB_THUMBPOSITION, scroll_->sliderPosition());
  });
}

// The strips' knobs, faders and name buttons come first, then what each pair shares, then the
// master and right columns. Labels and buttons made with an empty text get theirs through
// TextChanged.
void CMixerDlg::BuildLarge() {
  for (int s = 0; s < 8; s++) {
    const StripIds& ids = kStripIds[s];
    const int rows[8] = {ids.aux1, ids.aux2, ids.echo, ids.comp, ids.high, ids.mid, ids.low, ids.pan};
    const int ys[8] = {10, 30, 55, 80, 105, 125, 145, 170};
    for (int r = 0; r < 8; r++) AddControl(rows[r], kKnobX[s], ys[r], 20, 20);
    AddControl(ids.fader, kFaderX[s], 191, s == 0 ? 20 : 18, 88);
    AddButton(ids.name, "", kBankX[s], 280, 30, 9, 'p');
  }
  for (int p = 0; p < 4; p++) {
    const int px = 80 * p;
    const PairIds& pair = kPairIds[p];
    AddLabel(pair.aux1Label, "", px + 28, 20, 22, 8);
    AddLabel(pair.aux2Label, "", px + 28, 40, 22, 8);
    AddLabel(pair.echoLabel, "", px + 30, 65, 20, 8);
    AddLabel(pair.compLabel, "", px + 30, 90, 20, 8);
    AddLabel(pair.highLabel, "", px + 30, 115, 20, 8);
    AddLabel(pair.midLabel, "", px + 30, 135, 20, 8);
    AddLabel(pair.lowLabel, "", px + 30, 155, 20, 8);
    AddLabel(pair.panLabel, "", px + 28, 178, 24, 8);
    for (int k = 0; k < 2; k++) {
      // Pair p holds strips 2p and 2p + 1. For p = 1 these are strips 2 and 3, with their Mute
      // boxes at 80 + 30 = 110 and 120.
      const StripIds& ids = kStripIds[2 * p + k];
      AddButton(ids.mute, "", px + 30 + 10 * k, 190, 10, 10, 'c')->setToolTip("Mute");
      AddButton(ids.solo, "", px + 30 + 10 * k, 208, 10, 10, 'c')->setToolTip("Solo");
      AddButton(ids.autoRead, "", px + 30 + 10 * k, 226, 10, 10, 'c')->setToolTip("Auto");
      AddButton(ids.plugIns, "F", px + 29 + 10 * k, 243, 10, 10, 'f')->setToolTip(kPlugInsTip);
    }
    AddLabel(0, "LV2", px + 27, 253, 26, 7);
    AddButton(pair.gang, "", px + 35, 260, 10, 10, 'c')->setToolTip("Gang");
    AddLabel(0, "Link", px + 30, 270, 20, 7);
  }
  AddScroll(0, 295, 315, 10);
  // Master column.
  AddLabel(370, "", 321, 10, 16, 8);
  AddLabel(371, "", 321, 30, 16, 8);
  AddControl(kIdAux1Return, 350, 10, 20, 20);
  AddControl(kIdAux2Return, 350, 30, 20, 20);
  AddLabel(0, "LV2    Ext", 373, 11, 32, 8);
  AddButton(kIdAux1F, "F", 375, 20, 10, 10, 'f')->setToolTip(kPlugInsTip);
  AddButton(kIdAux2F, "F", 375, 30, 10, 10, 'f')->setToolTip(kPlugInsTip);
  AddButton(kIdAux1Out, "", 390, 20, 12, 10, 'c')->setToolTip("Ext");
  AddButton(kIdAux2Out, "", 390, 30, 12, 10, 'c')->setToolTip("active");
  AddButton(kIdAuxDevices, "?", 391, 41, 10, 10, 'p');
  AddLabel(360, "Ratio", 330, 70, 30, 8);
  AddLabel(361, "Thresh.", 365, 70, 30, 8);
  AddControl(kIdMasterRatio, 335, 80, 20, 20);
  AddControl(kIdMasterThreshold, 370, 80, 20, 20);
  AddLabel(357, "", 325, 120, 25, 8);
  AddLabel(358, "", 350, 120, 25, 8);
  AddLabel(359, "", 375, 120, 25, 8);
  AddControl(kIdMasterLow, 330, 130, 20, 20);
  AddControl(kIdMasterMid, 355, 130, 20, 20);
  AddControl(kIdMasterHigh, 380, 130, 20, 20);
  AddControl(kIdWidth, 355, 172, 20, 20);
  AddLabel(kIdMasterLabel, "0 dB", 348, 195, 24, 8);
  AddControl(kIdMasterFaderL, 330, 191, 18, 88);
  AddControl(kIdMasterFaderR, 380, 191, 18, 88);
  AddButton(kIdMasterF, "F", 355, 243, 10, 10, 'f')->setToolTip(kPlugInsTip);
  AddLabel(0, "LV2", 352, 253, 20, 7);
  AddButton(kIdMasterLink, "", 355, 260, 10, 10, 'c')->setToolTip("Link");
  AddLabel(0, "Link", 352, 270, 20, 7);
  AddButton(458, "?", 350, 280, 10, 10, 'p');
  // Right column.
  AddButton(kIdPlayStop, "Play/Stop", 410, 5, 50, 13, 'p');
  AddButton(kIdWindowSize, "Small Window", 410, 20, 50, 13, 'p');
  AddButton(kIdMuteAux, "Mute AUX", 410, 38, 50, 10, 'c');
  AddButton(kIdMuteFx, "Mute FX", 410, 50, 50, 10, 'c');
  AddButton(kIdResetAux, "Reset AUX", 410, 65, 50, 13, 'p');
  AddButton(kIdResetFx, "Reset FX", 410, 80, 50, 13, 'p');
  AddButton(kIdResetMono, "Reset (Mono)", 410, 95, 50, 13, 'p');
  AddButton(kIdResetStereo, "Reset (Stereo)", 410, 110, 50, 13, 'p');
  AddButton(190, "Load Setup...", 410, 130, 50, 13, 'p');
  AddButton(191, "Save Setup...", 410, 145, 50, 13, 'p');
  AddButton(kIdOsci, "Osci / Corel.", 410, 170, 50, 13, 'p');
  AddButton(kIdResetPeaks, "Reset Peakm.", 410, 190, 50, 13, 'p');
  AddButton(9, "&Help", 410, 210, 50, 13, 'p');
  AddLabel(0, "Input Atten.", 410, 227, 50, 8);
  const char* levels[4] = {"  0 dB", " -6 dB", "-12 dB", "-18 dB"};
  const int levelY[4] = {240, 250, 261, 270};
  // Radio buttons with the same parent exclude each other in Qt. These four are the only ones in
  // the window and so form one group without a QButtonGroup.
  for (int i = 0; i < 4; i++) AddButton(kMixLevelIds[i], levels[i], 412, levelY[i], 46, 10, 'r');
  AddButton(469, "Mix to File", 410, 283, 50, 10, 'c');
  AddButton(467, "?", 450, 295, 10, 10, 'p');
  AddLabel(kIdStatus, "", 320, 295, 125, 9)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Holds only part of the large layout's controls, under the same ids. A notice for an id that was
// not built here finds no widget and does nothing.
void CMixerDlg::BuildSmall() {
  for (int s = 0; s < 8; s++) {
    const StripIds& ids = kStripIds[s];
    AddControl(ids.pan, kKnobX[s], 10, 20, 20);
    AddControl(ids.fader, kFaderX[s], 30, s == 0 ? 20 : 18, 88);
    AddButton(ids.name, "", kBankX[s], 118, 30, 9, 'p');
  }
  for (int p = 0; p < 4; p++) {
    const int px = 80 * p;
    AddLabel(kPairIds[p].panLabel, "", px + 28, 15, 24, 8);
    for (int k = 0; k < 2; k++) {
      const StripIds& ids = kStripIds[2 * p + k];
      AddButton(ids.mute, "", px + 30 + 10 * k, 30, 10, 10, 'c')->setToolTip("Mute");
      AddButton(ids.solo, "", px + 30 + 10 * k, 50, 10, 10, 'c')->setToolTip("Solo");
      AddButton(ids.autoRead, "", px + 30 + 10 * k, 70, 10, 10, 'c')->setToolTip("Auto");
    }
    AddButton(kPairIds[p].gang, "", px + 35, 96, 10, 10, 'c')->setToolTip("Gang");
  }
  AddScroll(0, 132, 315, 10);
  AddControl(kIdWidth, 355, 10, 20, 20);
  AddLabel(kIdMasterLabel, "0 dB", 348, 35, 24, 8);
  AddControl(kIdMasterFaderL, 330, 30, 18, 88);
  AddControl(kIdMasterFaderR, 380, 30, 18, 88);
  const char* levels[4] = {"  0", " -6", "-12", "-18"};
  for (int i = 0; i < 4; i++) AddButton(kMixLevelIds[i], levels[i], 350, 55 + 10 * i, 28, 10, 'r');
  AddButton(kIdMasterLink, "", 355, 96, 10, 10, 'c')->setToolTip("Link");
  AddButton(458, "?", 350, 118, 10, 10, 'p');
  AddButton(kIdPlayStop, "Play/Stop", 410, 5, 50, 13, 'p');
  AddButton(kIdWindowSize, "Large Window", 410, 20, 50, 13, 'p');
  AddButton(kIdMuteAux, "Mute AUX", 410, 38, 50, 10, 'c');
  AddButton(kIdMuteFx, "Mute FX", 410, 50, 50, 10, 'c');
  AddButton(kIdResetMono, "Reset (Mono)", 410, 65, 50, 13, 'p');
  AddButton(kIdResetStereo, "Reset (Stereo)", 410, 80, 50, 13, 'p');
  AddButton(kIdResetPeaks, "Reset Peakm.", 410, 95, 50, 13, 'p');
  AddButton(kIdOsci, "Osci / Corel.", 410, 110, 50, 13, 'p');
}

// Null for an id that this layout lacks; callers must check, as the small window has far fewer ids
// than the large one.
CMixerControl* CMixerDlg::ControlWidget(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}
QAbstractButton* CMixerDlg::Button(int id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}
QLabel* CMixerDlg::Label(int id) const {
  auto it = labels_.find(id);
  return it == labels_.end() ? nullptr : it->second;
}

void CMixerDlg::Clicked(int id, bool checked) {
  if (!console_) return;
  // The console may be rebuilt by the handler: nothing of this window is
  // touched after it.
  console_->OnButton(id, checked);
}

// Only asks for a repaint. The value is read from the record when Render runs, so several changes
// in a row may end in one paint.
void CMixerDlg::ControlChanged(int id) {
  if (CMixerControl* c = ControlWidget(id)) c->update();
}

void CMixerDlg::TextChanged(int id) {
  if (!console_) return;
  if (QLabel* l = Label(id)) l->setText(QString::fromStdString(console_->Text(id)));
  else if (QAbstractButton* b = Button(id)) b->setText(QString::fromStdString(console_->Text(id)));
}

void CMixerDlg::ButtonChanged(int id) {
  QAbstractButton* b = Button(id);
  if (!b || !console_) return;
  const QSignalBlocker quiet(b);
  if (b->isCheckable()) {
    if (auto* r = qobject_cast<QRadioButton*>(b); r && !console_->Checked(id)) {
      // Qt does not let the checked button of an exclusive group be unchecked, so the exclusion is
      // lifted for the moment. Without this, a console with no level checked would still show the
      // old one.
      r->setAutoExclusive(false);
      r->setChecked(false);
      r->setAutoExclusive(true);
    } else {
      b->setChecked(console_->Checked(id));
    }
  }
  b->setEnabled(!console_->disabled.count(id));
}

void CMixerDlg::ScrollChanged() {
  if (!scroll_ || !console_) return;
  const QSignalBlocker quiet(scroll_);
  // The range must be set before the value, because setValue clamps to the range in force. A
  // negative maximum is taken as 0.
  scroll_->setRange(0, std::max(0, console_->scroll.max));
  scroll_->setPageStep(console_->scroll.page);
  scroll_->setValue(console_->scroll.pos);
}

void CMixerDlg::FocusPlayStop() {
  if (QAbstractButton* b = Button(kIdPlayStop)) b->setFocus();
}

// Asks the window system for the keys held right now, while keyboardModifiers would give the state
// as of the last event received.
bool CMixerDlg::ShiftHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; }

bool CMixerDlg::FaderFrame(int id, MeterFrame* frame) {
  CMixerControl* c = ControlWidget(id);
  if (!c) return false;
  // In the window's coordinates, the same as the canvas. The last number is one past the fader's
  // lowest row: a top of 310 and a height of 143 give 453, where QRect::bottom() would say 452.
  const QRect g = c->geometry();
  *frame = {g.left(), g.top(), g.top() + g.height()};
  return true;
}

MeterFill* CMixerDlg::BeginMeterFill() { return retired_ || meterCanvas_.isNull() ? nullptr : this; }

void CMixerDlg::EndMeterFill() { update(); }

void CMixerDlg::Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colorref) {
  QPainter dc(&meterCanvas_);
  // right and bottom are exclusive, but a QRect made from two points includes both. Fill(10, 20,
  // 14, 21) thus covers columns 10 to 13 of row 20.
  dc.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), FromColorref(colorref));
}

bool CMixerDlg::NormalRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  // The outer rectangle, where move() puts the window again.
  const QRect g = frameGeometry();
  *left = g.left(), *top = g.top(), *right = g.left() + g.width(), *bottom = g.top() + g.height();
  return true;
}

void CMixerDlg::Place(int32_t left, int32_t top) {
  // The test point lies 8 pixels inside the corner, so a window that hangs slightly over the
  // screen's edge keeps its place: a left of -5 is tested at 3.
  QPoint at(left, top);
  // A place off every screen (a monitor gone since) opens at the top left of
  // the available area.
  if (!QGuiApplication::screenAt(at + QPoint(8, 8)))
    if (QScreen* s = QGuiApplication::primaryScreen()) at = s->availableGeometry().topLeft();
  move(at);
}

bool CMixerDlg::event(QEvent* e) {
  // The frame's shortcuts work here as in the frame.
  if (e->type() == QEvent::KeyPress && OfferFrameKey(static_cast<QKeyEvent*>(e))) return true;
  // Reached only when the frame did not take the key. This order gives the frame's shortcuts
  // precedence over keyPressEvent.
  return QWidget::event(e);
}

void CMixerDlg::keyPressEvent(QKeyEvent* e) {
  ProjektInfo* p = MixerProjekt();
  // Passed on only while the mixer has a project with a view. Repeats of a held key go through
  // here too, unlike in keyReleaseEvent.
  if (const uint16_t key = ProjektKeyOf(e); key && p && p->pi_View) ProjektKeyDown(p, key, KeyFlagsOf(e));
  e->accept();
}

void CMixerDlg::keyReleaseEvent(QKeyEvent* e) {
  ProjektInfo* p = MixerProjekt();
  // Qt sends a release with each repeat of a held key. Passing those on would end a scrub while
  // the key is still down.
  if (e->isAutoRepeat()) return;
  if (const uint16_t key = ProjektKeyOf(e); key && p && p->pi_View) ProjektKeyUp(p, key, KeyFlagsOf(e));
  e->accept();
}

void CMixerDlg::paintEvent(QPaintEvent*) {
  if (!console_) return;
  QPainter dc(this);
  // The layout has to be settled before the meters are painted, and the canvas is copied last.
  // Faders and knobs are child widgets and paint themselves.
  LayoutMixerMeters();
  PaintMixerMeters();
  dc.drawImage(0, 0, meterCanvas_);
}

void CMixerDlg::closeEvent(QCloseEvent* e) {
  // The console closes with its place stored; the window goes with it.
  e->ignore();
  if (console_ && TheMixerDlg == console_) CloseMixerWindow();
}
