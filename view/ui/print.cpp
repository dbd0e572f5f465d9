#include "view/ui/print.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <string>

#include "model/project/projekt.h"
#include "platform/ui/messages.h"
#include "view/ui/draw/draw.h"
#include "view/ui/view.h"

bool PrintProjektView(ProjektInfo* p, QWidget* widget) {
  if (!p || !widget) return false;
  QPrinter printer(QPrinter::HighResolution);
  // The job's name, and on X11 the file name offered for a PDF.
  printer.setDocName(QString::fromStdString(p->pi_Name));
  // Project windows are mostly wider than high.
  printer.setPageOrientation(widget->width() >= widget->height() ? QPageLayout::Landscape
                                                                 : QPageLayout::Portrait);
  QPrintDialog dialog(&printer, widget->window());
  if (dialog.exec() != QDialog::Accepted) return false;
  // The window's own paint, so that the page shows what the window does.
  OnDraw(p, widget);
  ViewCanvas* canvas = CanvasOf(p);
  if (!canvas || canvas->Image().isNull()) return false;
  QPainter page;
  if (!page.begin(&printer)) {
    const std::string where = printer.outputFileName().isEmpty() ? printer.printerName().toStdString()
                                                                 : printer.outputFileName().toStdString();
    MessageBoxText("The window could not be printed on " + where + ".");
    return false;
  }
  // Waveforms are thin lines: a lossy picture would blur them.
  page.setRenderHint(QPainter::LosslessImageRendering);
  page.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage& picture = canvas->Image();
  const QRect area = page.viewport();
  page.drawImage(QRect(area.topLeft(), picture.size().scaled(area.size(), Qt::KeepAspectRatio)), picture);
  const bool printed = page.end();
  widget->update();
  return printed;
}
