/*
 * Runs the parametric and 5 band equalizer dialogs and the dynamics dialog, for the effects and
 * for the mixer's channels, and draws their plots. A fader writes text into its edit, the edit's
 * handler stores the value in the settings, and the dialog then applies the settings and redraws
 * plot_, which paintEvent copies to the screen. While a dialog rewrites its own edits, updating_
 * keeps those handlers quiet. The equalizer dialogs share one engine, so settings must be applied
 * before the response is drawn or a test starts. EffectTestPlay holds the state of the test
 * playback.
 */
#include "effects/ui/eq_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "effects/dynamics_table.h"
#include "effects/eq.h"
#include "effects/eq_dynamics_effects.h"
#include "effects/eq_filter.h"
#include "effects/range_height.h"
#include "shell/dialog_exchange.h"
#include "effects/services/dialogs.h"
#include "effects/ui/dialog_parts.h"
#include "effects/setup_files.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "mixer/services/channel_dialogs.h"
#include "mixer/strips.h"
#include "model/project/projekt.h"
#include "model/store/mixrecords.h"
#include "model/store/sample.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "widgets/fader_scroll.h"
#include "platform/sys/number_text.h"

namespace {

const QColor kGrid(0, 128, 0);
const QColor kCurve(0, 255, 0);
const QColor kBand(192, 192, 192);

// The name is a string and not a number because some buttons here go by a word, such as "Test" or
// "FFT-3D".
QPushButton* Button(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 90) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, 26);
  return b;
}

QCheckBox* Check(QWidget* parent, int id, const char* text, int x, int y) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::number(id));
  c->setGeometry(x, y, 120, 24);
  return c;
}

void Label(QWidget* parent, const char* text, int x, int y, int w = 80) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 22);
}

// An edit over a fader at (x, y): the fader writes its value's text into the
// edit through text(v), which the edit's own handler then reads.
EQFader MakeFader(QWidget* parent, int editId, int barId, int max, int x, int y, std::function<int()> value,
                  std::function<QString(int)> text) {
  // The start position is read through value() right here, so the settings behind it must be
  // filled before the fader is made. After that the bar stores nothing itself: moving it sets the
  // edit's text, and the edit's textChanged handler does the rest.
  EQFader f;
  f.max = max;
  f.edit = PlacedField(parent, editId, x, y);
  f.bar = new QScrollBar(Qt::Vertical, parent);
  f.bar->setObjectName(QString::number(barId));
  f.bar->setGeometry(x + 76, y - 20, 18, 120);
  SetFaderRange(f.bar, max, std::clamp(value(), 0, max));
  // The lambda captures the edit's pointer by value, because f is a local that is gone once this
  // function returns.
  QLineEdit* edit = f.edit;
  ConnectFader(
      f.bar, [max] { return max; }, [value, max] { return std::clamp(value(), 0, max); },
      [edit, text](int v) { edit->setText(text(v)); });
  return f;
}

// Settings may lie outside the fader's span, for example after a number was typed; the bar then
// rests at its end while the value stays as it is.
void FollowFader(const EQFader& f, int value) { SetFaderPos(f.bar, f.max, std::clamp(value, 0, f.max)); }

int IntOf(const QLineEdit* e) {
  // Nine characters at most, so the largest result is 999999999 and an int cannot overflow. Text
  // that does not start with a number gives 0, which is why the number checks run before OK takes
  // the values.
  return static_cast<int>(std::strtol(e->text().left(9).toStdString().c_str(), nullptr, 10));
}
double RealOf(const QLineEdit* e) {
  return ReadLeadingDecimal(e->text().toStdString()).value_or(0.0);
}
QString Fixed(double v) { return QString::asprintf("%f", v); }

// The range message of the first value out of its range (the dialog stays
// open); true when every value is inside.
template <typename Settings>
bool SayFirstOutOfRange(const Settings& s, int bands, const EQRanges& r, bool volume) {
  // Band by band, frequency then Q then level, with the volume last. The first failure returns, so
  // the user gets one message at a time.
  for (int i = 0; i < bands; ++i) {
    // A frequency above the int32 range is tested as INT32_MAX, so the narrowing cannot turn it
    // into a negative number.
    const auto f = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(s.freq[i]), INT32_MAX));
    if (!ValidateIntRange(f, r.freqLo, r.freqHi)) return false;
    if (!ValidateRealRange(s.q[i], r.qLo, r.qHi)) return false;
    if (!ValidateRealRange(s.level[i], r.levelLo, r.levelHi)) return false;
  }
  // The caller passes false for a greyed volume, which the user could not correct.
  return !volume || ValidateIntRange(s.volume, r.volumeLo, r.volumeHi);
}

int32_t RateOf(ProjektInfo* p) {
  // The project that the test plays comes first, then the dialog's own; 44100 stands in when
  // neither has a positive rate, so the result is above zero for the plot's arithmetic.
  ProjektInfo* s = EffectTestProjekt(p);
  if (s && s->pi_Rate > 0) return s->pi_Rate;
  return p && p->pi_Rate > 0 ? p->pi_Rate : 44100;
}

// The frame, grid and labels both equalizer plots share.
void DrawEQFrame(QPainter& g, const EQPlotFrame& f, int width, int32_t rate, double scale, int shift, bool spectrum) {
  g.fillRect(0, f.top - 30, width, 30, kBand);
  g.fillRect(0, f.top, f.left, f.bottom - f.top, kBand);
  g.fillRect(QRect(QPoint(f.left, f.top), QPoint(f.right, f.bottom)), Qt::black);
  g.setPen(kGrid);
  // The Hz that one step of EQPlotX's second argument covers, in whole numbers: 44100 / 512 gives
  // 86, so the 1000 Hz line is placed at about 11.6. The lower bound of 1 keeps a rate under 512
  // from dividing by zero below.
  const int per = std::max(rate / 512, 1);
  for (int hz : {100, 200, 500, 1000, 2000, 5000, 10000, 20000}) {
    const int x = EQPlotX(f, static_cast<double>(hz) / per, scale) + shift;
    // Frequencies that fall outside the frame at this rate or shift get neither line nor label.
    if (x < f.left || x > f.right) continue;
    g.drawLine(x, f.top + (shift ? shift : 0), x, f.bottom);
    const char* label = hz == 100 ? "100 Hz" : hz == 1000 ? "1 KHz" : hz == 10000 ? "10 KHz" : nullptr;
    // Held 50 pixels from the right edge, so a label near the end still has room.
    if (label) g.drawText(std::min(x, width - 50), f.top - 16, label);
  }
  if (spectrum) {
    const char* labels[] = {"0 dB", " -5", "-10", "-15", ""};
    for (int i = 0; i < 5; ++i) {
      // Five lines at eighths of the height, so they cover the upper half: in a frame 200 high
      // they lie at 0, 25, 50, 75 and 100. The last is the level where DrawEQSpectrum puts a
      // magnitude of zero for a single slice.
      const int y = f.top + (f.bottom - f.top) * i / 8;
      g.drawLine(f.left, y, f.right, y);
      g.drawText(2, y + 4, labels[i]);
    }
    return;
  }
  const char* labels[] = {" 20", " 15", " 10", "  5", "  0", "- 5", "-10", "-15", "-20"};
  for (int i = 0; i < 9; ++i) {
    const int db = 20 - 5 * i;
    // Maps 20 dB to the top and -20 dB to the bottom: 10 dB gives 10/40, a quarter of the way
    // down. It multiplies before dividing, since all of this is integer arithmetic.
    const int y = f.top + (f.bottom - f.top) * (20 - db) / 40;
    g.drawLine(f.left, y, f.right, y);
    g.drawText(8, y + 4, labels[i]);
  }
}

}  // namespace

// Plots the filter as it was last set up: EQResponseCurve gets the frame but no settings, so a
// caller applies its settings first, as the OnFilter methods do.
void DrawEQResponse(QImage& image, int32_t rate) {
  QPainter g(&image);
  const EQPlotFrame f = EQPlotFrameFor(image.height());
  DrawEQFrame(g, f, image.width(), rate, 344.82758, 0, false);
  const auto pts = EQResponseCurve(f);
  g.setPen(kCurve);
  // Starts at the second point, so an empty or one-point curve draws nothing.
  for (size_t i = 1; i < pts.size(); ++i) g.drawLine(pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second);
}

// Draws the magnitudes of one slice flat, or of several as a staggered stack in which each slice
// is moved right and up from the one before.
void DrawEQSpectrum(QImage& image, ProjektInfo* projekt, int slices, int32_t rate) {
  QPainter g(&image);
  const EQPlotFrame f = EQPlotFrameFor(image.height());
  // At least one slice, since the step is computed by dividing by the count.
  slices = std::max(slices, 1);
  DrawEQFrame(g, f, image.width(), rate, 277.77777, slices > 1 ? 100 : 0, true);
  // Moved slices run past the right edge of the frame; the clip keeps them off the margins.
  g.setClipRect(QRect(QPoint(f.left, f.top), QPoint(f.right, f.bottom)));
  g.setPen(kCurve);
  const int height = f.bottom - f.top;
  // With 20 slices the step is 5: slice 0 is drawn 100 pixels down and not moved sideways, slice
  // 19 is 95 to the right and 5 down.
  const int step = 100 / slices;
  for (int i = 0; i < slices; ++i) {
    const std::vector<double> mags = EQSpectrumSlice(projekt, i, slices);
    const int dx = slices > 1 ? i * step : 0;
    const int dy = slices > 1 ? 100 - i * step : 0;
    int px = 0, py = 0;
    for (int k = 0; k < 256; ++k) {
      const int x = EQPlotX(f, k, 277.77777) + dx;
      // A magnitude of 0 lies at half height and 5000 reaches the top when dy is 0; in a frame 200
      // high, 2500 lies 50 pixels above the middle.
      const double y = f.top + dy + height / 2.0 - (mags[static_cast<size_t>(k)] / 5000.0) * height / 2.0;
      // Clamped while still a double, because converting a very large value to int would be
      // undefined.
      const int yy = static_cast<int>(std::clamp(y, static_cast<double>(f.top), static_cast<double>(f.bottom)));
      // The first point has no predecessor and just sets px and py.
      if (k) g.drawLine(px, py, x, yy);
      px = x, py = yy;
    }
  }
}

// Draws output over input level in a square of 200 pixels that spans 80 dB each way, so 1 dB is
// 2.5 pixels. The position is fixed, and the image must be large enough to hold it.
void DrawDynamicsCurve(QImage& image, const DynamicsParams& p) {
  QPainter g(&image);
  constexpr int kLeft = 40, kTop = 200;
  g.fillRect(kLeft, kTop, 200, 200, Qt::black);
  g.setPen(kGrid);
  for (int i = 0; i <= 4; ++i) {
    // Grid lines stand 50 pixels, or 20 dB, apart. Output labels run down from 0 to -80, while
    // input labels run from 0 at the right to -80 at the left.
    g.drawLine(kLeft + 50 * i, kTop, kLeft + 50 * i, kTop + 200);
    g.drawLine(kLeft, kTop + 50 * i, kLeft + 200, kTop + 50 * i);
    g.drawText(kLeft - 30, kTop + 50 * i + 4, QString::asprintf("%3d", -20 * i));
    g.drawText(kLeft + 200 - 50 * i - 10, kTop + 216, QString::asprintf("%3d", -20 * i));
  }
  g.drawText(kLeft - 30, kTop - 6, "Out [dB]");
  g.drawText(kLeft + 206, kTop + 216, "In [dB]");
  // The diagonal is where output equals input, as a reference for the curves.
  g.drawLine(kLeft, kTop + 200, kLeft + 200, kTop);
  double shaped[200];
  // The red curve appears only when DynamicsShapeCurve reports one. Its values are dB, turned into
  // pixels below the top edge: -20 dB gives 50.
  if (DynamicsShapeCurve(p, shaped)) {
    g.setPen(Qt::red);
    for (int i = 1; i < 200; ++i)
      g.drawLine(kLeft + (i - 1), kTop + static_cast<int>(-2.5 * shaped[i - 1]), kLeft + i,
                 kTop + static_cast<int>(-2.5 * shaped[i]));
  }
  PlotPoint pts[kDynamicsCurvePoints];
  // The points are already pixels relative to the square's top left corner; n is how many were
  // filled, and fewer than two draw nothing.
  const int n = DynamicsCurve(p, pts, kDynamicsCurvePoints);
  g.setPen(kCurve);
  for (int i = 1; i < n; ++i)
    g.drawLine(kLeft + pts[i - 1].x, kTop + pts[i - 1].y, kLeft + pts[i].x, kTop + pts[i].y);
}

// --- the test playback

EffectTestPlay::EffectTestPlay() {
  // The playback reports to this window; its MM_WOM_DONE messages go on to WomData and others are
  // ignored.
  window_ = RegisterMsgWindow([](const Message& m) {
    if (m.msg == MM_WOM_DONE) WomData(m);
  });
}

EffectTestPlay::~EffectTestPlay() {
  // Stops first, because the running playback was given window_ and must not outlive it.
  Stop();
  UnregisterMsgWindow(window_);
}

void EffectTestPlay::Stop() {
  // Makes Stop harmless to repeat: accept() may call it and then reject() again. It also leaves
  // the playback alone when this object did not start it.
  if (!running_) return;
  running_ = false;
  StopTestPlay();
}

void EffectTestPlay::Toggle(ProjektInfo* projekt, int mode, void (*begin)(ProjektInfo*), uint32_t clearOptions,
                            bool allOptions) {
  // The same button starts and stops, so a press during a test just ends it.
  if (running_) return Stop();
  ProjektInfo* p = EffectTestProjekt(projekt);
  // No test starts while the program itself is playing, or without a project that has a first
  // track. running_ stays false in these cases.
  if (IsPlaying || !p || !GetTrack(p, 0)) return StopTestPlay();
  if (allOptions)
    p->pi_PlayOptions = 0;
  else
    p->pi_PlayOptions &= ~clearOptions;
  // Called after the options were cleared, so that options which begin sets are still there when
  // the playback starts.
  begin(p);
  // A result of 0 means the start failed and leaves running_ false, so the next press tries again.
  // The channel count is passed as at least 1.
  running_ = StartTestPlay(p, window_, mode, std::max(GetTrack(p, 0)->si_Channels, 1)) != 0;
}

// --- 153

CParaEQDlg::CParaEQDlg(ParaEQDialogRecord& record, QWidget* parent)
    : QDialog(parent), record_(record), s_(record.settings) {
  setObjectName("153");
  setWindowTitle("Filter Adjustments");
  setFixedSize(580, 430);
  // For a mixer channel the settings come from its record. This has to happen before the faders
  // are made, since MakeFader reads s_ for their first positions.
  if (record_.MixerUse()) {
    ParaEQFromRecord(record_);
    OpenEQSetups(s_, false);
  }
  // As large as the whole dialog: the plot is painted as the background, and the controls lie on
  // top of it.
  plot_ = QImage(size(), QImage::Format_RGB32);
  plot_.fill(palette().window().color());
  const char* names[3] = {"Band 1", "Band 2", "Band 3"};
  for (int i = 0; i < 3; ++i) {
    // Each band takes three edit ids and three bar ids in a row: band 2, the last, has edits 1006
    // to 1008 and bars 250 to 252.
    const int x = 10 + i * 140, base = 1000 + 3 * i, bar = 244 + 3 * i;
    Label(this, names[i], x, 2);
    freq_[i] = MakeFader(
        this, base, bar, 340, x, 24, [this, i] { return FreqToFader(s_.freq[i]); },
        [](int v) { return QString::number(FaderToFreq(v)); });
    q_[i] = MakeFader(
        this, base + 1, bar + 1, 200, x, 64, [this, i] { return QToFader(s_.q[i]); },
        [](int v) { return Fixed(FaderToQ(v)); });
    level_[i] = MakeFader(
        this, base + 2, bar + 2, 400, x, 104, [this, i] { return LevelToFader(s_.level[i]); },
        [](int v) { return Fixed(FaderToLevel(v)); });
    // The handler stores the value, moves the bar to match and applies the filter, whether the
    // text came from typing or from the fader. The edit's own text is not rewritten here, so
    // typing is not disturbed.
    connect(freq_[i].edit, &QLineEdit::textChanged, this, [this, i] {
      if (updating_) return;
      s_.freq[i] = ParaEQFreqFromEdit(IntOf(freq_[i].edit));
      FollowFader(freq_[i], FreqToFader(s_.freq[i]));
      Changed();
    });
    connect(q_[i].edit, &QLineEdit::textChanged, this, [this, i] {
      if (updating_) return;
      s_.q[i] = ParaEQQFromEdit(RealOf(q_[i].edit));
      FollowFader(q_[i], QToFader(s_.q[i]));
      Changed();
    });
    connect(level_[i].edit, &QLineEdit::textChanged, this, [this, i] {
      if (updating_) return;
      s_.level[i] = static_cast<float>(RealOf(level_[i].edit));
      FollowFader(level_[i], LevelToFader(s_.level[i]));
      Changed();
    });
  }
  Label(this, "Volume", 430, 2);
  volume_ = MakeFader(
      this, 1010, 253, 40, 430, 24, [this] { return EQVolumeToFader(s_.volume); },
      [](int v) { return QString::number(EQFaderToVolume(v)); });
  // The same path as for the bands: text, setting, bar, filter.
  connect(volume_.edit, &QLineEdit::textChanged, this, [this] {
    if (updating_) return;
    s_.volume = IntOf(volume_.edit);
    FollowFader(volume_, EQVolumeToFader(s_.volume));
    Changed();
  });
  bypass_ = Check(this, 310, "Bypass", 430, 150);
  // Bypass goes straight into the shared engine's word and not into s_, so it takes effect without
  // applying the filter again.
  connect(bypass_, &QCheckBox::toggled, this, [](bool on) { EQBypass = on ? 1 : 0; });
  copy_ = Check(this, 302, "Create Copy", 430, 174);
  copy_->setChecked(s_.createCopy);
  for (int i = 0; i < 3; ++i) {
    setups_[i] = new QRadioButton(QString("Setup &%1").arg(i + 1), this);
    setups_[i]->setObjectName(QString("Setup %1").arg(i + 1));
    setups_[i]->setGeometry(10 + 90 * i, 150, 86, 24);
    // Hangs on clicked, which setChecked() does not emit, so marking the current slot when the
    // dialog opens does not switch setups.
    connect(setups_[i], &QRadioButton::clicked, this, [this, i] {
      ChooseEQSetup(s_, i);
      UpdateControls();
    });
  }
  // The index is clamped because there are three buttons and the stored one selects among them.
  setups_[std::clamp(TheEQSetupSlots().index, 0, 2)]->setChecked(true);
  auto* filter = Button(this, "1009", "Filter", 290, 150, 60);
  connect(filter, &QPushButton::clicked, this, [this] { OnFilter(); });
  auto* fft = Button(this, "1011", "FFT", 10, 180, 60);
  auto* fft3d = Button(this, "1012", "FFT-3D", 80, 180, 60);
  connect(fft, &QPushButton::clicked, this, [this] { Spectrum(1); });
  connect(fft3d, &QPushButton::clicked, this, [this] { Spectrum(20); });
  auto* test = Button(this, "Test", "&Test", 150, 180, 60);
  connect(test, &QPushButton::clicked, this, [this] { Test(); });
  const SetupButtons setup = MakeSetupButtons(this);
  setup.load->setGeometry(220, 180, 100, 26);
  setup.save->setGeometry(325, 180, 100, 26);
  // A setup that cannot be loaded returns early and leaves the controls alone; a loaded one is
  // shown and applied through UpdateControls.
  ConnectSetupButtons(
      setup.load, setup.save, "peq",
      [this](const std::string& path) {
        if (!LoadParaEQSetup(path, s_)) return;
        UpdateControls();
        update();
      },
      [this](const std::string& path) { return SaveParaEQSetup(path, s_); });
  auto* ok = Button(this, "1", "OK", 430, 200, 60);
  auto* cancel = Button(this, "2", "Cancel", 495, 200, 70);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A mixer channel uses none of these. Greying the volume edit also takes it out of the number
  // and range checks, which pass over fields that are not read.
  if (record_.MixerUse())
    for (QWidget* w : std::initializer_list<QWidget*>{bypass_, copy_, fft3d, fft, filter, volume_.edit, volume_.bar})
      w->setEnabled(false);
  // Comes last because it writes into the edits and bars, and it also applies the filter and draws
  // the first plot.
  UpdateControls();
}

int32_t CParaEQDlg::Rate() const { return RateOf(record_.projekt); }

void CParaEQDlg::UpdateControls() {
  // Without the flag each setText would run its handler, which would parse the rounded text back
  // into s_ and filter again for every field.
  updating_ = true;
  for (int i = 0; i < 3; ++i) {
    freq_[i].edit->setText(QString::number(s_.freq[i]));
    q_[i].edit->setText(Fixed(s_.q[i]));
    level_[i].edit->setText(Fixed(s_.level[i]));
    FollowFader(freq_[i], FreqToFader(s_.freq[i]));
    FollowFader(q_[i], QToFader(s_.q[i]));
    FollowFader(level_[i], LevelToFader(s_.level[i]));
  }
  volume_.edit->setText(QString::number(s_.volume));
  FollowFader(volume_, EQVolumeToFader(s_.volume));
  // Cleared before OnFilter, which does nothing while the flag is set.
  updating_ = false;
  OnFilter();
}

void CParaEQDlg::Changed() { OnFilter(); }

void CParaEQDlg::OnFilter() {
  if (updating_) return;
  // Applied before the drawing, as the plot shows the engine's present state and not s_.
  ApplyParaEQ(record_, Rate());
  // The strips' computation leaves their bands' response; no volume there.
  if (record_.MixerUse()) EQPlotVolume = 0;
  plot_.fill(palette().window().color());
  DrawEQResponse(plot_, Rate());
  update();
}

// Puts the spectrum where the response was. It stays until the next change calls OnFilter, which
// draws the response again.
void CParaEQDlg::Spectrum(int slices) {
  plot_.fill(palette().window().color());
  DrawEQSpectrum(plot_, record_.projekt, slices, Rate());
  update();
}

void CParaEQDlg::Test() {
  // A mixer channel is heard in the mix itself, so the button toggles the project's normal
  // playback instead of a test.
  if (record_.MixerUse()) {
    if (record_.projekt) TogglePlay(record_.projekt, 0);
    return;
  }
  // The values are checked only when a test is about to start, so a running one can be stopped
  // even with a bad field.
  if (!test_.Running() && !(EditsHoldNumbers() && SayFirstOutOfRange(s_, 3, kParaEQRanges, FieldIsRead(volume_.edit)))) return;
  OnFilter();
  test_.Toggle(record_.projekt, PU_TEST_PARAEQ, &BeginEQTest, 0, true);
}

void CParaEQDlg::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.drawImage(0, 0, plot_);
}

bool CParaEQDlg::EditsHoldNumbers() const {
  // The frequencies and the volume are whole numbers and are checked first, so a bad volume is
  // reported before a bad Q.
  return FieldsHoldNumbers({freq_[0].edit, freq_[1].edit, freq_[2].edit, volume_.edit},
                            {q_[0].edit, q_[1].edit, q_[2].edit, level_[0].edit, level_[1].edit, level_[2].edit});
}

void CParaEQDlg::accept() {
  // A bad value is said even when every band is flat and OK would change
  // nothing.
  if (!record_.MixerUse()) test_.Stop();
  // The number check comes first: IntOf and RealOf turn text that is no number into 0, and the
  // range check on s_ would then judge that 0 instead.
  if (!EditsHoldNumbers() || !SayFirstOutOfRange(s_, 3, kParaEQRanges, FieldIsRead(volume_.edit))) return;
  // For the effect, three bands at 0 dB leave nothing to do, so OK ends as Cancel does. For a
  // mixer channel flat bands are a setting like any other and are accepted.
  if (!record_.MixerUse() && s_.level[0] == 0 && s_.level[1] == 0 && s_.level[2] == 0) return reject();
  s_.createCopy = copy_->isChecked();
  OnFilter();
  StoreEQSetup(s_);
  QDialog::accept();
}

void CParaEQDlg::reject() {
  if (!record_.MixerUse()) test_.Stop();
  // Stored on Cancel as well as on OK, so the setup slots keep what was dialled in either way.
  StoreEQSetup(s_);
  QDialog::reject();
}

// --- 1538

CGrafEQDlg::CGrafEQDlg(GrafEQDialogRecord& record, QWidget* parent)
    : QDialog(parent), record_(record), s_(record.settings) {
  setObjectName("1538");
  setWindowTitle("5 Band Equalizer");
  setFixedSize(580, 430);
  plot_ = QImage(size(), QImage::Format_RGB32);
  plot_.fill(palette().window().color());
  // The ids do not follow a pattern, so they are listed by band.
  const int levelIds[5] = {1011, 1000, 1001, 1002, 1005};
  const int qIds[5] = {1012, 1013, 1018, 1020, 1022};
  for (int i = 0; i < 5; ++i) {
    const int x = 10 + i * 100;
    // Positions 0 to 40 stand for -20 to 20 dB in whole steps. A typed 6.5 puts the bar at 26 and
    // -6.5 at 14, since the cast truncates toward zero; the setting keeps the fraction.
    level_[i] = MakeFader(
        this, levelIds[i], 254 + i, 40, x, 24, [this, i] { return static_cast<int>(s_.level[i]) + 20; },
        [](int v) { return Fixed(v - 20); });
    connect(level_[i].edit, &QLineEdit::textChanged, this, [this, i] {
      if (updating_) return;
      s_.level[i] = RealOf(level_[i].edit);
      FollowFader(level_[i], static_cast<int>(s_.level[i]) + 20);
      OnFilter();
    });
    freq_[i] = PlacedField(this, 302 + i, x, 124);
    q_[i] = PlacedField(this, qIds[i], x, 152);
    // These edits have no fader and are taken when the user leaves them or presses Enter.
    // setText() does not emit editingFinished, so no updating_ test is needed.
    connect(freq_[i], &QLineEdit::editingFinished, this, [this, i] {
      s_.freq[i] = IntOf(freq_[i]);
      OnFilter();
    });
    connect(q_[i], &QLineEdit::editingFinished, this, [this, i] {
      s_.q[i] = RealOf(q_[i]);
      OnFilter();
    });
  }
  volume_ = MakeFader(
      this, 1010, 253, 40, 510, 24, [this] { return EQVolumeToFader(s_.volume); },
      [](int v) { return QString::number(EQFaderToVolume(v)); });
  connect(volume_.edit, &QLineEdit::textChanged, this, [this] {
    if (updating_) return;
    s_.volume = IntOf(volume_.edit);
    FollowFader(volume_, EQVolumeToFader(s_.volume));
    OnFilter();
  });
  bypass_ = Check(this, 301, "Bypass", 10, 180);
  connect(bypass_, &QCheckBox::toggled, this, [](bool on) { EQBypass = on ? 1 : 0; });
  copy_ = Check(this, 308, "Create Copy", 100, 180);
  copy_->setChecked(s_.createCopy);
  auto* fft = Button(this, "FFT", "FFT", 230, 180, 50);
  auto* fft3d = Button(this, "FFT-3D", "FFT-3D", 285, 180, 60);
  connect(fft, &QPushButton::clicked, this, [this] { Spectrum(1); });
  connect(fft3d, &QPushButton::clicked, this, [this] { Spectrum(20); });
  auto* test = Button(this, "Test", "&Test", 350, 180, 50);
  connect(test, &QPushButton::clicked, this, [this] {
    // EditsInRange also reads the frequencies and Qs anew, so the test uses what the edits show.
    if (!test_.Running() && !EditsInRange()) return;
    OnFilter();
    test_.Toggle(record_.projekt, PU_TEST_GRAFEQ, &BeginEQTest, 0, true);
  });
  auto* load = Button(this, "Load", "Load", 405, 180, 50);
  auto* save = Button(this, "Save", "Save", 460, 180, 50);
  // The load must go through Rewrite, so that the edits match s_ before EditsInRange reads them
  // back.
  ConnectSetupButtons(
      load, save, "geq",
      [this](const std::string& path) {
        if (!LoadGrafEQSetup(path, s_)) return;
        Rewrite();
        update();
      },
      [this](const std::string& path) { return SaveGrafEQSetup(path, s_); });
  auto* ok = Button(this, "1", "OK", 430, 204, 60);
  auto* cancel = Button(this, "2", "Cancel", 495, 204, 70);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Rewrite();
}

int32_t CGrafEQDlg::Rate() const { return RateOf(record_.projekt); }

void CGrafEQDlg::Rewrite() {
  // Keeps the level and volume handlers from parsing the text back while it is being written; the
  // flag falls before OnFilter, which would otherwise return at once.
  updating_ = true;
  for (int i = 0; i < 5; ++i) {
    level_[i].edit->setText(Fixed(s_.level[i]));
    FollowFader(level_[i], static_cast<int>(s_.level[i]) + 20);
    freq_[i]->setText(QString::number(s_.freq[i]));
    q_[i]->setText(Fixed(s_.q[i]));
  }
  volume_.edit->setText(QString::number(s_.volume));
  FollowFader(volume_, EQVolumeToFader(s_.volume));
  updating_ = false;
  OnFilter();
}

void CGrafEQDlg::OnFilter() {
  if (updating_) return;
  // The engine is set up from s_ first; the response is then drawn from the engine.
  ApplyGrafEQ(s_, Rate());
  plot_.fill(palette().window().color());
  DrawEQResponse(plot_, Rate());
  update();
}

void CGrafEQDlg::Spectrum(int slices) {
  plot_.fill(palette().window().color());
  DrawEQSpectrum(plot_, record_.projekt, slices, Rate());
  update();
}

void CGrafEQDlg::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.drawImage(0, 0, plot_);
}

// The frequencies and Qs are taken when their edits are left; they are
// read again here so that what is checked is what the edits show.
bool CGrafEQDlg::EditsInRange() {
  // Before the values are read: IntOf and RealOf would turn unreadable text into 0 without a word.
  if (!FieldsHoldNumbers({freq_[0], freq_[1], freq_[2], freq_[3], freq_[4], volume_.edit},
                        {q_[0], q_[1], q_[2], q_[3], q_[4], level_[0].edit, level_[1].edit, level_[2].edit,
                         level_[3].edit, level_[4].edit}))
    return false;
  // Levels and volume need no second reading, since their textChanged handlers already stored what
  // was typed.
  for (int i = 0; i < 5; ++i) {
    s_.freq[i] = IntOf(freq_[i]);
    s_.q[i] = RealOf(q_[i]);
  }
  return SayFirstOutOfRange(s_, 5, kGrafEQRanges, FieldIsRead(volume_.edit));
}

void CGrafEQDlg::accept() {
  // A bad value is said even when every band is flat and OK would change
  // nothing.
  test_.Stop();
  if (!EditsInRange()) return;
  // With the five levels at 0 dB there is nothing to apply, so OK ends as Cancel. reject() stops
  // the test again, which does nothing by then.
  if (std::all_of(std::begin(s_.level), std::end(s_.level), [](double l) { return l == 0; })) return reject();
  s_.createCopy = copy_->isChecked();
  OnFilter();
  QDialog::accept();
}

void CGrafEQDlg::reject() {
  test_.Stop();
  QDialog::reject();
}

// --- 169

namespace {
void WriteRecord(DynamicsRecord* r, const DynamicsParams& p) {
  // Null stands for a record that is not there, such as the partner of a single channel, and is
  // passed over.
  if (!r) return;
  DynamicsParamsToRecord(p, *r);
  // The record keeps a table of its own, made (or dropped) by its set-up.
  if (r->dyn_Distortion == 0) FreeDynamicsBuffers(r);
  // Runs after the parameters are in the record, because it sets the record up from them.
  SetupDynamics(r);
}
}  // namespace

// The parameters come from the block CurrentDynamicsParams points to at this moment, so a caller
// that wants another block must set the pointer before creating the dialog.
CDynamicsDlg::CDynamicsDlg(DynamicsDialogRecord& record, QWidget* parent)
    : QDialog(parent), record_(record), p_(*CurrentDynamicsParams) {
  setObjectName("169");
  setWindowTitle("Compressor / Expander / Noise Gate / Limiter");
  setFixedSize(560, 440);
  // A ratio of 0 means the block holds no usable values yet, so it starts as a Compressor. The
  // ratio edit's handler holds to at least 1 and does not produce 0.
  if (p_.dp_Ratio == 0) SetDynamicsPreset(p_, DYN_COMPRESSOR);
  plot_ = QImage(size(), QImage::Format_RGB32);
  const auto text = [](int v) { return QString::number(v); };
  // The bar counts from 0 to 60 and the value from -60 to 0, so position 45 is -15 dB. The gate
  // and the distortion are offset in the same way, by 100.
  threshold_ = MakeFader(
      this, 271, 272, 60, 10, 30, [this] { return p_.dp_Threshold + 60; }, [text](int v) { return text(v - 60); });
  // The ratio scale depends on the type, so both directions look up dp_Type when they are called
  // and follow a later change of type.
  ratio_ = MakeFader(
      this, 274, 273, 90, 110, 30, [this] { return RatioToFader(p_.dp_Type, p_.dp_Ratio); },
      [this](int v) { return Fixed(FaderToRatio(p_.dp_Type, v)); });
  gate_ = MakeFader(
      this, 277, 276, 100, 210, 30, [this] { return p_.dp_Gate + 100; }, [text](int v) { return text(v - 100); });
  // The bar can stand at 0 but the shortest attack is 1, so position 0 writes 1; the release does
  // the same.
  attack_ = MakeFader(
      this, 283, 282, 500, 310, 30, [this] { return static_cast<int>(p_.dp_Attack); },
      [text](int v) { return text(std::max(v, 1)); });
  release_ = MakeFader(
      this, 286, 285, 2000, 410, 30, [this] { return static_cast<int>(p_.dp_Release); },
      [text](int v) { return text(std::max(v, 1)); });
  distortion_ = MakeFader(
      this, 280, 279, 200, 10, 150, [this] { return p_.dp_Distortion + 100; },
      [text](int v) { return text(v - 100); });
  distDb_ = PlacedField(this, 281, 110, 150);
  Label(this, "Thresh. dB", 10, 8);
  Label(this, "Ratio", 110, 8);
  Label(this, "Level dB", 210, 8);
  Label(this, "Attack ms", 310, 8);
  Label(this, "Release ms", 410, 8);
  Label(this, "Level %", 10, 128);
  Label(this, "Thres.", 110, 128);
  // Wraps a field's own store step with what the handlers have in common: silence during Repaint,
  // and Changed afterwards.
  const auto edited = [this](QLineEdit* e, auto&& store) {
    connect(e, &QLineEdit::textChanged, this, [this, store] {
      if (updating_) return;
      store();
      Changed();
    });
  };
  edited(threshold_.edit, [this] {
    // The parameter is held to its range but the text stays as typed: after -80 the block has -60
    // and the edit still shows -80, which EditsInRange refuses on OK.
    p_.dp_Threshold = static_cast<int16_t>(std::clamp(IntOf(threshold_.edit), -60, 0));
    FollowFader(threshold_, p_.dp_Threshold + 60);
    effects::SetRangeHeight(EffectTestProjekt(record_.projekt), p_.dp_Threshold);
  });
  edited(ratio_.edit, [this] {
    // The sign is dropped first, so -4 counts as 4. The top is 20 for the Limiter and 10 for the
    // other types, the same bounds that EditsInRange applies.
    const double r = std::fabs(RealOf(ratio_.edit));
    p_.dp_Ratio = static_cast<float>(std::clamp(r, 1.0, p_.dp_Type == DYN_LIMITER ? 20.0 : 10.0));
    FollowFader(ratio_, RatioToFader(p_.dp_Type, p_.dp_Ratio));
  });
  edited(gate_.edit, [this] {
    p_.dp_Gate = static_cast<int16_t>(std::clamp(IntOf(gate_.edit), -100, 0));
    FollowFader(gate_, p_.dp_Gate + 100);
    effects::SetRangeHeight(EffectTestProjekt(record_.projekt), p_.dp_Gate);
  });
  edited(attack_.edit, [this] {
    p_.dp_Attack = static_cast<int16_t>(std::clamp(IntOf(attack_.edit), 1, 500));
    FollowFader(attack_, p_.dp_Attack);
  });
  edited(release_.edit, [this] {
    p_.dp_Release = static_cast<int16_t>(std::clamp(IntOf(release_.edit), 1, 2000));
    FollowFader(release_, p_.dp_Release);
  });
  edited(distortion_.edit, [this] {
    p_.dp_Distortion = std::clamp(IntOf(distortion_.edit), -100, 100);
    FollowFader(distortion_, p_.dp_Distortion + 100);
    // The shape table depends on both distortion values, so a change of either one builds it
    // again.
    BuildDynamicsTable(p_.dp_Distortion, p_.dp_DistDB, &p_.dp_ShapeTable);
  });
  edited(distDb_, [this] {
    p_.dp_DistDB = std::clamp(IntOf(distDb_), -100, 0);
    BuildDynamicsTable(p_.dp_Distortion, p_.dp_DistDB, &p_.dp_ShapeTable);
  });
  // Threshold and gate are not in this list: a value out of their range stays visible for OK to
  // refuse.
  for (QLineEdit* e : {ratio_.edit, attack_.edit, release_.edit, distortion_.edit, distDb_})
    connect(e, &QLineEdit::editingFinished, this, &CDynamicsDlg::ShowHeldValues);
  struct TypeButton {
    int id, type;
    const char* text;
  };
  const TypeButton buttons[] = {{265, DYN_COMPRESSOR, "&Compressor"}, {266, DYN_LIMITER, "&Limiter"},
                                {267, DYN_LIMITER100, "&Limiter 100%"}, {268, DYN_EXPANDER, "&Expander"},
                                {446, DYN_GATE, "&Gate"},              {284, DYN_DISTORTION, "&Distortion"}};
  int row = 0;
  for (const TypeButton& b : buttons) {
    auto* r = new QRadioButton(b.text, this);
    r->setObjectName(QString::number(b.id));
    r->setGeometry(300, 128 + 22 * row++, 120, 22);
    // Indexed by the type number, as Repaint looks the button up, and not by the order of the
    // rows.
    types_[static_cast<size_t>(b.type)] = r;
    const int type = b.type;
    // Uses clicked because Repaint calls setChecked(): a toggle signal would load the type's
    // preset over the values just shown.
    connect(r, &QRadioButton::clicked, this, [this, type] { SetType(type); });
  }
  auto* linear = Button(this, "142", "Linear", 430, 128, 80);
  // Goes through the edit, so the handler stores the ratio, moves the bar and redraws as if 1 had
  // been typed.
  connect(linear, &QPushButton::clicked, this, [this] { ratio_.edit->setText(Fixed(1.0)); });
  auto* reset = Button(this, "308", "Reset", 430, 158, 80);
  connect(reset, &QPushButton::clicked, this, [this] {
    p_.dp_Distortion = 0;
    p_.dp_DistDB = -20;
    // With the distortion at 0 Changed does not build a new table, and Repaint keeps the
    // distortion handlers, which would build one, from running.
    FreeDynamicsTable(&p_.dp_ShapeTable);
    Repaint();
  });
  copy_ = Check(this, 302, "Create Copy", 430, 188);
  copy_->setChecked(record_.createCopy);
  bypass_ = Check(this, 301, "Bypass", 430, 212);
  connect(bypass_, &QCheckBox::toggled, this, [this](bool on) { p_.dp_Bypass = on ? 1 : 0; });
  auto* test = Button(this, "189", "&Test", 280, 300, 80);
  connect(test, &QPushButton::clicked, this, [this] {
    if (record_.MixerUse()) {
      if (record_.projekt) TogglePlay(record_.projekt, 0);
      return;
    }
    // Needs no range check first, since the handlers clamp what they store in p_. Just the one
    // play option is cleared and the others stay.
    test_.Toggle(record_.projekt, PU_TEST_DYNAMICS, &BeginDynamicsTest, 0x40, false);
  });
  const SetupButtons setup = MakeSetupButtons(this);
  setup.load->setGeometry(280, 330, 120, 26);
  setup.save->setGeometry(280, 360, 120, 26);
  ConnectSetupButtons(
      setup.load, setup.save, "dyn",
      [this](const std::string& path) {
        if (!LoadDynamicsSetup(path, p_)) return;
        // The old table belongs to the former distortion; once it is gone, Changed, called by
        // Repaint, builds one from the loaded values if they need it.
        FreeDynamicsTable(&p_.dp_ShapeTable);
        // The loaded type's fields: a ratio left open for a Limiter 100 %
        // would change nothing, one left greyed for a Compressor could not
        // be changed.
        TypeControls();
        Repaint();
      },
      [this](const std::string& path) { return SaveDynamicsSetup(path, p_); });
  auto* ok = Button(this, "1", "OK", 410, 400, 60);
  auto* cancel = Button(this, "2", "Cancel", 475, 400, 70);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  if (record_.MixerUse()) {
    bypass_->setEnabled(false);
    copy_->setEnabled(false);
  }
  // Sets which fields are greyed, then Repaint fills them and draws the first curve; both need the
  // controls made above.
  TypeControls();
  Repaint();
}

void CDynamicsDlg::TypeControls() {
  const int t = p_.dp_Type;
  // Gate and Distortion use neither threshold nor ratio; Limiter 100% uses the threshold alone.
  // Greyed fields are also passed over by the check on OK.
  const bool threshold = t != DYN_GATE && t != DYN_DISTORTION;
  const bool ratio = threshold && t != DYN_LIMITER100;
  threshold_.edit->setEnabled(threshold);
  threshold_.bar->setEnabled(threshold);
  ratio_.edit->setEnabled(ratio);
  ratio_.bar->setEnabled(ratio);
}

void CDynamicsDlg::SetType(int type) {
  // The preset comes first, as the two calls after it read the type and the values from p_.
  SetDynamicsPreset(p_, type);
  TypeControls();
  Repaint();
}

void CDynamicsDlg::Repaint() {
  updating_ = true;
  // A type outside 1 to 6 has no button, so the array is not touched and the present mark stays.
  if (p_.dp_Type >= 1 && p_.dp_Type <= 6) types_[static_cast<size_t>(p_.dp_Type)]->setChecked(true);
  threshold_.edit->setText(QString::number(p_.dp_Threshold));
  ratio_.edit->setText(Fixed(p_.dp_Ratio));
  gate_.edit->setText(QString::number(p_.dp_Gate));
  attack_.edit->setText(QString::number(p_.dp_Attack));
  release_.edit->setText(QString::number(p_.dp_Release));
  distortion_.edit->setText(QString::number(p_.dp_Distortion));
  distDb_->setText(QString::number(p_.dp_DistDB));
  FollowFader(threshold_, p_.dp_Threshold + 60);
  FollowFader(ratio_, RatioToFader(p_.dp_Type, p_.dp_Ratio));
  FollowFader(gate_, p_.dp_Gate + 100);
  FollowFader(attack_, p_.dp_Attack);
  FollowFader(release_, p_.dp_Release);
  FollowFader(distortion_, p_.dp_Distortion + 100);
  // Cleared before Changed, which then runs once for the whole update instead of once for each
  // field.
  updating_ = false;
  Changed();
}

void CDynamicsDlg::Changed() {
  // Covers the ways in which the distortion is set without its handler, such as a preset or a
  // loaded setup.
  if (p_.dp_Distortion != 0 && !p_.dp_ShapeTable)
    BuildDynamicsTable(p_.dp_Distortion, p_.dp_DistDB, &p_.dp_ShapeTable);
  // The records are written on each change and not first on OK, so a mixer channel follows the
  // dialog while it is open.
  WriteRecord(record_.record, p_);
  WriteRecord(record_.partner, p_);
  plot_.fill(palette().window().color());
  DrawDynamicsCurve(plot_, p_);
  update();
}

void CDynamicsDlg::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.drawImage(0, 0, plot_);
}

// Every edit that is read holds a number inside its range, or the range
// message of the first that does not (the edits hold the parameters to
// their ranges as they are typed; OK does not take a value other than the
// one shown). The fields the type does not use are greyed and not read.
bool CDynamicsDlg::EditsInRange() const {
  int32_t v = 0;
  double r = 0.0;
  // The same top as in the ratio's handler; the two must stay in step, or OK would refuse a value
  // that the handler takes.
  const double most = p_.dp_Type == DYN_LIMITER ? 20.0 : 10.0;
  // The chain stops at the first field that fails, so one message appears and that field keeps the
  // focus. v and r are scratch, since the parameters were stored while typing.
  return ReadIntField(threshold_.edit, -60, 0, &v) && ReadRealField(ratio_.edit, 1.0, most, &r) &&
         ReadIntField(gate_.edit, -100, 0, &v) && ReadIntField(attack_.edit, 1, 500, &v) &&
         ReadIntField(release_.edit, 1, 2000, &v) && ReadIntField(distortion_.edit, -100, 100, &v) &&
         ReadIntField(distDb_, -100, 0, &v);
}

// The values the edits hold to their limits instead of refusing them (a
// ratio beyond its bounds, as the ratio fader's own top gives it, an attack
// or release of 0, the distortion and its threshold) are shown as held, so
// that OK takes only what the user sees. Any other value out of its range,
// and text that is no number, are left for OK to say.
void CDynamicsDlg::ShowHeldValues() {
  const auto show = [](QLineEdit* e, const QString& held) {
    // Writes just when the text differs, as setText would run the handler and redraw. The ratio is
    // compared in its fixed form, so a typed 4 becomes 4.000000.
    if (e->text() != held) e->setText(held);
  };
  const auto whole = [](const QLineEdit* e, int* v) {
    bool ok = false;
    *v = e->text().trimmed().toInt(&ok);
    return ok;
  };
  const bool ok = ReadTypedDecimal(ratio_.edit->text().toStdString()).has_value();
  // The ratio is greyed for Limiter 100%, so its text is left alone there.
  if (ok && p_.dp_Type != DYN_LIMITER100) show(ratio_.edit, Fixed(p_.dp_Ratio));
  int v = 0;
  // Only 0 is replaced: it was held as 1 and now shows 1, while an attack of 600 stays for OK to
  // refuse.
  if (whole(attack_.edit, &v) && v == 0) show(attack_.edit, QString::number(p_.dp_Attack));
  if (whole(release_.edit, &v) && v == 0) show(release_.edit, QString::number(p_.dp_Release));
  // Any whole number is shown as held, so a typed 150 becomes 100.
  if (whole(distortion_.edit, &v)) show(distortion_.edit, QString::number(p_.dp_Distortion));
  if (whole(distDb_, &v)) show(distDb_, QString::number(p_.dp_DistDB));
}

void CDynamicsDlg::accept() {
  // Before the check, because Enter can bring the user here with the old text: a Compressor ratio
  // of 15 is shown as 10 and passes instead of being refused.
  ShowHeldValues();
  if (!EditsInRange()) return;
  // Comes after the check, so a refused value leaves a running test playing while the user
  // corrects it.
  if (!record_.MixerUse()) test_.Stop();
  record_.createCopy = copy_->isChecked();
  QDialog::accept();
}

void CDynamicsDlg::reject() {
  if (!record_.MixerUse()) {
    test_.Stop();
    // Cancel gives up the shape table of the effect's block; OK leaves it in place. In mixer use
    // RunMixerDynamicsDialog frees it after the dialog, so it is not freed here.
    FreeDynamicsTable(&p_.dp_ShapeTable);
  }
  QDialog::reject();
}

// --- installed

namespace {

// Creates each dialog for one run and reports whether it was accepted. What the user chose goes
// back through the record passed in or the current dynamics block.
struct EQDialogs final : EffectEQDialogs {
  bool RunParaEQ(ParaEQDialogRecord& r) override {
    CParaEQDlg dialog(r, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunGrafEQ(GrafEQDialogRecord& r) override {
    CGrafEQDlg dialog(r, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunDynamics(DynamicsDialogRecord& r) override {
    CDynamicsDlg dialog(r, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
};

// Opens the same dialogs for mixer channels, building the dialog record from the strip, master or
// dynamics record handed in. A null one returns false without opening a window.
struct ChannelDialogs final : MixerChannelDialogs {
  bool RunMixerStripEQDialog(ProjektInfo* projekt, MixTrack* strip, MixTrack* partner) override {
    if (!strip) return false;
    ParaEQDialogRecord r;
    r.projekt = projekt;
    r.track = strip;
    r.partner = partner;
    CParaEQDlg dialog(r, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunMixerMasterEQDialog(ProjektInfo* projekt, MixMaster* master) override {
    if (!master) return false;
    ParaEQDialogRecord r;
    r.projekt = projekt;
    r.master = master;
    CParaEQDlg dialog(r, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunMixerDynamicsDialog(ProjektInfo* projekt, DynamicsRecord* record, DynamicsRecord* partner) override {
    if (!record) return false;
    // The dialog works on a block of its own; the records keep their tables.
    DynamicsParams params;
    DynamicsParamsFromRecord(*record, params);
    // CDynamicsDlg takes its block from this pointer, so it is turned to the local one for the run
    // and put back afterwards; the effect's own parameters stay as they were.
    DynamicsParams* before = CurrentDynamicsParams;
    CurrentDynamicsParams = &params;
    DynamicsDialogRecord r;
    r.projekt = projekt;
    r.record = record;
    r.partner = partner;
    bool ok = false;
    {
      // The inner block destroys the dialog, and with it the test playback, before the parameters
      // it worked on are released.
      CDynamicsDlg dialog(r, QApplication::activeWindow());
      ok = dialog.exec() == QDialog::Accepted;
    }
    // Freed after OK as well as after Cancel, because the table belongs to the local block, which
    // ends here.
    FreeDynamicsTable(&params.dp_ShapeTable);
    CurrentDynamicsParams = before;
    return ok;
  }
};

}  // namespace

void InstallEQDialogs() {
  // Both objects are static because the services are given their addresses and use them long after
  // this call.
  static EQDialogs dialogs;
  Service<EffectEQDialogs>::Install(&dialogs);
  static ChannelDialogs channels;
  Service<MixerChannelDialogs>::Install(&channels);
}
