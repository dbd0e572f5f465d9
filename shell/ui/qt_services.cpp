#include "shell/ui/qt_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "platform/msg/msg.h"
#include "platform/ui/messages.h"

namespace {

QMessageBox::Icon IconOf(unsigned style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

UiAnswer QtUiServices::ShowMessageBox(const MessageBoxRequest& request) {
  QMessageBox box(IconOf(request.style), "Tessaroven", QString::fromStdString(request.text),
                  QMessageBox::NoButton, parent_);
  static const char* const kLabels[][3] = {
      {"OK", nullptr, nullptr},       {"OK", "Cancel", nullptr},  {"&Abort", "&Retry", "&Ignore"},
      {"&Yes", "&No", "Cancel"},      {"&Yes", "&No", nullptr},   {"&Retry", "Cancel", nullptr}};
  unsigned type = request.style & MB_TYPEMASK;
  if (type > 5) type = 0;
  QAbstractButton* buttons[3] = {};
  for (int i = 0; i < 3 && kLabels[type][i]; ++i)
    buttons[i] = box.addButton(kLabels[type][i], QMessageBox::AcceptRole);
  box.exec();
  for (int i = 0; i < 3; ++i)
    if (buttons[i] && box.clickedButton() == buttons[i])
      return static_cast<UiAnswer>(static_cast<int>(UiAnswer::Button1) + i);
  return UiAnswer::Escape;
}

UiAnswer QtUiServices::ShowQuestion(const QuestionRequest& request) {
  QMessageBox box(QMessageBox::Question, "Tessaroven", QString::fromStdString(request.text),
                  QMessageBox::NoButton, parent_);
  QPushButton* ok = box.addButton(QString::fromStdString(request.captions.at(0)),
                                  QMessageBox::AcceptRole);
  QPushButton* ignore = request.captions.size() > 2
                            ? box.addButton(QString::fromStdString(request.captions[2]),
                                            QMessageBox::ActionRole)
                            : nullptr;
  QPushButton* cancel = box.addButton(QString::fromStdString(request.captions.at(1)),
                                      QMessageBox::RejectRole);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == ok) return UiAnswer::Button1;
  if (ignore && box.clickedButton() == ignore) return UiAnswer::Button3;
  if (box.clickedButton() == cancel) return UiAnswer::Button2;
  return UiAnswer::Escape;
}

void QtUiServices::ShowStatusText(int pane, const std::string& text) {
  if (status_ && pane == 0) {
    status_->showMessage(QString::fromStdString(text));
    status_->repaint();
  }
}

std::optional<FileDialogResult> QtUiServices::ChooseFile(const FileDialogRequest& request) {
  // "Text|*.a;*.b|..." becomes Qt's "Text (*.a *.b);;..."
  QStringList parts = QString::fromStdString(request.filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  QString selected = request.filterIndex >= 1 && request.filterIndex <= filters.size()
                         ? filters[request.filterIndex - 1]
                         : QString();
  QString title = QString::fromStdString(request.title);
  QString start = QString::fromStdString(request.initialPath);
  QString path = request.save
                     ? QFileDialog::getSaveFileName(parent_, title, start, filters.join(";;"), &selected)
                     : QFileDialog::getOpenFileName(parent_, title, start, filters.join(";;"), &selected);
  if (path.isEmpty()) return std::nullopt;
  FileDialogResult r;
  r.path = path.toStdString();
  r.filterIndex = static_cast<int>(filters.indexOf(selected)) + 1;
  if (r.filterIndex < 1) r.filterIndex = 1;
  return r;
}

std::optional<std::string> QtUiServices::ChooseDirectory(const std::string& title,
                                                        const std::string& initialPath) {
  QString dir = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title),
                                                  QString::fromStdString(initialPath));
  if (dir.isEmpty()) return std::nullopt;
  return dir.toStdString();
}

ScreenSize QtUiServices::GetScreenSize() {
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QSize size = s->size();
    return {size.width(), size.height()};
  }
  return {};
}

void ConnectMessageQueueToEventLoop(QObject* context) {
  auto* timer = new QTimer(context);
  timer->setSingleShot(true);
  auto pump = [timer] {
    PumpMessages();
    int64_t next = MsUntilNextDue();
    if (next >= 0) timer->start(static_cast<int>(next));
  };
  QObject::connect(timer, &QTimer::timeout, context, pump);
  SetMsgWakeHook([context, pump] { QMetaObject::invokeMethod(context, pump, Qt::QueuedConnection); });
}
