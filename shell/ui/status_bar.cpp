/*
 * Draws text and progress into one image per pane and repaints that pane at once. Text goes
 * through DrawText and progress through DrawLinesTo. Both use progressX_, the column the progress
 * has reached, counted in the status bar's coordinates and not the pane's. A run begins with
 * BeginProgressPane, which empties pane 0 and puts progressX_ back at its left edge; each later
 * step inverts the columns between the old and the new position.
 */
#include "shell/ui/status_bar.h"

#include <QPainter>
#include <QResizeEvent>

#include "res/strings.h"

const QColor CTevStatusBar::kBackground(0xC0, 0xC0, 0xC0);

CStatusPane::CStatusPane(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumHeight(fontMetrics().height() + 6);
  buffer_ = QImage(sizeHint(), QImage::Format_RGB32);
  buffer_.fill(CTevStatusBar::kBackground);
}

QSize CStatusPane::sizeHint() const {
  return QSize(std::max(minWidth_, 20), fontMetrics().height() + 6);
}

void CStatusPane::resizeEvent(QResizeEvent* e) {
  // At least 1 by 1, because a painter cannot begin on an empty image.
  QImage next(e->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  next.fill(CTevStatusBar::kBackground);
  if (!buffer_.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, buffer_);
  }
  // The new image must be in place before onResized runs, since that callback draws into buffer_.
  buffer_ = std::move(next);
  if (onResized) onResized();
}

void CStatusPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, buffer_);
}

CTevStatusBar::CTevStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(true);
  for (int i = 0; i < kPanes; ++i) {
    panes_[i] = new CStatusPane(this);
    if (i == 0) {
      addWidget(panes_[i], 1);  // the stretch pane
    } else {
      // The indicator text sets the width of panes 1 and 2.
      panes_[i]->SetMinimumTextWidth(
          panes_[i]->fontMetrics().horizontalAdvance(QString::fromUtf8(ResText(61357).data())) +
          8);
      addPermanentWidget(panes_[i]);
    }
  }
  for (int i = 0; i < kPanes; ++i) {
    ShowStatusText(i, QString());
    // A new size shows the pane's text again (progress lines are not kept).
    panes_[i]->onResized = [this, i] {
      // DrawText moves progressX_ to the pane's left edge. Putting it back lets a run that is
      // under way go on from the column it had reached.
      const int keep = progressX_;
      DrawText(i, texts_[i], true);
      progressX_ = keep;
    };
  }
}

PaneRect CTevStatusBar::PaneRectOf(int pane) const {
  const QRect g = panes_[pane]->geometry();
  // QRect::right() is left + width - 1, so the exclusive edge is computed: left 10 and width 50
  // give 60, not 59.
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// A pane number out of range is ignored. Without clear, the text is painted over the pane's
// picture and appended to texts_, which is what a resize draws again.
void CTevStatusBar::DrawText(int pane, const QString& text, bool clear) {
  if (pane < 0 || pane >= kPanes) return;
  CStatusPane* w = panes_[pane];
  QImage& img = w->Buffer();
  const PaneRect r = PaneRectOf(pane);
  progressX_ = r.left + 1;
  texts_[pane] = clear ? text : texts_[pane] + text;
  QPainter p(&img);
  const QRect local(0, 0, img.width(), img.height());
  if (clear) p.fillRect(local.adjusted(1, 1, -1, -1), kBackground);
  // A sunken border round the text, as the common status panes have.
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(local.topLeft(), local.topRight());
  p.drawLine(local.topLeft(), local.bottomLeft());
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(local.bottomLeft(), local.bottomRight());
  p.drawLine(local.topRight(), local.bottomRight());
  p.setPen(Qt::black);
  p.setFont(w->font());
  p.drawText(local.adjusted(3, 1, -2, -1), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             text);
  // The painter must let go of the image before Show, which repaints from it immediately.
  p.end();
  w->Show();
}

void CTevStatusBar::ShowStatusText(int pane, const QString& text) { DrawText(pane, text, true); }

void CTevStatusBar::ShowStatusMessage(const QString& text) { DrawText(0, text, false); }

void CTevStatusBar::ClearProgressPane() {
  CStatusPane* w = panes_[0];
  w->Buffer().fill(kBackground);
  texts_[0].clear();
  progressX_ = PaneRectOf(0).left + 1;
  w->Show();
}

void CTevStatusBar::BeginProgressPane(const QString& text) {
  ClearProgressPane();
  DrawText(0, text, false);
}

void CTevStatusBar::DrawLinesTo(int x) {
  const ColumnSpan span = ProgressColumns(progressX_, x);
  progressX_ = x;
  if (span.Empty()) return;
  CStatusPane* w = panes_[0];
  QImage& img = w->Buffer();
  const int left = PaneRectOf(0).left;
  QPainter p(&img);
  // Inverting ignores the brush colour and keeps the text under the bar readable. A column
  // inverted twice looks untouched again, so a run must pass each column once.
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  // From top + 1 to bottom - 1, the end point excluded.
  const int bottom = img.height() - 2;
  for (int c = span.first; c <= span.last; ++c) {
    // Columns count from the bar's edge, the image from the pane's: column 130 in a pane starting
    // at 100 is image column 30.
    const int lx = c - left;
    if (lx < 0 || lx >= img.width()) continue;
    p.fillRect(QRect(lx, 1, 1, std::max(0, bottom)), Qt::black);
  }
  p.end();
  w->Show();
}

void CTevStatusBar::DrawProgress(int64_t start, int64_t end, int64_t position) {
  DrawLinesTo(ProgressColumnForPosition(start, end, position, PaneRectOf(0)));
}

void CTevStatusBar::DrawPointerProgress(int64_t start, int64_t end, int64_t position) {
  // Outside a run nothing is drawn; without a column from PointerProgressColumn, progressX_ stays
  // where it was.
  if (!progressRunning_) return;
  if (auto x = PointerProgressColumn(start, end, position, PaneRectOf(0))) DrawLinesTo(*x);
}
