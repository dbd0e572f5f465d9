/*
 * Paints the waveform of one sample into a rectangle, one vertical stroke per pixel column, and
 * adds separators and the grid. DrawWave first settles the value scale, then passes virtual
 * projects to DrawVipTrack, and calls itself on the sample's overview when too many values would
 * fall on a column. Otherwise it walks the sample with one forward-reading pointer: Scan gathers a
 * column's extremes when zoomed out, ReadOne fetches single values when zoomed in. ColumnWriter
 * puts the resulting strokes on screen.
 */
#include <algorithm>
#include <cmath>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "model/store/vpointer.h"
#include "res/strings.h"
#include "view/redraw.h"
#include "view/services/recording.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_drawing.h"

namespace {

// Widens the column extremes with n values at the pointer; with fast only the
// first 100 are looked at and the rest skipped.
template <typename T>
void ScanPeaks(VPointer* vp, int32_t n, bool fast, int32_t& mn, int32_t& mx) {
  // Skipped values can hide a peak: with n = 250 in fast mode, 100 are compared and 150 are passed
  // over.
  int32_t look = fast ? std::min(n, 100) : n;
  int32_t rest = n - look;
  while (look > 0) {
    // A run can be shorter than what is still wanted, so the data address is fetched again after
    // each advance.
    int32_t run = std::min(PointerRun(vp), look);
    const T* d = PointerData<T>(vp);
    int32_t lo = mn, hi = mx;
    for (int32_t k = 0; k < run; k++) {
      int32_t v = static_cast<int32_t>(d[k]);
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    mn = lo;
    mx = hi;
    PointerAdvance(vp, run);
    look -= run;
  }
  // The pointer must end exactly n values further on, because the caller adds n to its own read
  // position.
  if (rest > 0) SkipSamples(vp, rest);
}

// Any width other than 1 or 2 bytes is read as float and cut to a whole number before comparing. A
// count of zero or less leaves pointer and extremes untouched.
void Scan(VPointer* vp, int bps, int32_t n, bool fast, int32_t& mn, int32_t& mx) {
  if (n <= 0) return;
  switch (bps) {
    case 1: ScanPeaks<int8_t>(vp, n, fast, mn, mx); break;
    case 2: ScanPeaks<int16_t>(vp, n, fast, mn, mx); break;
    default: ScanPeaks<float>(vp, n, fast, mn, mx); break;
  }
}

int32_t ReadOne(VPointer* vp) { return static_cast<int32_t>(ReadSample(vp)); }

// Fast vertical strokes straight into the back buffer when nothing stands in
// the way (no clip, no transform, plain painting); otherwise through the painter.
struct ColumnWriter {
  QPainter& dc;
  const ProjektInfo* p;
  DirectBuffer direct;
  ColumnWriter(QPainter& painter, const ProjektInfo* projekt) : dc(painter), p(projekt) {
    const DirectBuffer d = DirectBufferOf(dc);
    // Direct writing maps x to an image column, which does not hold for a vertical layout, so that
    // goes through OrientedLine.
    if (d.image && d.sourceOver && !IsVertical(p)) direct = d;
  }
  // Pixels y1 .. y2 with the end left out (as a line from y1 to y2).
  void Line(int32_t x, int32_t y1, int32_t y2, const QColor& c) {
    if (!direct.image) {
      OrientedLine(dc, x, y1, x, y2, c, p);
      return;
    }
    if (x < 0 || x >= direct.width || y1 == y2) return;
    // The start pixel is kept in both directions: 7 to 10 fills rows 7, 8, 9, while 10 to 7 fills
    // rows 8, 9, 10.
    int32_t top = y2 > y1 ? y1 : y2 + 1, end = y2 > y1 ? y2 : y1 + 1;
    // Raw writes get no clipping from the painter, so rows and column are limited to the image
    // here.
    top = std::max(top, 0);
    end = std::min(end, direct.height);
    const QRgb rgb = c.rgb();
    uchar* bits = direct.bits;
    const qsizetype stride = direct.stride;
    for (int32_t y = top; y < end; y++) reinterpret_cast<QRgb*>(bits + y * stride)[x] = rgb;
  }
  // Equal ends would draw nothing, so a silent column is stretched to one pixel.
  void Segment(int32_t x, int32_t y1, int32_t y2, const QColor& c) { Line(x, y1, y1 == y2 ? y2 + 1 : y2, c); }
};

}  // namespace

void DrawWave(QPainter& dc, ProjektInfo* p, SampleInfo* smp, ViewSection* vs, int ruler, int64_t wave,
              int64_t bg, int marks, int texts) {
  if (!p || !smp || !vs) return;
  if (!(DrawModeWord(p) & WINFLAG_BACKGROUND) && wave != -1) wave = 0;
  // A reversed window (a reversed track range, a zero-height section) is ordered.
  int32_t max = static_cast<int32_t>(vs->vs_MaxValue), min = static_cast<int32_t>(vs->vs_MinValue);
  if (max < min) std::swap(max, min);
  const int64_t range = static_cast<int64_t>(max) - min;
  // When the window spans the sample's full value range, scaling shifts by si_Bits instead of
  // dividing; 0 selects the division.
  const int shift = static_cast<int64_t>(smp->si_Max) - smp->si_Min == range ? smp->si_Bits : 0;
  const int32_t X = vs->vs_X, Y = vs->vs_Y, W = vs->vs_Width, H = vs->vs_Height;
  const float u = range > 0 ? static_cast<float>(max) * static_cast<float>(H) / static_cast<float>(range) : 0.0f;
  // Zero may lie outside the rectangle: max 200, min 100 and H 100 put it at Y + 200, and value
  // 150 still lands at Y + 50.
  const int32_t zeroY = static_cast<int32_t>(static_cast<float>(Y) + u);
  const int32_t bottom = Y + H, top = Y;
  const QColor separator = bg >= 0 ? ColorOf(static_cast<uint32_t>(bg)) : QColor(Qt::black);
  const QColor pen = wave >= 0 ? ColorOf(static_cast<uint32_t>(wave)) : QColor(Qt::black);

  if (bg >= 0) OrientedRectangle(dc, {X, Y, X + W, Y + H + 2}, separator, separator, p);
  if (H < 3 || W < 3) return;
  if (smp->si_Length < 1 || p->pi_Size < 1) {
    if (smp->si_OverviewLevel == 0 && !(IsRecording() && (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH)))
      DrawFittedTextOnDC(p, dc, X + W / 2 - 16, Y + H / 2 - 2, GetResString(61256), W, 0x0000FF, false);
    return;
  }
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    DrawVipTrack(dc, p, smp, vs, ruler, marks, texts);
    CommitViewSection(vs);
    return;
  }
  if (range <= 0) {
    // An empty value window shows nothing; there is no scale to draw with.
    CommitViewSection(vs);
    return;
  }
  // A track's positions count frames, and an interleaved track holds both
  // values of a frame one after the other; its overview levels summarise
  // values, so from level 1 on a position is a value.
  const int64_t perFrame = (smp->si_Flags & MEM_STEREO) && smp->si_OverviewLevel == 0 ? 2 : 1;
  if (smp->si_Overview &&
      (static_cast<int64_t>(vs->vs_EndSample) - vs->vs_StartSample) * perFrame > int64_t{OVERVIEW_FACTOR} * W) {
    ViewSection copy = *vs;
    // Frames become values first, then overview positions, since the overview has one entry per
    // OVERVIEW_FACTOR values.
    copy.vs_StartSample = static_cast<int32_t>(vs->vs_StartSample * perFrame / OVERVIEW_FACTOR);
    copy.vs_EndSample = static_cast<int32_t>(vs->vs_EndSample * perFrame / OVERVIEW_FACTOR);
    const int32_t grid = p->pi_ShowGrid;
    // The grid is held back during the nested call, which would draw it from the reduced
    // positions; it is drawn afterwards from the real section. Passing -1 as background keeps the
    // nested call from filling the rectangle again.
    p->pi_ShowGrid = 0;
    DrawWave(dc, p, smp->si_Overview, &copy, ruler, wave, -1, marks, texts);
    p->pi_ShowGrid = grid;
    CommitViewSection(vs);
    if (grid) DrawGrid(dc, p, vs, 1, ruler);
    return;
  }
  if (wave == -1) return;

  int clip = 0;  // 1 above zero, 2 below zero
  int32_t base = zeroY;
  if (min > 0) {
    base = bottom;
    clip = 1;
  } else if (max < 0) {
    base = top;
    clip = 2;
  }
  const int64_t first = vs->vs_StartSample * perFrame, end = vs->vs_EndSample * perFrame;
  const int64_t count = end - first;
  const bool peaks = W < count;
  // Columns run from X to X + W inclusive, hence W + 1 steps. With count 10 and W 3 the step is
  // 2.5, and positions are 0, 2, 5, 7.
  const double step = static_cast<double>(count) / (W + 1);
  const int64_t length = smp->si_Length;
  if (first >= length || first < 0) return;
  const int bps = smp->si_BytesPerSample;
  VPointer* vp = CreateVPointer(smp, static_cast<int32_t>(first), VP_READ, bps, __FILE__, __LINE__, 0);
  if (!vp) return;
  const bool level = smp->si_OverviewLevel > 0;
  const bool fast = p->pi_DisplayMode == 0;
  auto scale = [&](int64_t v) -> int32_t {
    int64_t t = v * H;
    return static_cast<int32_t>(shift ? t >> shift : t / range);
  };
  ColumnWriter out(dc, p);
  // Starting one step back gives the first peak column its share of values: for step 2.5 from
  // position 0, prev is -2 and two values are scanned.
  int64_t i = 0, pos = first, prev = static_cast<int64_t>(static_cast<double>(first) - step);
  int64_t readPos = first;
  int32_t upper = base, lower = base;
  bool skip = false;
  while (pos < length) {
    // When zoomed in, several columns share a position; they repeat the previous stroke without
    // reading on.
    if (pos != prev) {
      if (peaks) {
        // Extremes start at zero, so a peak stroke reaches the zero line or, if that is out of
        // view, the window edge nearest to it.
        int32_t cmin = 0, cmax = 0;
        // The clamp stops the scan at the end of the sample, as readPos runs ahead of pos.
        int64_t n = std::clamp<int64_t>(pos - prev, 0, length - readPos);
        Scan(vp, bps, static_cast<int32_t>(n), fast, cmin, cmax);
        readPos += n;
        // Overview columns are mirrored around zero using the maximum alone.
        if (level) cmin = -cmax;
        skip = cmax < min || cmin > max;
        if (!skip) {
          upper = cmax > max ? top : zeroY - scale(cmax);
          lower = cmin < min ? bottom : zeroY - scale(cmin);
        }
      } else {
        int32_t v = readPos < length ? ReadOne(vp) : 0;
        readPos++;
        skip = false;
        if (v < min) {
          upper = bottom;
          // With the window wholly above zero, a value under it has nothing to show; otherwise the
          // stroke is cut off at the bottom edge.
          skip = clip == 1;
        } else if (v > max) {
          upper = top;
          skip = clip == 2;
        } else {
          upper = zeroY - static_cast<int32_t>(static_cast<int64_t>(v) * H / range);
        }
        lower = base;
        if (level) {
          lower = -static_cast<int64_t>(v) < min
                      ? bottom
                      : static_cast<int32_t>(zeroY - static_cast<float>(-static_cast<int64_t>(v)) *
                                                          static_cast<float>(static_cast<float>(H) / range));
        }
      }
    }
    if (!skip) {
      const int32_t x = X + static_cast<int32_t>(i);
      // Once a value covers more than two columns, the last column of the previous value is
      // overpainted as a divider.
      if (count * 2 < W && pos != prev && i > 0) out.Line(x - 1, top, bottom, separator);
      out.Segment(x, lower, upper, pen);
    }
    prev = pos;
    i++;
    pos = first + static_cast<int64_t>(static_cast<double>(i) * step);
    if (i > W) break;
  }
  // The loop has no early return, so the pointer is released on each path that created it.
  FreeVPointer(vp, __FILE__, __LINE__);

  // With more than two rows per value step, a line marks each change of value except zero. For max
  // 4, min -4 and H 80, value 3 is first met at row 10 and drawn at Y + 10.
  if (range * 2 < H) {
    int64_t previous = min;
    for (int32_t r = 0; r <= H - 2; r++) {
      int64_t w = max - static_cast<int64_t>(r) * range / H;
      if (w != previous && w != 0) {
        int32_t y = Y + static_cast<int32_t>((max - w) * H / range);
        OrientedLine(dc, X, y, X + W, y, separator, p);
      }
      previous = w;
    }
  }
  if (p->pi_ShowGrid) DrawGrid(dc, p, vs, 1, ruler);
  CommitViewSection(vs);
}
