#pragma once
// The rules of dialog 226 "FFT Analyzer / Filter" without a window: the
// opening (defaults on the first opening of a run, "fftfilt" after), the
// analyses of the three filter modes, each command and scroll bar, the
// real-time tests, Preview, OK and Cancel. The window (spectral/ui) calls
// these and then paints what they ask for: the plot (whole or a span), the
// radios and thumbs, the enabled states. ui thread.
#include <cstdint>
#include <vector>

#include "platform/msg/msg.h"
#include "spectral/fft_display.h"
#include "spectral/plot_dialog_rules.h"

struct ProjektInfo;

namespace spectral {

class FFTFilterDialog : public PlotDialogRules {
 public:
  // Control ids.
  static constexpr int kOk = 1, kCancel = 2, kHelp = 57670, kSettings = 1009, kPreview = 189,
                       kPlayOrig = 351, kTestMono = 193, kTestStereo = 195, kLeft = 192,
                       kRight = 194, kStatic = 369, kDynamicStart = 370, kDynamicEnd = 371,
                       kAnalyse = 343, kFilter = 344, kMatch = 345, kAnalyzeAll = 362,
                       kAnalyzeToFilter = 353, kReset = 352, kInvert = 374, kPrevClip = 373,
                       kBars = 316, kLine = 315, kHz = 324, kNotes = 325, kFreqLin = 312,
                       kFreqLog = 313, kDbLin = 311, kDbLog = 309, kZoomAll = 349, kZoomOut = 334,
                       kZoomIn = 333, kZoomMax = 348, kScrollX = 323, kZoomY = 338,
                       kZoomFilter = 339, kVol = 340, kCreateCopy = 302;

  explicit FFTFilterDialog(ProjektInfo* projekt);
  ~FFTFilterDialog() override;
  FFTFilterDialog(const FFTFilterDialog&) = delete;
  FFTFilterDialog& operator=(const FFTFilterDialog&) = delete;

  // OnInitDialog: the plot's top and bottom, the window that takes the
  // test's buffers back.
  void Open(int plotTop, int plotBottom, MsgWindow window) override;
  ProjektInfo* Projekt() const { return projekt_; }
  FFTDisplay& plot() { return plot_; }

  // What the window shows besides Create Copy and OK.
  bool analyzeAllEnabled = true;
  bool settingsEnabled = true;
  bool notesEnabled = true;
  // The radios checked now (a repaint of the dialog sets these).
  std::vector<int> CheckedRadios();
  // Scroll bars: range and the thumb's value.
  int ScrollRange(int bar) const override;
  int ScrollValue(int bar) const override;

  // Commands by id (radios, buttons); scroll bars by their new value.
  void Command(int id) override;
  void Scroll(int bar, int value) override;
  // Mouse in client pixels.
  void ButtonDown(int x, int y);
  void MouseMove(int x, int y);
  void ButtonUp(int x, int y);
  void DoubleClick();
  // OK and Cancel: false while anything plays (the dialog stays).
  bool Ok() override;
  bool Cancel() override;
  // The Advanced Settings window came and went.
  void AdvancedOpened() override;
  void AdvancedClosed() override;

  // Repaints asked for since the last call, in order.
  std::vector<PlotSpan> TakeRepaints();
  // The plot when ready and its settings changed / when ready.
  void RedrawIfChanged() override;
  void Redraw();
  // The three modes analysed anew (Mode 1 for Anal_Frames seconds, 2 and 3
  // half a second), Mode kept.
  void AnalyseThreeModes();
  // The Hz/notes rule of the frequency axis, as a repaint of the dialog
  // applies it.
  void ApplyAxisRule();

 private:
  void Test(int id) override;
  void StopTest();
  void Preview() override;
  void Zoom(int id);
  void AfterAxisChange();
  bool Ready() const;

  ProjektInfo* projekt_;
  FFTDisplay plot_;
  MsgWindow window_ = 0;
  int scrollX_ = 10000, zoomY_ = 600, zoomFilter_ = 500, vol_ = 0;
  std::vector<PlotSpan> repaints_;
};

// Effects > Draw Filter/ Spectrum...: the dialog over the project; 1 OK.
int RunFFTFilterDialog(ProjektInfo* projekt);

}  // namespace spectral
