#pragma once
// Paints a repaint of the FFT filter's plot into a back buffer: the whole
// plot with its labels, or only a span, nothing outside it touched. ui
// thread.
#include <QColor>

#include "spectral/fft_display.h"

class QImage;
class QFont;

QColor PlotColourOf(PlotColour colour);
void PaintPlotScene(QImage& image, const PlotScene& scene, const QFont& font);
