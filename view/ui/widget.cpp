#include "view/ui/widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "view/services/play.h"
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
  if (event->button() == Qt::MiddleButton) {
    if (projekt_) EngineTogglePlay(projekt_, 0);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void ProjektViewWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) {
    QWidget::keyPressEvent(event);
    return;
  }
  // A held key toggles once: its repeats are no new press.
  if (!event->isAutoRepeat() && projekt_) EngineTogglePlay(projekt_, 0);
  event->accept();
}
