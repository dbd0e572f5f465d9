/*
 * Draws one-pixel-wide lines point by point, either in a dash pattern or by inverting the picture
 * beneath. Both kinds share one walk in unrotated coordinates and swap x and y per pixel when the
 * window is vertical. Pixels go straight into the image where the painter permits it, otherwise
 * through fillRect; solid lines are handed to OrientedLine.
 */
#include <algorithm>
#include <cstdlib>

#include "view/redraw.h"
#include "view/ui/draw.h"
#include "view/ui/vip_draw.h"

namespace {

// The back buffer behind a painter when pixels can be written straight
// into it (the canvas of a window: no transform, no clip).
QImage* DirectImage(QPainter& dc) {
  // Raw writes bypass the painter, so a clip or transform would be ignored; null sends the caller
  // to fillRect instead.
  if (!dc.device() || dc.device()->devType() != QInternal::Image || dc.hasClipping() ||
      !dc.transform().isIdentity())
    return nullptr;
  auto* image = static_cast<QImage*>(dc.device());
  return image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ? image : nullptr;
}

// Walks the pixels from (x1, y1) towards (x2, y2), the end point left out.
template <typename F>
void Walk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, F&& pixel) {
  // Bresenham: err decides whether x, y or both advance. From (0,0) to (3,1) it visits (0,0),
  // (1,0), (2,1); equal end points give no pixel.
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

// Runs alternate on and off, starting on. Style 3 repeats every 11 pixels: n = 8 falls on the
// single dot, n = 9 in the gap after it.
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
  QImage* image = DirectImage(dc);
  const QRgb rgb = ColorOf(c).rgb();
  Walk(x1, y1, x2, y2, [&](int32_t x, int32_t y, int32_t n) {
    if (!PatternOn(style, n)) return;
    if (vertical) std::swap(x, y);
    if (image) {
      // scanLine indexing does not clip, so points outside the image are dropped here.
      if (x >= 0 && y >= 0 && x < image->width() && y < image->height())
        reinterpret_cast<QRgb*>(image->scanLine(y))[x] = rgb;
    } else {
      dc.fillRect(QRect(x, y, 1, 1), ColorOf(c));
    }
  });
}

// Inverting is its own undo: the same call again restores the picture, provided nothing repainted
// those pixels in between.
void XorLine(QPainter& dc, const ProjektInfo* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const bool vertical = IsVertical(p);
  QImage* image = DirectImage(dc);
  Walk(x1, y1, x2, y2, [&](int32_t x, int32_t y, int32_t) {
    if (vertical) std::swap(x, y);
    if (image) {
      // The mask flips red, green and blue and leaves the top byte alone.
      if (x >= 0 && y >= 0 && x < image->width() && y < image->height())
        reinterpret_cast<QRgb*>(image->scanLine(y))[x] ^= 0x00FFFFFFu;
    } else {
      const QPainter::CompositionMode mode = dc.compositionMode();
      dc.setCompositionMode(QPainter::RasterOp_NotDestination);
      dc.fillRect(QRect(x, y, 1, 1), Qt::black);
      dc.setCompositionMode(mode);
    }
  });
}
