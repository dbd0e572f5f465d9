/*
 * Draws the time grid of one section with position texts above it, then level lines in a physical
 * project or a volume scale in a virtual one. DrawGridOn takes positions and values from the grid
 * helpers, skips those outside the section's view and maps the rest to pixels. The ruler strip and
 * the volume column are tiled before their texts are drawn, since tiling afterwards would cover
 * them.
 */
#include <algorithm>
#include <cmath>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "view/formats.h"
#include "view/grid.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"

namespace {

constexpr int32_t kRuler = 15;

// Tiles a rectangle given in section coordinates.
void TileSection(const ProjektInfo* p, QPainter& dc, DrawRect r) {
  // TileBackground takes window coordinates and never swaps axes, so a vertical window's swap has
  // to happen here.
  if (IsVertical(p)) r = {r.top, r.left, r.bottom, r.right};
  TileBackground(p, dc, r);
}

// The bits the level lines read against: a float track's values run in the
// range of 24 bits.
int LevelBits(ProjektInfo* p) {
  SampleInfo* first = GetTrack(p, 0);
  if (!first) return 16;
  return first->si_BytesPerSample == 4 ? 24 : first->si_Bits;
}

}  // namespace

void DrawGridOn(QPainter& dc, ProjektInfo* p, const ViewSection* s, int lines, int ruler) {
  if (!p || !s) return;
  const int32_t x = s->vs_X, y = s->vs_Y, w = s->vs_Width, h = s->vs_Height;
  const int64_t first = s->vs_StartSample, end = s->vs_EndSample;
  const uint32_t grid = TheSettings.Grid;
  const int style = TheSettings.GridType;
  if (ruler) TileSection(p, dc, {x - 1, y - kRuler, x + w + 1, y - 1});
  int32_t nextFree = x;
  const GridTicks ticks = ComputeGridTicks(p, s);
  for (int64_t pos : ticks.positions) {
    if (pos < first || pos > end) continue;
    const int32_t px = SampleToX(s, static_cast<int32_t>(pos));
    // A text needs 20 pixels of space after the one before: one drawn 40 wide at x 100 holds back
    // texts below 160, but not their grid lines.
    if (ruler && px >= nextFree) {
      const int32_t drawn =
          DrawFittedTextOnDC(p, dc, px, y - kRuler, FormatPosition(p, pos, 0), x + w - px - 2, grid, false);
      nextFree = px + drawn + 20;
    }
    if (lines) PatternLine(dc, p, px, y, px, y + h + 2, grid, style);
  }
  const double max = std::trunc(s->vs_MaxValue), min = std::trunc(s->vs_MinValue);
  if (p->pi_Kind == PROJEKT_PHYSICAL && lines && !p->pi_SnapOn && max > min) {
    const int bits = LevelBits(p);
    for (int64_t v : LevelLineValues(s)) {
      if (v < s->vs_MinValue || v > s->vs_MaxValue) continue;
      // The largest value lands on y, the smallest on y + h: with y 0, h 200 and limits 100 and
      // -100, value 50 gives 50. Equal limits, which would divide by zero, are excluded above.
      const int32_t py = static_cast<int32_t>(std::trunc(y + h * (max - static_cast<double>(v)) / (max - min)));
      if (py < y + h - 8) DrawFittedTextOnDC(p, dc, x + 50, py - 1, LevelLineText(v, bits), w - 2, grid, true);
      PatternLine(dc, p, x, py, x + w, py, grid, style);
    }
  }
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    TileSection(p, dc, {x - 32, y - 7, x - 1, y + h});
    const double fmax = s->vs_MaxValue, fmin = s->vs_MinValue;
    if (fmax > fmin) {
      for (double v : VolumeMarkValues(s)) {
        if (v <= -32768.0) continue;
        const int32_t py = static_cast<int32_t>(std::trunc(y + h * (fmax - std::trunc(v)) / (fmax - fmin)));
        DrawFittedTextOnDC(p, dc, x - 6, py - 8, VolumeMarkText(v), 30, grid, true);
        OrientedLine(dc, x - 4, py, x, py, Qt::black, p);
      }
    }
  }
}
