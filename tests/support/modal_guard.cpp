#include "tests/support/modal_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The answerers alive, on the window thread.
std::vector<const ModalAnswerer*>& Answerers() {
  static std::vector<const ModalAnswerer*> live;
  return live;
}

// A progress window is modal but ends by itself once its job is done: the
// program's own (CProgressDlg, known here by name alone) and Qt's.
bool EndsByItself(const QWidget* w) {
  return w->inherits("CProgressDlg") || qobject_cast<const QProgressDialog*>(w) != nullptr;
}

std::string Describe(const QWidget* w) {
  QString text;
  if (auto* box = qobject_cast<const QMessageBox*>(w)) {
    text = box->text();
    if (!box->informativeText().isEmpty()) text += "\n" + box->informativeText();
  } else {
    QStringList labels;
    for (const QLabel* l : w->findChildren<QLabel*>())
      if (!l->text().isEmpty()) labels << l->text();
    text = labels.join(" | ");
  }
  std::string what = "\"" + w->windowTitle().toStdString() + "\" (" + w->metaObject()->className();
  if (!w->objectName().isEmpty()) what += " " + w->objectName().toStdString();
  return what + "): " + text.toStdString();
}

// Given up on as a user gives up on a box: Cancel (Escape), or closed where
// that does not end it.
void GiveUp(QWidget* w) {
  if (!w->isVisible()) return;
  if (auto* d = qobject_cast<QDialog*>(w)) {
    d->reject();
    if (d->isVisible()) d->done(QDialog::Rejected);
  } else {
    w->close();
  }
}

class ModalGuard : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow() || !w->isModal() || EndsByItself(w) || ModalAnswerer::Answered(w)) return false;
    ADD_FAILURE() << "A modal window came up that nothing in the test answers: " << Describe(w);
    // After the show, once the window's own loop runs (a rejection inside
    // the show would leave its loop waiting for one more).
    QMetaObject::invokeMethod(
        w, [window = QPointer<QWidget>(w)] {
          if (window) GiveUp(window);
        },
        Qt::QueuedConnection);
    return false;
  }
};

void InstallModalGuard() {
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new ModalGuard(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallModalGuard)

ModalAnswerer::ModalAnswerer() : ModalAnswerer([](const QWidget*) { return true; }) {}

namespace {

const void* CurrentTest() { return ::testing::UnitTest::GetInstance()->current_test_info(); }

}  // namespace

ModalAnswerer::ModalAnswerer(std::function<bool(const QWidget*)> answers)
    : answers_(std::move(answers)), test_(CurrentTest()) {
  Answerers().push_back(this);
}

ModalAnswerer::ModalAnswerer(const char* objectName)
    : ModalAnswerer([name = QString(objectName)](const QWidget* w) { return w->objectName() == name; }) {}

ModalAnswerer::~ModalAnswerer() { std::erase(Answerers(), this); }

bool ModalAnswerer::InItsTest() const { return test_ == CurrentTest(); }

bool ModalAnswerer::Answered(const QWidget* window) {
  for (const ModalAnswerer* a : Answerers())
    if (a->InItsTest() && a->answers_(window)) return true;
  return false;
}

void AnswersWhileRunning(QTimer* timer, std::function<bool(const QWidget*)> answers) {
  auto answerer = std::make_shared<ModalAnswerer>(
      [timer = QPointer<QTimer>(timer), answers = std::move(answers)](const QWidget* w) {
        return timer && timer->isActive() && (!answers || answers(w));
      });
  // The connection, and the answerer it holds, ends with the timer.
  QObject::connect(timer, &QObject::destroyed, [answerer] {});
}

namespace {

void LookFor(const QString& title, std::function<void(QWidget*)> fn, std::shared_ptr<ModalAnswerer> answerer) {
  QTimer::singleShot(10, [title, fn = std::move(fn), answerer = std::move(answerer)] {
    if (!answerer->InItsTest()) return;
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->windowTitle() == title)
      fn(w);
    else
      LookFor(title, fn, answerer);
  });
}

}  // namespace

void WhenModal(const QString& title, std::function<void(QWidget*)> fn) {
  LookFor(title, std::move(fn),
          std::make_shared<ModalAnswerer>([title](const QWidget* w) { return w->windowTitle() == title; }));
}
