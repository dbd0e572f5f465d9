#pragma once
// The spectrum and filter-curve plot of the FFT filter's dialog, without a
// window: the frequency axis (linear or logarithmic, Hz or note names), the
// spectra's level scale on the left, the filter's dB scale on the right,
// the curves of the current filter mode, and the free-hand drawing of a
// curve with the mouse. A repaint is described as a scene (fills, lines,
// texts in plot colours) that the window paints into its back buffer. Each
// dialog that shows such a plot owns an instance over its own settings and
// curves. ui thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spectral/settings.h"

struct FFTCurveStore;

enum class PlotColour { Background, Surround, Grid, Spectrum, Result, Filter, LeftText, RightText, VolumeText };

struct PlotFill {
  int left, top, right, bottom;
  PlotColour colour;
};
struct PlotLine {
  float x0, y0, x1, y1;
  PlotColour colour;
};
struct PlotText {
  int x, y;
  std::string text;
  PlotColour colour;
};
// One repaint: everything lies inside [clipLeft, clipRight] x [clipTop,
// clipBottom] for a partial one; a full one also paints the labels.
struct PlotScene {
  bool full = true;
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  std::vector<PlotFill> fills;
  std::vector<PlotLine> lines;
  std::vector<PlotText> texts;
};

// A span of x pixels to repaint; whole: the full plot.
struct PlotSpan {
  int left = 0, right = 0;
  bool whole = false;
};

// What a plot reads: the settings it draws, the curves, the FFT length of
// the curves, the project's rate and the analysed level range, and the word
// that notes a drawn change.
struct FFTDisplaySources {
  FFTFilterSettings* settings = nullptr;
  FFTCurveStore* store = nullptr;
  const int32_t* resolution = nullptr;
  const int32_t* rate = nullptr;
  const float* spectrumMax = nullptr;
  const float* spectrumMin = nullptr;
  int32_t* changed = nullptr;
  // The noise reduction's plot: its own place and label counts, no filter
  // scale, volume or filter curve, the curves ordered by the strength and
  // named by legends below the plot.
  bool noiseReduction = false;
  const float* strength = nullptr;
};
// The FFT filter's own: its live settings, curve store and words.
FFTDisplaySources FFTFilterDisplaySources();

class FFTDisplay {
 public:
  static constexpr int kLeft = 65;
  static constexpr int kRight = 635;
  static constexpr int kDrawnPixels = 1000;
  static constexpr int kNRLeft = 35;
  static constexpr int kNRRight = 325;

  explicit FFTDisplay(const FFTDisplaySources& sources);

  // The plot's top and bottom (those of the level scroll bar's placement).
  void Setup(int top, int bottom);
  int left() const { return left_; }
  int right() const { return right_; }
  int top() const { return top_; }
  int bottom() const { return bottom_; }
  int frequencyLabelCount() const;
  int leftLabelCount() const { return sources_.noiseReduction ? 4 : 6; }
  int rightLabelCount() const { return 8; }

  // Mappings.
  void ComputeFrequencyMapping();
  void ComputeFilterLevelMapping();
  double BinAtPixel(double x) const;
  double PixelOfBin(double bin) const;
  double FirstBin() const { return first_; }
  double LastBin() const { return last_; }
  double VisibleBins() const { return last_ - first_; }
  // The spectra's level scale: y of a value (held to the plot) and back.
  double LevelToY(double v) const;
  double YToLevel(double y) const;
  // The filter's dB scale.
  int ZeroDbY() const { return y0_; }
  double PixelsPerDb() const { return pxdb_; }
  double GainToY(double g) const;
  double YToGain(double y) const;
  void ScrollxFromZoom();

  // The settings as last drawn.
  bool SettingsChanged() const;
  void Snapshot();
  // What a repaint notes without drawing: the snapshot and the first bin.
  void NoteDrawn();

  // A repaint of [left, right] (the whole plot for kLeft, kRight).
  PlotScene Draw(int left, int right);
  std::vector<PlotText> FrequencyLabels(std::vector<PlotLine>* grid) const;
  std::vector<PlotText> LevelLabels(std::vector<PlotLine>* grid) const;
  std::vector<PlotText> VolumeLabel() const;

  // Mouse drawing (client pixels). Each answers what to repaint.
  void ButtonDown(int x, int y);
  std::vector<PlotSpan> MouseMove(int x, int y);
  PlotSpan ButtonUp(int x, int y);
  bool drawing() const { return drawing_; }
  void ClearDrawnCurve();
  void TrackDrawnCurve(int y, int x);
  void ApplyDrawnCurve();
  const std::array<float, kDrawnPixels + 1>& drawnCurve() const { return drawn_; }

 private:
  bool Ready() const;
  int Resolution() const { return *sources_.resolution; }
  bool StrictlyInside(int x, int y) const {
    return x > left_ && x < right_ && y > top_ && y < bottom_;
  }
  void LevelRange(double* mx, double* mn) const;
  void Curve(const float* values, bool filter, bool bars, PlotColour colour, int spanL, int spanR,
             PlotScene* scene) const;

  FFTDisplaySources sources_;
  int left_ = kLeft, right_ = kRight, top_ = 0, bottom_ = 0;
  // Frequency mapping.
  bool log_ = true;
  double first_ = 0, last_ = 0, visible_ = 1, k_ = 1, c0_ = 0, s_ = 1, p_ = 1;
  double firstBinDrawn_ = 0;
  // Filter scale.
  int y0_ = 0;
  double pxdb_ = 1;
  // Mouse.
  std::array<float, kDrawnPixels + 1> drawn_{};
  bool drawing_ = false, previous_ = false;
  int lastX_ = 0, lastY_ = 0, strokeStart_ = 0, strokeEnd_ = 0;
  // The snapshot of the last repaint.
  FFTFilterSettings shot_;
  bool shotValid_ = false;
};

// The name of a semitone counted from A5 (880 Hz): "C0" at -69 up to "A11"
// at 72, "  " from -87 to -70; empty outside the table or for a number that
// is not whole.
std::string NoteNameOfSemitone(double n);
// The semitone number of a frequency (A5 = 880 Hz is 0).
double SemitoneOfFrequency(double hz);
