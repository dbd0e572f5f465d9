/*
 * Turns a PlotScene, lists of boxes, lines and texts in image coordinates, into pixels of a
 * QImage. PaintPlotScene fills the boxes first, draws the lines over them and the texts last, so a
 * later kind covers an earlier one, and takes its colours from PlotColourOf. A scene that is not
 * full is clipped to its span, and the image keeps its earlier pixels elsewhere.
 */
#include "spectral/ui/fft_plot_image.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>

QColor PlotColourOf(PlotColour colour) {
  switch (colour) {
    case PlotColour::Background: return QColor(0, 0, 0);
    case PlotColour::Surround: return QColor(192, 192, 192);
    case PlotColour::Grid: return QColor(0, 128, 0);
    case PlotColour::Spectrum: return QColor(255, 255, 0);
    case PlotColour::Result: return QColor(0, 255, 255);
    case PlotColour::Filter: return QColor(255, 0, 0);
    case PlotColour::LeftText: return QColor(0, 0, 255);
    case PlotColour::RightText: return QColor(255, 0, 0);
    case PlotColour::VolumeText: return QColor(0, 0, 0);
  }
  return QColor(0, 0, 0);
}

void PaintPlotScene(QImage& image, const PlotScene& scene, const QFont& font) {
  QPainter p(&image);
  // Crisp lines: a partial repaint must meet the pixels left beside it.
  p.setRenderHint(QPainter::Antialiasing, false);
  if (!scene.full)
    p.setClipRect(QRect(QPoint(scene.clipLeft, scene.clipTop), QPoint(scene.clipRight, scene.clipBottom)));
  for (const PlotFill& f : scene.fills) {
    // A QRect made from two points includes both corners: left 10 and right 19 give 10 columns.
    const QRect r = QRect(QPoint(f.left, f.top), QPoint(f.right, f.bottom)).normalized();
    p.fillRect(r, PlotColourOf(f.colour));
  }
  QPen pen;
  // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation.
  pen.setWidth(0);
  PlotColour last = PlotColour::Background;
  bool set = false;
  for (const PlotLine& l : scene.lines) {
    // Without `set`, a first line in Background would equal the starting `last` and be drawn with
    // the painter's default pen.
    if (!set || l.colour != last) {
      pen.setColor(PlotColourOf(l.colour));
      p.setPen(pen);
      last = l.colour;
      set = true;
    }
    p.drawLine(QPointF(l.x0, l.y0), QPointF(l.x1, l.y1));
  }
  if (!scene.texts.empty()) {
    p.setFont(font);
    for (const PlotText& t : scene.texts) {
      p.setPen(PlotColourOf(t.colour));
      // drawText takes the baseline, while t.y is the top of the text, hence the ascent.
      p.drawText(QPoint(t.x, t.y + p.fontMetrics().ascent()), QString::fromStdString(t.text));
    }
  }
}
