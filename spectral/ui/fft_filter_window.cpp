/*
 * Builds the FFT filter's plot window and its advanced settings window. Mouse input goes to the
 * rules in dialog coordinates, and Sync() then collects the spans that need repainting, draws them
 * into the back buffer and brings radios, buttons and scroll bars up to date. The settings window
 * works on the same rules through its own rules object, and a change there also refreshes the plot
 * window. In both constructors the controls must exist before the first Sync(), which uses the
 * stored pointers without checking them.
 */
#include "spectral/ui/fft_filter_window.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "spectral/fft_advanced_dialog.h"
#include "spectral/fft_filter_dialog.h"
#include "spectral/ui/fft_plot_image.h"
#include "widgets/fader_scroll.h"

namespace {

using spectral::FFTAdvancedSettings;
using spectral::FFTFilterDialog;
using D = FFTFilterDialog;
using A = FFTAdvancedSettings;

constexpr int kWidth = 760;
constexpr int kHeight = 610;

}  // namespace

// --- 226

CFFTFilterDlg::CFFTFilterDlg(FFTFilterDialog& rules, QWidget* parent)
    : PlotWindow(rules, 226, "FFT Analyzer / Filter", kWidth, kHeight, parent), rules_(rules) {
  // The level bar left of the plot gives the plot its height.
  bars_[0] = Bar(D::kZoomY, Qt::Vertical, 4, kPlotTop, 16, kPlotBottom - kPlotTop);
  bars_[1] = Bar(D::kZoomFilter, Qt::Vertical, 700, kPlotTop, 16, 140);
  // The two bars on the right share the plot's height with a gap of 10: the upper one runs from 40
  // to 180, this one from 190 to 330.
  bars_[2] = Bar(D::kVol, Qt::Vertical, 700, kPlotTop + 150, 16, kPlotBottom - kPlotTop - 150);
  // Starts at 65 and is 570 wide, so it ends at 635 and spans the same columns as a full Paint(65,
  // 635).
  bars_[3] = Bar(D::kScrollX, Qt::Horizontal, 65, kPlotBottom + 40, 570, 16);

  // Top of the control rows below the plot, 330 + 66 = 396; most of the later positions are
  // relative to it.
  int y = kPlotBottom + 66;
  RadioColumn("Filter Mode", 10, y,
              {{D::kStatic, "Static "}, {D::kDynamicStart, "Dynamic Start"}, {D::kDynamicEnd, "Dynamic End"}});
  PlaceLabel(this, "Edit-Mode", 130, y);
  // Sits at the same place as the Filter radio below, so it has to stay hidden.
  Radio(D::kAnalyse, "Analyse", 130, y + 18)->hide();
  Radio(D::kFilter, "Filter", 130, y + 18);
  Radio(D::kMatch, "Direct/  Match", 130, y + 38);
  ChoiceRow("Drawmode", 250, y, 330, D::kBars, D::kLine);
  ChoiceRow("Hz/ Notes", 250, y + 20, 330, D::kHz, D::kNotes);
  ChoiceRow("Freq lin/ log", 250, y + 40, 330, D::kFreqLin, D::kFreqLog);
  ChoiceRow("dB lin/ log", 250, y + 60, 330, D::kDbLin, D::kDbLog);
  PlaceLabel(this, "Zoom", 390, y);
  const struct {
    int id;
    const char* text;
  } zoom[] = {{D::kZoomAll, "All"}, {D::kZoomOut, "Out"}, {D::kZoomIn, "In"}, {D::kZoomMax, "Max"}};
  // Buttons 42 wide at a step of 44 leave a gap of 2: x is 390, 434, 478 and 522.
  for (int i = 0; i < 4; ++i) CommandButton(zoom[i].id, zoom[i].text, 390 + i * 44, y + 18, 42);
  // x is a position in the dialog, but y is an offset from the top of the control rows: "Test
  // Mono" with 110 lands at 506.
  const struct {
    int id;
    const char* text;
    int x, y;
  } commands[] = {
      {D::kAnalyzeAll, "Analyze All", 390, 48},     {D::kAnalyzeToFilter, "Analyze->Filter", 484, 48},
      {D::kReset, "Reset", 390, 76},                {D::kInvert, "Invert. Filter", 484, 76},
      {D::kPrevClip, "Prev. Clipp.", 578, 76},      {D::kPreview, "Preview", 578, 0},
      {D::kPlayOrig, "Play Orig.", 578, 24},        {D::kTestMono, "Test Mono", 10, 110},
      {D::kTestStereo, "Test Stereo", 104, 110},    {D::kLeft, "Left", 198, 110},
      {D::kRight, "Right", 292, 110},
  };
  for (const auto& c : commands) {
    QPushButton* b = CommandButton(c.id, c.text, c.x, y + c.y);
    // Remembered because Sync() enables and disables it. If the entry were dropped from the table,
    // the pointer would stay null and Sync() would fail on it.
    if (c.id == D::kAnalyzeAll) analyzeAll_ = b;
  }
  CreateCopyBox(D::kCreateCopy, "Create Copy ", 400, y + 112);
  // The settings window gets this dialog as owner and parent, and is created on the heap because
  // it deletes itself when closed.
  settings_ = SettingsButton(D::kSettings, 670, y, 80, [this] { return new CFFTAdvancedSettingsDlg(this); });
  CloseButtons(D::kHelp, 670, y + 56, 80, 28);

  // Passes the top and bottom of the level bar, 40 and 330, so the rules work with the plot's real
  // height. The bar must therefore be placed first.
  OpenRules(bars_[0]->y(), bars_[0]->y() + bars_[0]->height());
  // A first full drawing, as Sync() paints no more than the spans the rules report.
  Paint(65, 635);
  Sync();
}

CFFTFilterDlg::~CFFTFilterDlg() = default;

CFFTAdvancedSettingsDlg* CFFTFilterDlg::advanced() const {
  // The cast holds because the settings button above creates windows of exactly this class.
  return static_cast<CFFTAdvancedSettingsDlg*>(advanced_.data());
}

// Has the rules describe the columns from left to right as a scene, renders it into the back
// buffer, and then asks Qt to show the changed part. The rectangle built from two points includes
// both corners, so a clip from column 100 to 110 refreshes 11 columns.
void CFFTFilterDlg::Paint(int left, int right) {
  const PlotScene scene = rules_.plot().Draw(left, right);
  PaintPlotScene(buffer_, scene, font());
  if (scene.full)
    update();
  else
    update(QRect(QPoint(scene.clipLeft, scene.clipTop), QPoint(scene.clipRight, scene.clipBottom)));
}

void CFFTFilterDlg::Sync() {
  // Setting controls below may lead back here, and a nested call must not take spans or paint in
  // the middle of a refresh.
  if (syncing_) return;
  syncing_ = true;
  const std::vector<PlotSpan> spans = rules_.TakeRepaints();
  // One span marked whole makes the others pointless: with a span from 100 to 120 and a whole one,
  // the plot is painted once from 65 to 635.
  const bool whole = std::any_of(spans.begin(), spans.end(), [](const PlotSpan& s) { return s.whole; });
  if (whole)
    Paint(65, 635);
  else
    for (const PlotSpan& s : spans) Paint(s.left, s.right);
  CheckRadios(rules_.CheckedRadios());
  for (QRadioButton* r : radios_)
    if (r->objectName().toInt() == D::kNotes) r->setEnabled(rules_.notesEnabled);
  ok_->setEnabled(rules_.okEnabled);
  settings_->setEnabled(rules_.settingsEnabled);
  analyzeAll_->setEnabled(rules_.analyzeAllEnabled);
  // Must list the ids in the order in which bars_ was filled, since the index links each bar to
  // its range and value.
  const int ids[4] = {D::kZoomY, D::kZoomFilter, D::kVol, D::kScrollX};
  for (int i = 0; i < 4; ++i) SetFaderRange(bars_[i], rules_.ScrollRange(ids[i]), rules_.ScrollValue(ids[i]));
  syncing_ = false;
}

void CFFTFilterDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  rules_.ButtonDown(e->position().toPoint().x(), e->position().toPoint().y());
  Sync();
}

void CFFTFilterDlg::mouseMoveEvent(QMouseEvent* e) {
  // Tests buttons() rather than button(), because Qt reports no single button for a move event.
  if (!(e->buttons() & Qt::LeftButton)) return;
  rules_.MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
  Sync();
}

void CFFTFilterDlg::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  rules_.ButtonUp(e->position().toPoint().x(), e->position().toPoint().y());
  Sync();
}

// Qt sends this in place of the second press, so the rules get DoubleClick() without another
// ButtonDown(), though the release that follows still reaches ButtonUp().
void CFFTFilterDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  rules_.DoubleClick();
  Sync();
}

void CFFTFilterDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Comes before Sync() so that repaints it asks for are taken in the same pass.
  rules_.Redraw();
  Sync();
}

// --- 222

CFFTAdvancedSettingsDlg::CFFTAdvancedSettingsDlg(CFFTFilterDlg* owner)
    : AdvancedSettingsWindow(owner, std::make_unique<FFTAdvancedSettings>(&owner->rules())) {
  // Runs here and not in the base constructor, so that AddExtra() resolves to this class. It also
  // creates time_, which the Sync() after it uses.
  Build();
  Sync();
}

CFFTAdvancedSettingsDlg::~CFFTAdvancedSettingsDlg() = default;

// The cast is valid because the constructor gives the base class an FFTAdvancedSettings.
FFTAdvancedSettings& CFFTAdvancedSettingsDlg::rules() { return static_cast<FFTAdvancedSettings&>(*rules_); }

void CFFTAdvancedSettingsDlg::AddExtra(Extra at) {
  switch (at) {
    // Created hidden, yet still registered with the base class, so Sync() fills it like the
    // visible fields.
    case Extra::kAnalysisPrecision: Edit(A::kPrecisionEdit, 140, 44, false); return;
    case Extra::kAnalysisTime:
      PlaceLabel(this, "Analysis Time (s)", 10, 152);
      time_ = new QComboBox(this);
      time_->setObjectName(QString::number(A::kAnalysisTime));
      time_->setGeometry(10, 170, 80, 22);
      Edit(A::kAnalysisTimeEdit, 100, 170, false);
      if (rules_->listsFilled) {
        // Item i stands for i + 1 seconds: index 0 shows 1 and index 59 shows 60. The blank entry
        // added after the loop has index 60.
        for (int i = 1; i <= 60; ++i) time_->addItem(QString::number(i));
        time_->addItem("");
      }
      connect(time_, &QComboBox::activated, this, [this](int i) {
        rules().AnalysisTimeChosen(i);
        Changed();
      });
      return;
    case Extra::kFilterPrecision: Radio(A::kTest2, "Test2", 380, 44, false); return;
    case Extra::kRealtimePrecision: Radio(A::kTest1, "Test1", 420, 86, false); return;
    case Extra::kDrawSettings: PlaceLabel(this, "Draw Settings", 200, 192); return;
    case Extra::kMorph:
      PlaceLabel(this, "Dynamic Filter Mode", 200, 262);
      Radio(A::kMorph1, "1", 200, 280);
      Radio(A::kMorph2, "2", 260, 280);
      Radio(A::kMorph3, "3", 320, 280);
      Radio(A::kMorph4, "4", 380, 280, false);
      PlaceLabel(this, "Direct", 200, 298);
      PlaceLabel(this, "Circle/Direct", 250, 298);
      PlaceLabel(this, "Circle", 320, 298);
      return;
    case Extra::kSetupButtons: Button(A::kActualize, "Actualize", 10, 310)->hide(); return;
  }
}

void CFFTAdvancedSettingsDlg::Sync() {
  // The base class refreshes the common controls first; its guard does not cover the list below,
  // which has its own blocker.
  AdvancedSettingsWindow::Sync();
  const QSignalBlocker quiet(time_);
  // Index -1 shows no selection, as the list has no items when listsFilled is false.
  time_->setCurrentIndex(rules_->listsFilled ? rules().AnalysisTimeItem() : -1);
}

bool RunFFTFilterWindow(FFTFilterDialog& rules) {
  // An advanced settings window still open is a child of this dialog and is destroyed with it at
  // the latest.
  CFFTFilterDlg dialog(rules, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}
