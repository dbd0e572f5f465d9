/*
 * Shows the progress of a CD job in a modeless window whose content comes from its MsgBarRules.
 * The job changes the rules and calls PumpCDWriteMessages, which lets input in and then copies the
 * rules' state into the widgets. The strip and the animation hold no state of their own and read
 * the rules or the window when they paint. The parent stays disabled from construction to
 * destruction.
 */
#include "cd/ui/status_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/msg/msg.h"

namespace {

// The progress strip: red from its left edge to the painted width.
class Strip final : public QWidget {
 public:
  Strip(const MsgBarRules& rules, QWidget* parent) : QWidget(parent), rules_(rules) {
    setObjectName("2004");
    setFixedSize(170, 10);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.fillRect(QRect(0, 0, rules_.PaintedWidth(), height()), Qt::red);
  }

 private:
  const MsgBarRules& rules_;
};

// Our own animation: a ring of twelve dots, one of them lit per frame.
class Animation final : public QWidget {
 public:
  Animation(const CdStatusWindow& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setObjectName("30001");
    setFixedSize(32, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
      // Twelve steps of 30 degrees around the centre (16, 16). Dot 0 lies at (27, 16) and dot 3 at
      // (16, 27); y grows downwards, so the light runs clockwise.
      const double a = i * M_PI / 6;
      const QPointF c(16 + 11 * std::cos(a), 16 + 11 * std::sin(a));
      const bool lit = owner_.Animating() && i == owner_.AnimationFrame() % 12;
      p.setBrush(lit ? QColor(Qt::red) : palette().mid().color());
      p.setPen(Qt::NoPen);
      p.drawEllipse(c, 2.5, 2.5);
    }
  }

 private:
  const CdStatusWindow& owner_;
};

}  // namespace

CdStatusWindow::CdStatusWindow(bool withProgress, QWidget* parent)
    : QDialog(parent, Qt::Dialog), rules_(withProgress), parent_(parent) {
  setObjectName(withProgress ? "2108" : "106");
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  if (withProgress) {
    animation_ = new Animation(*this, this);
    top->addWidget(animation_);
  }
  line_ = new QLabel(this);
  line_->setObjectName("3718");
  line_->setMinimumWidth(300);
  top->addWidget(line_, 1);
  layout->addLayout(top);
  if (withProgress) {
    second_ = new QLabel(this);
    second_->setObjectName("3719");
    layout->addWidget(second_);
    strip_ = new Strip(rules_, this);
    layout->addWidget(strip_);
    rules_.SetStripWidth(strip_->width());
    rules_.SetRange(1);
  }
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("2");
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    rules_.Cancel();
    cancel_->setEnabled(rules_.CancelEnabled());
  });
  if (parent) {
    // Remembered because the parent may already be disabled, for example by another status window;
    // the destructor must not enable it too early then.
    parentWasEnabled_ = parent->isEnabled();
    // Centred over the parent.
    adjustSize();
    const QRect r = parent->frameGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  if (parent) parent->setEnabled(false);
  // Disabling a parent in Qt disables its children as well, this window included. A child that is
  // a window can be enabled again on its own, but only after the parent's call, or Cancel would be
  // dead.
  setEnabled(true);
}

CdStatusWindow::~CdStatusWindow() {
  // parent_ is a QPointer and turns null if the parent was destroyed first.
  if (parent_ && parentWasEnabled_) parent_->setEnabled(true);
}

// Template 106 has no second line, strip or animation, hence the null checks. The animation moves
// one dot per call, so its speed follows how often the job pumps.
void CdStatusWindow::Refresh() {
  if (rules_.CancelEnabled() != cancel_->isEnabled()) cancel_->setEnabled(rules_.CancelEnabled());
  line_->setText(QString::fromStdString(rules_.ShownLine(MsgClockNowMs())));
  if (second_) second_->setText(QString::fromStdString(rules_.SecondLine()));
  if (strip_) strip_->update();
  if (animation_ && animating_) {
    ++frame_;
    animation_->update();
  }
}

void CdStatusWindow::PumpCDWriteMessages() {
  PumpMessages();
  QApplication::processEvents();
  // Last, so that the effect of a Cancel click handled just above shows at once.
  Refresh();
}

namespace {

// The program's main window. The window active at the moment may be a
// message box or a tool window: a status window over it left the main
// window enabled, so that the project being written could be edited or
// closed during the write.
QWidget* MainFrame() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) return w;
  // May be null when no window is active; the status window then has no parent to centre over or
  // disable.
  return QApplication::activeWindow();
}

struct CdStatusWindowsQt final : CdStatusWindows {
  CdStatusBar* MsgBarCreate(bool withProgress) override { return new CdStatusWindow(withProgress, MainFrame()); }
};

}  // namespace

void InstallCdDialogs() {
  static CdStatusWindowsQt windows;
  Service<CdStatusWindows>::Install(&windows);
  InstallCdModalDialogs();
}
