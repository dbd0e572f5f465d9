#include "view/ui/widget.h"

#include <QPaintEvent>
#include <QPainter>

#include "view/ui/view.h"

ProjektViewWidget::ProjektViewWidget(ProjektInfo* projekt, QWidget* parent)
    : QWidget(parent), projekt_(projekt) {
  setFocusPolicy(Qt::StrongFocus);
  // The back buffer covers every pixel; nothing is to be erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProjektViewWidget::paintEvent(QPaintEvent* event) {
  QPainter screen(this);
  PaintProjektView(projekt_, this, screen, event->rect());
}

void ProjektViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizeProjektView(projekt_, this);
}

void ProjektViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  ActivateProjektView(projekt_, true);
}

void ProjektViewWidget::mousePressEvent(QMouseEvent* event) {
  // A click into a window that has the focus already activates nothing anew.
  if (!hasFocus()) ActivateProjektView(projekt_, false);
  QWidget::mousePressEvent(event);
}
