#pragma once
// The oscillograph's canvas over a back buffer (a 32-bit QImage): fills and
// lines through QPainter, dots written straight into the scan line.
#include <QImage>
#include <QPainter>
#include <QPoint>

#include "engine/transport/oscillograph.h"

class OsciImageCanvas final : public OsciCanvas {
 public:
  QImage image;
  static QRgb ToRgb(uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
  void Fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t color) override {
    QPainter p(&image);
    p.fillRect(QRect(l, t, r - l, b - t), QColor(ToRgb(color)));
  }
  void Polyline(const OsciPoint* points, int32_t n, uint32_t color) override {
    if (n < 2) return;
    QPainter p(&image);
    p.setPen(QColor(ToRgb(color)));
    static_assert(sizeof(OsciPoint) == sizeof(QPoint), "points are passed as they are");
    p.drawPolyline(reinterpret_cast<const QPoint*>(points), n);
  }
  void Pixel(int32_t x, int32_t y, uint32_t color) override {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
      reinterpret_cast<QRgb*>(image.scanLine(y))[x] = ToRgb(color);
  }
};
