/*
 * Draws a text log in a modeless dialog with two scroll bars of its own. A new line or a resize
 * goes through Relayout, which has the ResultLog work out the scroll extents for the canvas size
 * and copies extents and offsets into the bars. User scrolling runs the other way: the bar's
 * action goes to the log, and the log's offset is written back to the bar. The log's offsets are
 * what the canvas draws by; the bars only mirror them.
 */
#include "shell/ui/results_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>

#include "widgets/fader_scroll.h"

// The log drawn with the window's offsets: white, then each visible line.
class CResult::Canvas : public QWidget {
 public:
  explicit Canvas(CResult* owner) : QWidget(owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const ResultLog& log = owner_->log_;
    for (const ResultLog::Line& l : log.Lines()) {
      // Offsets are scroll positions negated: with OffsetY at -40, a line whose top is 100 is
      // drawn at y 60.
      const QRect r(log.OffsetX(), l.top + log.OffsetY(), l.width, l.height);
      // The loop counts on the log keeping its lines from top to bottom; the first one below the
      // exposed area ends it.
      if (r.top() > e->rect().bottom()) break;
      if (r.intersects(e->rect())) p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(l.text));
    }
  }

 private:
  CResult* owner_;
};

CResult::CResult(QWidget* parent) : QDialog(parent), parent_(parent) {
  setWindowTitle("Results Window");
  setSizeGripEnabled(true);
  setModal(false);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  auto* menu = new QMenuBar(this);
  QMenu* log = menu->addMenu("&Log");
  clear_ = log->addAction("Clear", this, &CResult::Clear);
  clear_->setData(5005);
  log->addAction("Close", this, &CResult::CloseLog)->setData(5008);
  grid->setMenuBar(menu);
  canvas_ = new Canvas(this);
  vertical_ = new QScrollBar(Qt::Vertical, this);
  horizontal_ = new QScrollBar(Qt::Horizontal, this);
  grid->addWidget(canvas_, 0, 0);
  grid->addWidget(vertical_, 0, 1);
  grid->addWidget(horizontal_, 1, 0);
  // actionTriggered comes after the slider position has moved but before the value follows, so
  // Scrolled can still replace the position. Relayout's own setSliderPosition does not raise it.
  connect(vertical_, &QAbstractSlider::actionTriggered, this,
          [this](int action) { Scrolled(vertical_, true, action); });
  connect(horizontal_, &QAbstractSlider::actionTriggered, this,
          [this](int action) { Scrolled(horizontal_, false, action); });
  vertical_->setEnabled(false);
  horizontal_->setEnabled(false);
  clear_->setEnabled(false);
  resize(480, 300);
}

int CResult::MsgCBFunc(int32_t type, std::span<const MsgPiece> pieces) {
  return MessageCallback(type, pieces);
}

void CResult::AddLine(const QString& text) {
  const QFontMetrics m(canvas_->font());
  log_.AddLine(text.toStdString(), m.horizontalAdvance(text) + 4, m.height());
  clear_->setEnabled(true);
  Relayout();
}

void CResult::Relayout() {
  int maxX = 0, maxY = 0;
  log_.Resize(canvas_->width(), canvas_->height(), &maxX, &maxY);
  // The range goes first, because setSliderPosition is held within it.
  vertical_->setRange(0, maxY);
  vertical_->setPageStep(std::max(1, canvas_->height()));
  vertical_->setEnabled(maxY > 0);
  vertical_->setSliderPosition(-log_.OffsetY());
  horizontal_->setRange(0, maxX);
  horizontal_->setPageStep(std::max(1, canvas_->width()));
  horizontal_->setEnabled(maxX > 0);
  horizontal_->setSliderPosition(-log_.OffsetX());
  // repaint draws at once, so a new line shows even before the caller returns to the event loop.
  canvas_->repaint();
}

void CResult::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (isMinimized()) return;
  // Settles a pending layout, so that Relayout measures the canvas at its new size.
  layout()->activate();
  Relayout();
}

void CResult::Scrolled(QScrollBar* bar, bool vertical, int action) {
  const int code = FaderScrollCodeOf(action);
  // An action without a scroll code leaves the log alone.
  if (code < 0) return;
  const int position = bar->sliderPosition();
  const bool moved = vertical ? log_.ScrollVertical(code, position) : log_.ScrollHorizontal(code, position);
  // The log's own step replaces the bar's.
  bar->setSliderPosition(vertical ? -log_.OffsetY() : -log_.OffsetX());
  if (moved) canvas_->repaint();
}

void CResult::Clear() {
  log_.Clear();
  canvas_->repaint();
  vertical_->setSliderPosition(0);
  horizontal_->setSliderPosition(0);
  // The ranges keep their old values until the next Relayout, so the bars are disabled by hand.
  vertical_->setEnabled(false);
  horizontal_->setEnabled(false);
  clear_->setEnabled(false);
}

void CResult::CloseLog() {
  // Only hides: the lines stay, and AddLine can go on adding to them.
  hide();
  if (parent_) parent_->setFocus();
}

void CResult::closeEvent(QCloseEvent* e) {
  // The window and its log stay until the object goes.
  e->ignore();
  CloseLog();
}
