#pragma once
// The oscillograph's canvas over a back buffer (a 32-bit QImage): fills and
// through QPainter, lines and dots written straight into the scan lines.
#include <QImage>
#include <QPainter>
#include <QPoint>

#include <cstdlib>

#include "engine/transport/oscillograph.h"

class OsciImageCanvas final : public OsciCanvas {
 public:
  QImage image;
  static QRgb ToRgb(uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
  void Fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t color) override {
    QPainter p(&image);
    p.fillRect(QRect(l, t, r - l, b - t), QColor(ToRgb(color)));
  }
  // Lines one pixel wide, set pixel by pixel: a buffer's trace has as many
  // short segments as the area has columns, too many for a painter's stroker.
  void Polyline(const OsciPoint* points, int32_t n, uint32_t color) override {
    if (image.isNull()) return;
    Target t{reinterpret_cast<QRgb*>(image.bits()), image.bytesPerLine() / 4, image.width(), image.height(),
             ToRgb(color)};
    for (int32_t i = 0; i + 1 < n; ++i) Segment(t, points[i], points[i + 1]);
  }
  void Pixel(int32_t x, int32_t y, uint32_t color) override {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
      reinterpret_cast<QRgb*>(image.scanLine(y))[x] = ToRgb(color);
  }

 private:
  struct Target {
    QRgb* bits;
    qsizetype stride;  // pixels per scan line
    int32_t width, height;
    QRgb rgb;
  };
  static void Segment(const Target& t, OsciPoint a, OsciPoint b) {
    const int32_t dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int32_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
      if (a.x >= 0 && a.y >= 0 && a.x < t.width && a.y < t.height) t.bits[a.y * t.stride + a.x] = t.rgb;
      if (a.x == b.x && a.y == b.y) return;
      const int32_t e2 = 2 * err;
      if (e2 >= dy) err += dy, a.x += sx;
      if (e2 <= dx) err += dx, a.y += sy;
    }
  }
};
