/*
 * Converts between bins, levels, gains and pixels, builds the plot as a PlotScene, and turns mouse
 * strokes into edits of the filter curves. Setup fixes the plot's rectangle first; the frequency
 * and filter mappings are then computed into members which the conversions read, so they must be
 * refreshed after a change of settings. Draw does this itself and ends by recording the settings
 * shown, against which SettingsChanged compares. A stroke runs through ButtonDown, MouseMove and
 * ButtonUp: rows are collected per pixel in drawn_, applied to the store and cleared, and the
 * caller gets back the spans to repaint.
 */
#include "spectral/fft_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_filter_words.h"
#include "spectral/state.h"

namespace {

constexpr double kLogSplit = 396.875;  // where the log axis' partial repaints change rule

std::string Format(const char* form, double v) {
  char text[64];
  std::snprintf(text, sizeof text, form, v);
  return text;
}
std::string FormatInt(long v) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", v);
  return text;
}

}  // namespace

// Pointers and not copies: the display sees later changes of these globals, and writes the scroll
// position and the changed flag back through them.
FFTDisplaySources FFTFilterDisplaySources() {
  FFTDisplaySources s;
  s.settings = &FFTSettings;
  s.store = &FFTStore;
  s.resolution = &FFTWords.displayResolution;
  s.rate = &FFTWords.rate;
  s.spectrumMax = &SpectrumMax;
  s.spectrumMin = &SpectrumMin;
  s.changed = &FFTWords.filterChanged;
  return s;
}

// Semitones counted from 880 Hz: 1760 Hz gives 12 and 440 Hz gives -12. The frequency must be
// above 0, which the callers test first.
double SemitoneOfFrequency(double hz) { return std::log(hz / 880.0) / std::log(std::pow(2.0, 1.0 / 12.0)); }

std::string NoteNameOfSemitone(double n) {
  if (!std::isfinite(n) || n != std::trunc(n)) return {};
  const int i = static_cast<int>(n);  // -0 reads as 0
  if (i < -87 || i > 72) return {};
  // Blank but not empty, so the callers still place a label and its grid line here, whereas an
  // empty name makes them skip the note.
  if (i < -69) return "  ";
  static const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Shifts the count so that C0 is 0. Semitone 0 becomes 69, that is octave 5 and name 9, "A5";
  // semitone 1 becomes "A5#", with the sharp after the octave.
  const int from = i + 69;
  const int octave = from / 12;
  const char* name = kNames[from % 12];
  std::string text(1, name[0]);
  text += std::to_string(octave);
  if (name[1] == '#') text += '#';
  return text;
}

FFTDisplay::FFTDisplay(const FFTDisplaySources& sources) : sources_(sources) {}

void FFTDisplay::Setup(int top, int bottom) {
  left_ = sources_.noiseReduction ? kNRLeft : kLeft;
  right_ = sources_.noiseReduction ? kNRRight : kRight;
  top_ = top;
  bottom_ = bottom;
  // A snapshot taken before the setup no longer counts, so SettingsChanged answers true until the
  // next draw.
  shotValid_ = false;
  FFTRealtime = 0;
  FFTLoopPosition = 0;
  FFTEngineState = 2;
}

int FFTDisplay::frequencyLabelCount() const {
  if (sources_.settings->Notes_vs_kHz == 2) return 12;
  return sources_.noiseReduction ? 5 : 6;
}

// Guards the handlers that index the curves. AllocFFTFilterBuffers makes the arrays a full
// Resolution long, so bin Resolution() / 2 itself, which drawing and editing may touch, still lies
// inside.
bool FFTDisplay::Ready() const {
  const FFTCurveStore& s = *sources_.store;
  return s.buffersReady && Resolution() >= 2 && Resolution() <= s.allocatedResolution;
}

void FFTDisplay::ComputeFrequencyMapping() {
  const FFTFilterSettings& st = *sources_.settings;
  const double w = right_ - left_;
  // At least 2, so that log(half), a divisor on the log axis, stays above 0.
  const double half = std::max(Resolution() / 2, 2);
  log_ = st.Freq_lin_vs_log != 1;
  if (!log_) {
    // Zoomx from 0 to 1000 hides 0 to 95 percent of the bins, and Scrollx moves the window through
    // the hidden rest. With 2048 bins, Zoomx 1000 shows 102.4 of them, and Scrollx 500 starts at
    // bin 972.8.
    const double z = st.Zoomx * 0.095;
    visible_ = half * (100.0 - z) * 0.01;
    first_ = st.Scrollx * 0.1 * 0.01 * (half - visible_);
    last_ = first_ + visible_;
    return;
  }
  // The zoom is logarithmic here, and Zoomx 0 is handled apart because it has no logarithm.
  // Visible octaves shrink by the same percentage: 2048 bins are 11 octaves, of which Zoomx 1000
  // leaves 0.55.
  const double z = st.Zoomx > 0 ? 95.0 * std::log(double(st.Zoomx)) / std::log(1000.0) : 0.0;
  const double octaves = std::log2(half) * (100.0 - z) * 0.01;
  p_ = std::pow(2.0, octaves);
  // Starts above 1 because bin 0 has no place on a log axis. p_ is the ratio of the last bin shown
  // to the first; unzoomed over 2048 bins the axis runs from 1.001 to 2048, where the min stops
  // it.
  first_ = 1.0 + (st.Scrollx + 1.0) / 1000.0 * half / p_;
  last_ = std::min(p_ * first_, half);
  k_ = w / std::log(half);
  c0_ = k_ * std::log(first_);
  const double span = k_ * std::log(last_) - c0_;
  // k_ is the scale of the whole axis; s_ stretches the visible part of it to the plot's full
  // width.
  s_ = span > 0 ? w / span : 1.0;
  visible_ = last_ - first_;
}

// Inverse of PixelOfBin, so the two must change together. The left edge gives first_ and the right
// edge last_; the result is a fraction of a bin, not rounded.
double FFTDisplay::BinAtPixel(double x) const {
  const double w = right_ - left_;
  if (!log_) return (x - left_) * visible_ / w + first_;
  return std::exp((s_ * c0_ + (x - left_)) / (s_ * k_));
}

double FFTDisplay::PixelOfBin(double b) const {
  const double w = right_ - left_;
  if (!log_) return left_ + (b - first_) * w / visible_;
  // Far left of any plot, so that range tests on the pixel drop the bin.
  if (b <= 0) return -1e9;
  return left_ + s_ * k_ * std::log(b) - s_ * c0_;
}

void FFTDisplay::LevelRange(double* mx, double* mn) const {
  double lo = *sources_.spectrumMin, hi = *sources_.spectrumMax;
  // The minimum is a divisor and goes into a logarithm, so it must be above 0; the negated test
  // also replaces a NaN.
  if (!(lo > 0)) lo = 1e-6;
  // A flat spectrum has no range: the scale spans an octave above it.
  if (!(hi > lo)) hi = 2.0 * lo;
  *mx = hi;
  *mn = lo;
}

double FFTDisplay::LevelToY(double v) const {
  const FFTFilterSettings& st = *sources_.settings;
  const double h = bottom_ - top_;
  double mx, mn;
  LevelRange(&mx, &mn);
  double y;
  // On the dB scale a Zoomy of 490 makes the factor 1, with the minimum at the bottom and the
  // maximum at the top; a smaller Zoomy magnifies. On the linear scale 499 is the value at which a
  // rise by the maximum fills the height.
  if (st.dB_lin_vs_log != 1) {
    if (!(v > 0)) return bottom_;
    y = bottom_ - h * (790.0 / (st.Zoomy + 300.0)) * std::log10(v / mn) / std::log10(mx / mn);
  } else {
    y = bottom_ - (v - mn) / (st.Zoomy + 1.0) * (h * 500.0 / mx);
  }
  // The clamp would let a NaN through, so it is replaced first.
  if (!std::isfinite(y)) y = bottom_;
  return std::clamp<double>(y, top_, bottom_);
}

// Inverse of LevelToY without its clamp. Strokes are stored through this and drawn back through
// the other, so a change to one formula without the other would move a curve away from the mouse.
double FFTDisplay::YToLevel(double y) const {
  const FFTFilterSettings& st = *sources_.settings;
  const double h = bottom_ - top_;
  double mx, mn;
  LevelRange(&mx, &mn);
  if (st.dB_lin_vs_log != 1)
    return mn * std::pow(10.0, (bottom_ - y) * (st.Zoomy + 300.0) * std::log10(mx / mn) / (790.0 * h));
  return (bottom_ - y) / (h * 500.0 / mx) * (st.Zoomy + 1.0) + mn;
}

void FFTDisplay::ComputeFilterLevelMapping() {
  const FFTFilterSettings& st = *sources_.settings;
  const double h = bottom_ - top_;
  const double range = double(st.Max_Range) - st.Min_Range;
  // y0_ is the row of 0 dB, placed by the share of Max_Range in the whole range. With a height of
  // 320, a top of 0 and a range from -60 to 20 it is row 80, and without zoom pxdb_ is 4 pixels
  // per dB.
  y0_ = range > 0 ? static_cast<int>(std::floor(top_ + h * st.Max_Range / range + 0.5)) : top_;
  const double zoom = 1.0 + st.Zoomy_Filter * 0.001;
  // A Max_Range of 0 puts 0 dB on the top row, where nothing above it could give a scale, so the
  // part below is measured instead.
  if (st.Max_Range != 0)
    pxdb_ = zoom * (y0_ - top_) / st.Max_Range;
  else
    pxdb_ = st.Min_Range < 0 ? zoom * (bottom_ - y0_) / -double(st.Min_Range) : zoom;
  // YToGain divides by pxdb_, so zero, near zero and NaN are replaced.
  if (!(std::fabs(pxdb_) > 1e-9)) pxdb_ = 1.0;
}

// At 4 pixels per dB a gain of 10, or 20 dB, lies 80 rows above y0_, and YToGain turns that row
// back into 10. A gain of 0 has no logarithm and sits on the bottom row.
double FFTDisplay::GainToY(double g) const {
  if (!(g > 0)) return bottom_;
  const double y = y0_ - 20.0 * std::log10(g) * pxdb_;
  if (!std::isfinite(y)) return g > 1 ? top_ : bottom_;
  return std::clamp<double>(y, top_, bottom_);
}

double FFTDisplay::YToGain(double y) const { return std::pow(10.0, (y0_ - y) / (pxdb_ * 20.0)); }

// Keeps the left edge on the bin it had at the last draw when the zoom changes, by solving the
// formula of first_ for Scrollx.
void FFTDisplay::ScrollxFromZoom() {
  FFTFilterSettings& st = *sources_.settings;
  const double fd = firstBinDrawn_;
  ComputeFrequencyMapping();
  const double half = std::max(Resolution() / 2, 2);
  double x;
  if (!log_) {
    const double room = half - visible_;
    // With 2048 bins, 1024 of them visible, and bin 512 at the left, this gives 500, which the
    // mapping turns back into bin 512.
    x = room > 0 ? fd * 100.0 / room * 10.0 : 0.0;
  } else {
    x = 1000.0 * p_ * (fd - 1.0) / half - 1.0;
  }
  // Written as a negation so that a NaN ends at 0 too.
  if (!(x > 0)) x = 0;
  if (x >= 1000) x = 1000;
  if (st.Zoomx == 0) x = 0;
  st.Scrollx = static_cast<float>(x);
}

// The fields are compared by hand, so a new setting that affects the plot goes unnoticed until it
// is added here.
bool FFTDisplay::SettingsChanged() const {
  if (!shotValid_) return true;
  const FFTFilterSettings& a = *sources_.settings;
  const FFTFilterSettings& b = shot_;
  return a.Resolution != b.Resolution || a.Analyse_Precision != b.Analyse_Precision ||
         a.Morph_Mode != b.Morph_Mode || a.Drawmode != b.Drawmode ||
         a.Freq_lin_vs_log != b.Freq_lin_vs_log || a.dB_lin_vs_log != b.dB_lin_vs_log ||
         a.Scrollx != b.Scrollx || a.Scrolly != b.Scrolly || a.Zoomx != b.Zoomx ||
         a.Zoomy != b.Zoomy || a.Zoomy_Filter != b.Zoomy_Filter ||
         a.Analyse_Accuracy != b.Analyse_Accuracy || a.Notes_vs_kHz != b.Notes_vs_kHz ||
         a.Threshold != b.Threshold || a.Max_Range != b.Max_Range || a.Min_Range != b.Min_Range ||
         a.Channels != b.Channels || a.Gitter != b.Gitter || a.Number_Figures != b.Number_Figures ||
         a.Filter_Precision != b.Filter_Precision || a.Anal_Frames != b.Anal_Frames ||
         a.Mode != b.Mode || a.Vol != b.Vol || a.Edit_Mode != b.Edit_Mode;
}

void FFTDisplay::Snapshot() {
  shot_ = *sources_.settings;
  // Whole pixels only: a scroll between them always counts as a change.
  shot_.Scrollx = std::trunc(shot_.Scrollx);
  shot_.Scrolly = std::trunc(shot_.Scrolly);
  shotValid_ = true;
}

std::vector<PlotText> FFTDisplay::FrequencyLabels(std::vector<PlotLine>* grid) const {
  const FFTFilterSettings& st = *sources_.settings;
  std::vector<PlotText> out;
  const double w = right_ - left_;
  const double rate = *sources_.rate, n = Resolution();
  const bool gridOn = st.Gitter == 2;
  auto gridAt = [&](double x) {
    if (gridOn && grid) grid->push_back({float(x), float(top_), float(x), float(bottom_), PlotColour::Grid});
  };
  const int y = top_ - 16;
  if (st.Notes_vs_kHz != 2) {
    const int count = frequencyLabelCount();
    const double step = w / count;
    for (int i = 0; i <= count; ++i) {
      const double x = left_ + i * step;
      // Bin times rate over resolution is the frequency: bin 100 at 44100 and 4096 is 1076.66 Hz,
      // shown as "1076". Below 1000 one decimal is kept.
      const double f = BinAtPixel(x) * rate / n;
      std::string text = f == 0.0 ? "0" : (f < 1000.0 ? Format("%#.1f", f) : FormatInt(long(std::trunc(f))));
      const int tx = i == 0 ? left_ : static_cast<int>(left_ / 2 + i * step + (i == count ? 0 : 10));
      out.push_back({tx, y, text, PlotColour::LeftText});
      gridAt(x);
    }
    return out;
  }
  if (log_) {
    const double fl = BinAtPixel(left_) * rate / n, fr = BinAtPixel(right_) * rate / n;
    if (!(fl > 0) || !(fr > 0)) return out;
    const double d = SemitoneOfFrequency(fr) - SemitoneOfFrequency(fl);
    const int m = static_cast<int>(std::trunc(SemitoneOfFrequency(fl)));
    // The spacing in semitones grows with the octaves shown: a span of 36 semitones labels each
    // third one, a span under 24 each single one.
    const int b = std::max(1, static_cast<int>(std::trunc(d / 12.0)));
    // The count may run well past the right edge; the pixel test below drops what falls outside.
    const int count = std::max(150, static_cast<int>(std::trunc(d)));
    for (int j = 1; j <= count; ++j) {
      const int note = m + j * b;
      const double f = 880.0 * std::pow(2.0, note / 12.0);
      const double px = PixelOfBin(f * n / rate);
      if (px < left_ || px > right_) continue;
      const std::string text = NoteNameOfSemitone(note);
      if (text.empty()) continue;
      out.push_back({static_cast<int>(px - left_ / 2 + 20), y, text, PlotColour::LeftText});
      gridAt(px);
    }
    if (!out.empty()) out.back().x -= 11;
    return out;
  }
  const double step = w / 12.0;
  for (int i = 0; i <= 12; ++i) {
    const double f = BinAtPixel(left_ + i * step) * rate / n;
    // The left edge is bin 0 when not scrolled, and 0 Hz has no note.
    if (!(f > 0)) continue;
    // The evenly spaced position is moved onto a real note: 1000 Hz is 2.21 semitones, becomes
    // note 2, "B5", and the label goes to the pixel of 987.8 Hz.
    const int note = static_cast<int>(std::trunc(SemitoneOfFrequency(f) + 0.5));
    const std::string text = NoteNameOfSemitone(note);
    if (text.empty()) continue;
    const double px = PixelOfBin(880.0 * std::pow(2.0, note / 12.0) * n / rate);
    out.push_back({static_cast<int>(px - left_ / 2), y, text, PlotColour::LeftText});
    gridAt(px);
  }
  return out;
}

std::vector<PlotText> FFTDisplay::LevelLabels(std::vector<PlotLine>* grid) const {
  const FFTFilterSettings& st = *sources_.settings;
  std::vector<PlotText> out;
  const double h = bottom_ - top_;
  const int count = leftLabelCount();
  for (int i = 0; i <= count; ++i) {
    const double yi = top_ + i * h / count;
    // A level of 1e6 reads as 0 dB, the same offset of 120 which ApplyDrawnCurve uses for the
    // threshold.
    const double v = 20.0 * std::log10(YToLevel(yi)) - 120.0;
    const std::string text = v > -100.0 ? Format("%.1f", v) : FormatInt(long(std::trunc(v)));
    int o = std::fabs(v) >= 10.0 ? 29 : (v == 0.0 ? 22 : 23);
    if (v >= 0.0) o -= 3;
    const int y = static_cast<int>(i == 0 ? yi : (i == count ? yi - 15 : yi - 5));
    out.push_back({left_ - o, y, text, PlotColour::LeftText});
    // Horizontal grid lines follow the scale being edited: the level scale here in Edit_Mode 1 and
    // 3, the filter scale below in Edit_Mode 2.
    if (st.Gitter == 2 && (st.Edit_Mode == 1 || st.Edit_Mode == 3) && grid)
      grid->push_back({float(left_), float(yi), float(right_), float(yi), PlotColour::Grid});
  }
  if (sources_.noiseReduction) return out;  // no filter scale
  // An eighth of the height, negative so that a growing k climbs: a height of 400 gives -50. It
  // rounds to 0 for a plot of 4 rows or less, which then gets no filter scale.
  const int p = static_cast<int>(std::floor(-h / 8.0 + 0.5));
  for (int k = -38; k <= 38 && p != 0; ++k) {
    const int y = y0_ + k * p;
    if (y <= top_ || y >= bottom_) continue;
    if (k == 0) {
      out.push_back({right_ + 8, y - 5, "0.0", PlotColour::RightText});
    } else {
      const double v = (y0_ - y) / pxdb_;
      const std::string text = v > -10.0 && v < 10.0 ? Format("%.1f", v) : FormatInt(long(std::trunc(v)));
      out.push_back({right_ + 7, y - 5, text, PlotColour::RightText});
    }
    if (st.Gitter == 2 && st.Edit_Mode == 2 && grid) {
      const float gy = k == 0 ? float(y0_ + 0.01) : float(y);
      grid->push_back({float(left_), gy, float(right_), gy, PlotColour::Grid});
    }
  }
  return out;
}

std::vector<PlotText> FFTDisplay::VolumeLabel() const {
  // The wider the text, the further left it starts: 5.0 at 22 pixels past the edge, -5.0 at 19,
  // 10.0 at 17 and -10.0 at 14.
  const float vol = sources_.settings->Vol;
  int x = right_ + 22;
  if (vol >= 10.0f)
    x = right_ + 17;
  else if (vol < 0.0f && vol > -10.0f)
    x = right_ + 19;
  else if (vol <= -10.0f)
    x = right_ + 14;
  return {{x, bottom_ + 5, Format("%.1f", vol), PlotColour::VolumeText},
          {right_ + 40, bottom_ + 5, "dB", PlotColour::VolumeText}};
}

// Appends one curve to the scene, either as a vertical bar per bin or as segments joining
// neighbouring bins. Filter curves use the gain scale and are never drawn as bars. Needs the
// mappings already computed.
void FFTDisplay::Curve(const float* values, bool filter, bool bars, PlotColour colour, int spanL,
                       int spanR, PlotScene* scene) const {
  const FFTFilterSettings& st = *sources_.settings;
  const int half = Resolution() / 2;
  const double w = right_ - left_;
  const int f0 = static_cast<int>(std::trunc(first_));
  const double extent = last_ - first_;
  auto level = [&](int b) {
    // The clamp lets the first point ask for the bin before bin 0 and the last ones for bins past
    // the half.
    b = std::clamp(b, 0, half);
    return filter ? GainToY(values[b]) : LevelToY(values[b]);
  };
  // The x offset of the i-th bin drawn.
  auto offset = [&](int i) {
    const int b = f0 + i;
    double e;
    if (!log_) {
      e = extent > 0 ? i / extent * w : 0;
      // Pins the last bin to the right edge, so the line reaches the border of the plot instead of
      // stopping short of it.
      if (st.Drawmode == 1 && b >= static_cast<int>(std::trunc(last_))) e = w;
    } else {
      e = b > 0 ? s_ * k_ * std::log(double(b)) - s_ * c0_ : 0;
      e = std::max(e, 0.0);
      // Offsets of the other log curves may exceed the width; the test against spanR then leaves
      // those lines out.
      if (st.Drawmode == 1 || filter) {
        e = std::min(e, w);
        if (b > static_cast<int>(std::trunc(last_ + 1))) e = w;
      }
    }
    return e;
  };
  // Only the bins whose segments can reach the span are visited.
  const int last = static_cast<int>(std::floor(extent + 3));
  int from = 0, to = last;
  if (spanL > left_ || spanR < right_) {
    // The 26 pixels cover the reach of the test on x0 below, which accepts segments starting up to
    // 25 pixels left of the span. Two more bins on either side absorb the rounding.
    const double b0 = BinAtPixel(spanL - 26), b1 = BinAtPixel(spanR + 1);
    if (std::isfinite(b0)) from = std::max(0, static_cast<int>(std::floor(b0)) - f0 - 2);
    if (std::isfinite(b1)) to = std::min(last, static_cast<int>(std::ceil(b1)) - f0 + 2);
  }
  // When the walk starts inside the curve, the point before it is rebuilt so that the first
  // segment has a start. At the curve's own beginning there is none.
  double prevE = from > 0 ? offset(from - 1) : 0;
  bool havePrev = from > 0;
  double y0 = level(f0 + from - 1);
  for (int i = from; i <= to; ++i) {
    const int b = f0 + i;
    const double y1 = level(b);
    const double e = offset(i);
    const double x1 = left_ + e;
    if (bars && !filter) {
      if (x1 >= spanL && x1 <= spanR)
        scene->lines.push_back({float(x1), float(bottom_), float(x1), float(y1), colour});
    } else if (havePrev) {
      const double x0 = left_ + prevE;
      // A filter segment that ends on the bottom row is left out, so a stretch with a gain of 0
      // draws no line along the border.
      const bool clampedEnd = filter && y1 >= bottom_;
      if (x1 >= spanL && x1 <= spanR && !clampedEnd && x0 > spanL - 25)
        scene->lines.push_back({float(x0), float(y0), float(x1), float(y1), colour});
    }
    prevE = e;
    y0 = y1;
    havePrev = true;
  }
}

PlotScene FFTDisplay::Draw(int spanL, int spanR) {
  PlotScene scene;
  const FFTFilterSettings& st = *sources_.settings;
  scene.full = spanL <= left_ && spanR >= right_;
  spanL = std::clamp(spanL, left_, right_);
  spanR = std::clamp(spanR, left_, right_);
  const bool nr = sources_.noiseReduction;
  if (scene.full) {
    scene.clipLeft = 0;
    scene.clipTop = 0;
    scene.clipRight = 1 << 20;
    scene.clipBottom = 1 << 20;
  }
  if (scene.full && nr) {
    scene.fills.push_back({5, top_ - 20, 325, top_ + 20, PlotColour::Surround});
    scene.fills.push_back({5, top_ - 30, 35, bottom_ + 5, PlotColour::Surround});
    scene.fills.push_back({324, top_ - 30, 355, bottom_ + 5, PlotColour::Surround});
    scene.fills.push_back({left_, top_, right_, bottom_, PlotColour::Background});
  } else if (scene.full) {
    scene.fills.push_back({25, top_ - 20, 635, top_ + 20, PlotColour::Surround});
    scene.fills.push_back({650, bottom_, 695, bottom_ + 35, PlotColour::Surround});
    scene.fills.push_back({25, top_ - 30, 65, bottom_ + 5, PlotColour::Surround});
    scene.fills.push_back({634, top_ - 30, 667, bottom_ + 5, PlotColour::Surround});
    scene.fills.push_back({left_, top_, right_, bottom_, PlotColour::Background});
  } else {
    // Only the span changes: the painter clips to it.
    scene.clipLeft = spanL;
    scene.clipTop = top_;
    scene.clipRight = spanR;
    scene.clipBottom = bottom_;
    scene.fills.push_back({spanL, top_, spanR, bottom_, PlotColour::Background});
  }
  // Both mappings come before the labels and curves, which read only their results.
  ComputeFrequencyMapping();
  ComputeFilterLevelMapping();
  std::vector<PlotLine> grid;
  // Labels are computed for a partial repaint as well, because the same calls yield the grid
  // lines; their texts are kept only for a full one.
  std::vector<PlotText> texts = FrequencyLabels(&grid);
  for (PlotText& t : LevelLabels(&grid)) texts.push_back(std::move(t));
  if (!nr)
    for (PlotText& t : VolumeLabel()) texts.push_back(std::move(t));
  // The grid goes in first, ahead of the curves in the scene's order.
  scene.lines = std::move(grid);
  if (scene.full) scene.texts = std::move(texts);
  if (Ready()) {
    const int m = std::clamp<int>(st.Mode, 1, 3);
    const int nf = st.Number_Figures, em = st.Edit_Mode;
    const FFTCurveStore& s = *sources_.store;
    // With Number_Figures 1 only the edited quantity shows: the spectrum in Edit_Mode 1, the curve
    // in 2, the result in 3. With 2, Edit_Mode 2 pairs result and curve and Edit_Mode 3 spectrum
    // and result. With 3, both show all three.
    const bool spectrum = nf == 3 || (nf == 2 && (em == 1 || em == 3)) || (nf == 1 && em == 1);
    const bool result = ((nf == 3 || nf == 2) && (em == 2 || em == 3)) || (nf == 1 && em == 3);
    const bool curve = (nf == 3 && (em == 2 || em == 3)) || ((nf == 2 || nf == 1) && em == 2);
    const bool bars = st.Drawmode == 2;
    // The spectrum over the result: where the filter leaves a bin as it is
    // the analysed spectrum shows, the filtered one only where they part.
    if (nr) {
      // The adjusted curve under the noise when it reaches above it, else
      // over it; each named by its legend.
      const bool above = sources_.strength && *sources_.strength > 1.0f;
      if (above && result) Curve(s.result[m].data(), false, bars, PlotColour::Result, spanL, spanR, &scene);
      if (spectrum) Curve(s.spectrum[m].data(), false, bars, PlotColour::Spectrum, spanL, spanR, &scene);
      if (!above && result) Curve(s.result[m].data(), false, bars, PlotColour::Result, spanL, spanR, &scene);
      if (scene.full && m == 1) {
        const float x0 = float(left_ - 18), x1 = float(left_ + 50);
        scene.lines.push_back({x0, float(bottom_ + 48), x1, float(bottom_ + 48), PlotColour::Result});
        scene.lines.push_back({x0, float(bottom_ + 62), x1, float(bottom_ + 62), PlotColour::Spectrum});
        scene.texts.push_back({left_ + 56, bottom_ + 41, "Adjusted Spectrum of the Noisesample", PlotColour::VolumeText});
        scene.texts.push_back({left_ + 56, bottom_ + 55, "Original Spectrum of the Noisesample", PlotColour::VolumeText});
      }
    } else {
      if (result) Curve(s.result[m].data(), false, bars, PlotColour::Result, spanL, spanR, &scene);
      if (spectrum) Curve(s.spectrum[m].data(), false, bars, PlotColour::Spectrum, spanL, spanR, &scene);
      if (curve) Curve(s.filterCurve[m].data(), true, false, PlotColour::Filter, spanL, spanR, &scene);
    }
  }
  // Taken even when the curves are not ready, so an empty plot also counts as drawn with these
  // settings.
  Snapshot();
  // ScrollxFromZoom starts from this bin, so it has to be the one really shown.
  firstBinDrawn_ = first_;
  return scene;
}

// The bookkeeping of Draw without building a scene. The mapping is refreshed first, as first_ may
// stem from older settings.
void FFTDisplay::NoteDrawn() {
  ComputeFrequencyMapping();
  Snapshot();
  firstBinDrawn_ = first_;
}

// 0 marks a pixel with nothing drawn, and ApplyDrawnCurve passes over those.
void FFTDisplay::ClearDrawnCurve() { drawn_.fill(0.0f); }

// Only arms the stroke: drawing_ lets MouseMove work, and the store stays untouched until a move
// or the release.
void FFTDisplay::ButtonDown(int x, int y) {
  if (!Ready()) return;
  strokeStart_ = strokeEnd_ = 200;
  if (StrictlyInside(x, y)) *sources_.changed = 1;
  ClearDrawnCurve();
  strokeStart_ = lastX_;
  strokeEnd_ = x;
  drawing_ = true;
}

void FFTDisplay::TrackDrawnCurve(int y, int x) {
  // A stroke that runs out over the left or right edge (the mouse jumps past
  // it between two moves) is drawn up to the edge's pixel, where the line
  // to the mouse crosses it: the band at the edge is the user's too.
  if (previous_ && y > top_ && y < bottom_ && (x <= left_ || x >= right_) && lastX_ > left_ && lastX_ < right_) {
    const int edge = x <= left_ ? left_ + 1 : right_ - 1;
    // Example with left_ at 40: from pixel 50, row 100 to pixel 30, row 120 the edge pixel is 41,
    // and the line crosses it at row 109.
    y = static_cast<int>(std::lround(lastY_ + double(y - lastY_) * (edge - lastX_) / (x - lastX_)));
    y = std::clamp(y, top_ + 1, bottom_ - 1);
    x = edge;
  }
  if (!StrictlyInside(x, y) || x < 0 || x >= kDrawnPixels) return;
  *sources_.changed = 1;
  drawn_[size_t(x)] = static_cast<float>(y);
  if (x != lastX_ && previous_ && lastX_ >= 0 && lastX_ < kDrawnPixels) {
    strokeStart_ = lastX_;
    strokeEnd_ = x;
    // Every pixel between the two mouse positions, the last one excluded.
    const int dir = lastX_ > x ? 1 : -1;
    const int steps = std::abs(lastX_ - x);
    for (int j = 1; j < steps; ++j) {
      const int px = x + dir * j;
      // Counts from the new point back to the old one. From pixel 10, row 100 to pixel 14, row 120
      // it fills 13, 12 and 11 with rows 115, 110 and 105; without it a fast move would leave gaps
      // in the curve.
      drawn_[size_t(px)] = static_cast<float>(y + (lastY_ - y) * double(j) / steps);
    }
    if (drawn_[size_t(lastX_)] == 0.0f && lastX_ > 0) drawn_[size_t(lastX_)] = drawn_[size_t(lastX_ - 1)];
  }
  // Reached only by a point inside the plot. One outside returns earlier and keeps the old
  // position, so the next point inside joins the last one inside.
  previous_ = true;
  lastX_ = x;
  lastY_ = y;
}

void FFTDisplay::ApplyDrawnCurve() {
  if (!Ready()) return;
  FFTFilterSettings& st = *sources_.settings;
  FFTCurveStore& s = *sources_.store;
  // Computed again here because the settings may have changed since the last draw.
  ComputeFilterLevelMapping();
  ComputeFrequencyMapping();
  const int m = std::clamp<int>(st.Mode, 1, 3);
  const int half = Resolution() / 2;
  // The threshold as a level: -120 dB gives 1 and 0 dB gives 1e6, matching the labels.
  const double t = std::pow(10.0, (st.Threshold + 120) * 0.05);
  for (int p = 0; p < kDrawnPixels; ++p) {
    const float here = drawn_[size_t(p)];
    if (here == 0.0f) continue;
    const bool lastPixel = p == right_ - 1;
    const float next = drawn_[size_t(p) + 1];
    // Rows run straight from one drawn pixel to the next: 100 followed by 104 gives 102 halfway.
    const double slope = lastPixel ? 0.0 : next != 0.0f ? double(next) - here : 1.0;
    const double d = BinAtPixel(p + 1) - BinAtPixel(p);
    // About five samples per bin, so that no bin between two pixels is missed: at 4 bins per pixel
    // the step is 0.05. The lower bound keeps the number of steps per pixel limited.
    const double step = std::max(d > 0 ? 0.2 / d : 0.4, 1e-4);
    // The pixels at the edges reach on to the first and the last bin shown
    // (the edge itself included on the right, where the last bin lies).
    const double from = p == left_ + 1 ? left_ : p;
    for (double x = from;; x += step) {
      if (x >= p + 1) {
        if (!lastPixel || x >= p + 1 + step) break;
        // The last pixel gets one more sample exactly on the right edge; the next step then passes
        // the limit and ends the loop.
        x = p + 1;
      }
      // The edge's bin as the mapping holds it, not as exp() rounds it.
      const double bin = x >= right_ ? last_ + 1e-9 : BinAtPixel(x);
      if (!(bin >= 0)) continue;
      const int b = static_cast<int>(std::trunc(bin));
      if (b > half) continue;
      const double y = (x - p) * slope + here;
      // In Edit_Mode 3 the stroke sets the result and the gain follows, in 2 the gain and the
      // result follows; Edit_Mode 1 leaves the store alone. Samples that fall into the same bin
      // overwrite each other, and the last one stands.
      if (st.Edit_Mode == 3) {
        float r = static_cast<float>(YToLevel(y));
        // A bin analysed below the threshold keeps its spectrum as the result, so the stroke gives
        // it a gain of 1.
        if (s.spectrum[m][b] < t) r = s.spectrum[m][b];
        s.result[m][b] = r;
        s.filterCurve[m][b] = CurveRatio(r, s.spectrum[m][b]);
      } else if (st.Edit_Mode == 2) {
        const float g = static_cast<float>(YToGain(y));
        s.filterCurve[m][b] = g;
        s.result[m][b] = g * s.spectrum[m][b];
      }
    }
  }
}

std::vector<PlotSpan> FFTDisplay::MouseMove(int x, int y) {
  std::vector<PlotSpan> spans;
  if (!Ready() || !drawing_) return spans;
  TrackDrawnCurve(y, x);
  ApplyDrawnCurve();
  ClearDrawnCurve();
  if (previous_) {
    const int a = strokeStart_, b = strokeEnd_;
    const int lo = std::min(a, b), hi = std::max(a, b);
    // Many visible bins mean short segments, so a band around the stroke is enough. With fewer,
    // one bin covers many pixels and the whole plot is repainted. Spans may reach past the plot,
    // as Draw clamps them.
    if (!log_) {
      if (VisibleBins() >= 200)
        spans.push_back(a < b ? PlotSpan{a - 10, b + 10} : PlotSpan{b - 30, a + 30});
      else
        spans.push_back({left_, right_, true});
    } else {
      if (VisibleBins() >= 300) {
        if (a >= kLogSplit)
          spans.push_back({lo - 20, hi + 20});
        else
          spans.push_back({left_, static_cast<int>(kLogSplit + 30)});
      } else {
        spans.push_back({left_, right_, true});
      }
      // A stroke from pixel 380 to 450 starts left of the split and would otherwise be repainted
      // only up to 426.
      if (lo < kLogSplit && hi > kLogSplit) spans.push_back({lo - 20, hi + 20});
    }
  }
  // The clear above also removed the current point. Recording it again gives the next move's line
  // a filled starting pixel.
  TrackDrawnCurve(y, x);
  return spans;
}

PlotSpan FFTDisplay::ButtonUp(int x, int y) {
  if (!Ready()) return {left_, right_, true};
  strokeStart_ = strokeEnd_ = 0;
  lastX_ = 0;
  ClearDrawnCurve();
  // The stroke has ended: only the final point is drawn, never a line
  // back to the plot's left.
  previous_ = false;
  TrackDrawnCurve(y, x);
  // Tracking the final point has set previous_ again; without this reset the next stroke would be
  // joined to the end of this one.
  previous_ = false;
  drawing_ = false;
  ApplyDrawnCurve();
  ClearDrawnCurve();
  return {left_, right_, true};
}
