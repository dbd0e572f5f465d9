/*
 * Draws patterned, solid and inverted lines in section coordinates, swapping x and y for a window
 * drawn vertically. Where DirectBufferOf offers the painter's image, pixels are written straight
 * into its memory, with bounds checked here; otherwise the painter draws them. Sloped and
 * patterned lines go through one pixel walk, while axis-parallel ones take shorter loops. The end
 * point is left out throughout, so the joined pieces of an inverted polyline do not invert a
 * shared corner twice.
 */
#include <algorithm>
#include <cstdlib>

#include "view/redraw.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"

namespace {

// Walks the pixels from (x1, y1) towards (x2, y2), the end point left out.
template <typename F>
void Walk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, F&& pixel) {
  // Bresenham's line for all directions, with dy kept negative so that one error term serves both
  // axes. From (0, 0) to (4, 2) it visits (0, 0), (1, 1), (2, 1) and (3, 2). Equal end points
  // visit nothing.
  const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int32_t err = dx + dy, x = x1, y = y1, n = 0;
  while (x != x2 || y != y2) {
    pixel(x, y, n++);
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

bool PatternOn(int style, int32_t n) {
  static constexpr int kDash[] = {6, 2};
  static constexpr int kDot[] = {1, 1};
  static constexpr int kDashDot[] = {6, 2, 1, 2};
  static constexpr int kDashDotDot[] = {6, 2, 1, 2, 1, 2};
  const int* pattern = nullptr;
  int count = 0, period = 0;
  switch (style) {
    case 1: pattern = kDash; count = 2; break;
    case 2: pattern = kDot; count = 2; break;
    case 3: pattern = kDashDot; count = 4; break;
    case 4: pattern = kDashDotDot; count = 6; break;
    case 5: return false;
    default: return true;
  }
  for (int i = 0; i < count; i++) period += pattern[i];
  // The pattern repeats from the line's start, and even entries are drawn. For style 3 the period
  // is 11: n = 8 passes the 6 and the 2 and falls on the single dot.
  int32_t k = n % period;
  for (int i = 0; i < count; i++) {
    if (k < pattern[i]) return i % 2 == 0;
    k -= pattern[i];
  }
  return true;
}

}  // namespace

void PatternLine(QPainter& dc, const ProjektInfo* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t c,
                 int style) {
  if (style == 5) return;
  if (style < 1 || style > 4) {
    OrientedLine(dc, x1, y1, x2, y2, ColorOf(c), p);
    return;
  }
  const bool vertical = IsVertical(p);
  const DirectBuffer direct = DirectBufferOf(dc);
  const QRgb rgb = ColorOf(c).rgb();
  Walk(x1, y1, x2, y2, [&](int32_t x, int32_t y, int32_t n) {
    if (!PatternOn(style, n)) return;
    // Swapped only after the pattern test, so the pattern counts along the line in either
    // orientation.
    if (vertical) std::swap(x, y);
    if (direct.image) {
      // A raw write has no clipping of its own, so each pixel is tested against the buffer.
      if (x >= 0 && y >= 0 && x < direct.width && y < direct.height)
        reinterpret_cast<QRgb*>(direct.bits + y * direct.stride)[x] = rgb;
    } else {
      dc.fillRect(QRect(x, y, 1, 1), ColorOf(c));
    }
  });
}

void XorLine(QPainter& dc, const ProjektInfo* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const bool vertical = IsVertical(p);
  const DirectBuffer direct = DirectBufferOf(dc);
  if (direct.image) {
    // Straight into the buffer: the slopes of thousands of objects pass here.
    uchar* bits = direct.bits;
    const qsizetype stride = direct.stride;
    const int32_t w = direct.width, h = direct.height;
    if (x1 == x2) {
      // Along one column (one row of a window drawn vertically): the same
      // pixels as the walk, without its steps.
      const int32_t from = y2 > y1 ? y1 : y2 + 1, end = y2 > y1 ? y2 : y1 + 1;
      const int32_t across = vertical ? h : w, along = vertical ? w : h;
      if (x1 < 0 || x1 >= across) return;
      // The range is half open and keeps the start point: from y 10 to 5 it is 6 to 11, giving
      // rows 6..10. Clipping it once spares a test per pixel.
      const int32_t first = std::max(from, 0), last = std::min(end, along);
      if (vertical) {
        QRgb* row = reinterpret_cast<QRgb*>(bits + x1 * stride);
        // The mask flips the three colour bytes and leaves the top byte alone; a second pass
        // restores the pixel.
        for (int32_t i = first; i < last; i++) row[i] ^= 0x00FFFFFFu;
      } else {
        for (int32_t i = first; i < last; i++) reinterpret_cast<QRgb*>(bits + i * stride)[x1] ^= 0x00FFFFFFu;
      }
      return;
    }
    Walk(x1, y1, x2, y2, [&](int32_t x, int32_t y, int32_t) {
      if (vertical) std::swap(x, y);
      if (x >= 0 && y >= 0 && x < w && y < h) reinterpret_cast<QRgb*>(bits + y * stride)[x] ^= 0x00FFFFFFu;
    });
    return;
  }
  Walk(x1, y1, x2, y2, [&](int32_t x, int32_t y, int32_t) {
    if (vertical) std::swap(x, y);
    const QPainter::CompositionMode mode = dc.compositionMode();
    // This mode inverts what is already there, whatever the brush colour. The painter's former
    // mode is put back after each pixel for the drawing that follows.
    dc.setCompositionMode(QPainter::RasterOp_NotDestination);
    dc.fillRect(QRect(x, y, 1, 1), Qt::black);
    dc.setCompositionMode(mode);
  });
}

void FastLine(QPainter& dc, const ProjektInfo* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2, QRgb rgb) {
  const DirectBuffer direct = DirectBufferOf(dc);
  QImage* image = direct.image;
  // Slopes and other composition modes are left to OrientedLine, as the loops below simply
  // overwrite pixels along one row or column.
  if (!image || (x1 != x2 && y1 != y2) || !direct.sourceOver) {
    OrientedLine(dc, x1, y1, x2, y2, QColor::fromRgb(rgb), p);
    return;
  }
  // Both points are swapped before the direction is tested, so a section column becomes a buffer
  // row here.
  if (IsVertical(p)) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  uchar* bits = direct.bits;
  const qsizetype stride = direct.stride;
  const int32_t w = direct.width, h = direct.height;
  if (x1 == x2) {
    if (y1 == y2 || x1 < 0 || x1 >= w) return;
    const int32_t top = std::max(y2 > y1 ? y1 : y2 + 1, 0), end = std::min(y2 > y1 ? y2 : y1 + 1, h);
    for (int32_t y = top; y < end; y++) reinterpret_cast<QRgb*>(bits + y * stride)[x1] = rgb;
  } else {
    if (y1 < 0 || y1 >= h) return;
    const int32_t left = std::max(x2 > x1 ? x1 : x2 + 1, 0), end = std::min(x2 > x1 ? x2 : x1 + 1, w);
    QRgb* row = reinterpret_cast<QRgb*>(bits + y1 * stride);
    for (int32_t x = left; x < end; x++) row[x] = rgb;
  }
}
