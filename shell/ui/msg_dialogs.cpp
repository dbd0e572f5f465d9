/*
 * Builds two modal question boxes from a wrapped text and a row of buttons. Each constructor sets
 * the title, sizes the box from it, then wires every button to done() with its id, which exec()
 * hands back. Button() maps the same ids to the widgets, so its numbers must match those given to
 * done().
 */
#include "shell/ui/msg_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* MakeText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setMinimumHeight(40);
  return label;
}

// What a title bar holds besides the title: the icon, three buttons and
// the margins between them (measured on the common desktops).
constexpr int kTitleBarAllowance = 170;

}  // namespace

// Call it after setWindowTitle, since it measures the title the box has at that moment. A title 90
// pixels wide gives 90 + 170 = 260.
int TitleRoom(const QWidget* box) {
  return box->fontMetrics().horizontalAdvance(box->windowTitle()) + kTitleBarAllowance;
}

CMsgDialog::CMsgDialog(const QString& text, const QString& first, const QString& second,
                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Tessaroven");
  setMinimumWidth(TitleRoom(this));
  setModal(true);
  text_ = MakeText(text, this);
  ok_ = new QPushButton(first, this);
  cancel_ = new QPushButton(second, this);
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  // With autoDefault off, Cancel does not become the default when it gets the focus: Enter still
  // presses OK, while Space presses Cancel.
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(2); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addLayout(buttons);
  ok_->setFocus();
}

void CMsgDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  raise();
  activateWindow();
}

// Null for an id other than 1 and 2.
QPushButton* CMsgDialog::Button(int id) const {
  return id == 1 ? ok_ : id == 2 ? cancel_ : nullptr;
}

CMsgIgnoreDialog::CMsgIgnoreDialog(const QString& text, const QString& okCaption,
                                   const QString& cancelCaption, const QString& ignoreCaption,
                                   QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Tessaroven");
  setMinimumWidth(TitleRoom(this));
  setModal(true);
  text_ = MakeText(text, this);
  ok_ = new QPushButton(okCaption, this);
  // Made between OK and Cancel because Tab follows the order of creation, which here matches the
  // order on screen.
  ignore_ = new QPushButton(ignoreCaption, this);
  cancel_ = new QPushButton(cancelCaption, this);
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  ignore_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, [this] { done(1); });
  connect(ignore_, &QPushButton::clicked, this, [this] { done(5); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(2); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(ignore_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addLayout(buttons);
  ok_->setFocus();
}

QPushButton* CMsgIgnoreDialog::Button(int id) const {
  switch (id) {
    case 1: return ok_;
    case 2: return cancel_;
    case 5: return ignore_;
    default: return nullptr;
  }
}
