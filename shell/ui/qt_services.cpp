#include "shell/ui/qt_services.h"

#include "shell/ui/choice_dialogs.h"
#include "shell/ui/file_dialog.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QSpacerItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "model/project/projekt.h"
#include "platform/msg/msg.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "shell/ui/main_window.h"
#include "shell/ui/msg_dialogs.h"
#include "shell/ui/status_bar.h"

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

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kAbortCommand = 33196;
constexpr int kNewFolderButton = 61993;
constexpr int kNewFolderPrompt = 61994;

}  // namespace

// The event loop counts as starved once it has not waited for this long: a
// long operation is running on this thread.
constexpr qint64 kStarvedMs = 50;

QtUiServices::QtUiServices(CMainFrame* frame) : frame_(frame) {
  clock_.start();
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                     [this] { lastIdleMs_ = clock_.elapsed(); });
  // Keys held down are followed all the time (without taking any event).
  qApp->installEventFilter(this);
}

QtUiServices::~QtUiServices() { qApp->removeEventFilter(this); }

void QtUiServices::SetFrame(CMainFrame* frame) {
  frame_ = frame;
  // The keys held down and the abort key are seen before the frame's
  // accelerators take them: the filter installed last runs first.
  qApp->removeEventFilter(this);
  qApp->installEventFilter(this);
}

QWidget* QtUiServices::Parent() const { return frame_; }

bool QtUiServices::Polling() const { return InsideOperationPoll(); }

UiAnswer QtUiServices::ShowMessageBox(const MessageBoxRequest& request) {
  QMessageBox box(IconOf(request.style),
                  request.caption.empty() ? QString("Tessaroven") : Q(request.caption),
                  Q(request.text), QMessageBox::NoButton,
                  Parent());
  // Every box holds the whole program until it is answered, whichever
  // window asked: an action started again behind it would stack a second
  // box on the first.
  box.setWindowModality(Qt::ApplicationModal);
  static const char* const kLabels[][3] = {
      {"OK", nullptr, nullptr},       {"OK", "Cancel", nullptr},  {"&Abort", "&Retry", "&Ignore"},
      {"&Yes", "&No", "Cancel"},      {"&Yes", "&No", nullptr},   {"&Retry", "Cancel", nullptr}};
  unsigned type = request.style & MB_TYPEMASK;
  if (type > 5) type = 0;
  QAbstractButton* buttons[3] = {};
  for (int i = 0; i < 3 && kLabels[type][i]; ++i)
    buttons[i] = box.addButton(kLabels[type][i], QMessageBox::AcceptRole);
  // A short text makes a narrow box whose title the window manager cuts; the
  // box sizes itself, so the room is a spacer across its grid.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleRoom(&box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  box.exec();
  for (int i = 0; i < 3; ++i)
    if (buttons[i] && box.clickedButton() == buttons[i])
      return static_cast<UiAnswer>(static_cast<int>(UiAnswer::Button1) + i);
  return UiAnswer::Escape;
}

UiAnswer QtUiServices::ShowQuestion(const QuestionRequest& request) {
  const QString first = request.captions.size() > 0 ? Q(request.captions[0]) : QString();
  const QString second = request.captions.size() > 1 ? Q(request.captions[1]) : QString();
  int code;
  if (request.captions.size() > 2) {
    CMsgIgnoreDialog dlg(Q(request.text), first, second, Q(request.captions[2]));
    code = dlg.exec();
  } else {
    CMsgDialog dlg(Q(request.text), first, second);
    code = dlg.exec();
  }
  switch (code) {
    case 1: return UiAnswer::Button1;
    case 5: return UiAnswer::Button3;
    default: return UiAnswer::Button2;  // Cancel, Escape and closing alike
  }
}

void QtUiServices::ShowStatusText(int pane, const std::string& text) {
  if (frame_) frame_->StatusBar()->ShowStatusText(pane, Q(text));
}

void QtUiServices::StartProgress(const std::string& text) {
  if (!frame_) return;
  frame_->StatusBar()->SetProgressRunning(true);
  frame_->StatusBar()->BeginProgressPane(Q(text));
}

void QtUiServices::SetProgress(int64_t done, int64_t total) {
  if (frame_) frame_->StatusBar()->DrawProgress(0, total, done);
}

void QtUiServices::EndProgress() {
  if (!frame_) return;
  frame_->StatusBar()->SetProgressRunning(false);
  frame_->StatusBar()->ClearProgressPane();
}

void QtUiServices::DrawPointerProgress(int64_t start, int64_t end, int64_t position) {
  if (frame_) frame_->StatusBar()->DrawPointerProgress(start, end, position);
}

namespace {

// A menu of the frame (its bar or a menu it opened): the way to the abort
// command while a long operation runs.
bool IsMenu(QObject* o) {
  for (; o; o = o->parent())
    if (qobject_cast<QMenuBar*>(o) || qobject_cast<QMenu*>(o)) return true;
  return false;
}

}  // namespace

bool QtUiServices::eventFilter(QObject* watched, QEvent* e) {
  const bool polling = Polling();
  switch (e->type()) {
    // The release of a key whose press closed a window, or that went down
    // while another window had the keyboard, may never come here: once the
    // keyboard moves, no key counts as held any longer (a press is still
    // reported once).
    case QEvent::Hide:
    case QEvent::Close:
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) held_.clear();
      return e->type() == QEvent::Close && polling;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      held_.clear();
      return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(e);
      int vk = 0;
      if (k->key() == Qt::Key_Escape) vk = VK_ESCAPE;
      if (k->key() == Qt::Key_Space) vk = VK_SPACE;
      if (vk) {
        if (e->type() == QEvent::KeyPress) {
          held_.insert(vk);
          // A held key's repeats are no new presses.
          if (!k->isAutoRepeat()) pressedSince_.insert(vk);
          if (polling) latched_.insert(vk);
        } else if (!k->isAutoRepeat()) {
          held_.erase(vk);
        }
      }
      if (!polling) return false;
      if (vk == VK_ESCAPE) return true;
      if (e->type() == QEvent::KeyPress && frame_ && frame_->AcceleratorOf(k) == kAbortCommand)
        RequestAbortAfterPoll();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        if (e->type() == QEvent::MouseButtonPress) {
          held_.insert(VK_RBUTTON);
          pressedSince_.insert(VK_RBUTTON);
        } else {
          held_.erase(VK_RBUTTON);
        }
      }
      // The menus answer (only the abort command runs from them meanwhile).
      return polling && !IsMenu(watched);
    case QEvent::MouseMove:
      return polling && !IsMenu(watched);
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
      return polling;
    default:
      return false;
  }
}

bool QtUiServices::MovePointer(ProjektInfo* projekt, int32_t clientX, int32_t clientY) {
  auto* view = projekt ? static_cast<QWidget*>(projekt->pi_View) : nullptr;
  if (!view) return false;
  const QPoint target = view->mapToGlobal(QPoint(clientX, clientY));
  QCursor::setPos(target);
  return QCursor::pos() == target;
}

void QtUiServices::KeepResponsive() {
  if (Polling() || clock_.elapsed() - lastIdleMs_ < kStarvedMs) return;
  SetInsideOperationPoll(true);
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  SetInsideOperationPoll(false);
  if (TakeAbortRequest()) {
    // Outside the poll, so that the question it asks can be answered.
    if (frame_) frame_->RunAbortCommand();
  }
}

bool QtUiServices::IsKeyDown(int virtualKey) {
  if (virtualKey == VK_SHIFT)
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
  if (virtualKey == VK_CONTROL)
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
  KeepResponsive();
  const bool down = held_.count(virtualKey) || latched_.count(virtualKey);
  latched_.erase(virtualKey);
  return down;
}

void QtUiServices::ForgetKey(int virtualKey) {
  held_.erase(virtualKey);
  latched_.erase(virtualKey);
  pressedSince_.erase(virtualKey);
}

int QtUiServices::AsyncKeyState(int virtualKey) {
  const int state = (held_.count(virtualKey) ? 0x8000 : 0) | (pressedSince_.count(virtualKey) ? 0x1 : 0);
  pressedSince_.erase(virtualKey);
  return state;
}

bool QtUiServices::OpenProjektWindow(ProjektInfo* projekt, bool minimised) {
  return frame_ && frame_->CreateProjektWindow(projekt, minimised) != nullptr;
}

bool QtUiServices::CloseProjektWindow(ProjektInfo* projekt) {
  CTevMDIChildWnd* w = CMainFrame::WindowOf(projekt);
  if (!w) return false;
  w->close();
  return true;
}

bool QtUiServices::ActivateProjektWindow(ProjektInfo* projekt) {
  CTevMDIChildWnd* w = CMainFrame::WindowOf(projekt);
  if (!w || !w->mdiArea()) return false;
  // A window hidden by Window > Hide all physical Projects comes back.
  if (w->isHidden()) w->show();
  w->mdiArea()->setActiveSubWindow(w);
  return true;
}

std::optional<FileDialogResult> QtUiServices::ChooseFile(const FileDialogRequest& request) {
  // "Text|*.a;*.b|..." becomes Qt's "Text (*.a *.b);;..."
  QStringList parts = Q(request.filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].isEmpty())
      filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  // Qt's own dialog, the same on every desktop: a desktop's dialog would not
  // take a new name in an open dialog, nor let its OK button be named.
  ProgramFileDialog dialog(Parent(), Q(request.title), Q(request.initialPath));
  // The descriptions already name their patterns.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save || !request.fileMustExist ? QFileDialog::AnyFile
                                                            : QFileDialog::ExistingFile);
  // An open dialog asks nothing about a name that exists: its caller decides.
  if (!request.save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.acceptLabel.empty()) dialog.setLabelText(QFileDialog::Accept, Q(request.acceptLabel));
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(Q(request.defaultExtension));
  dialog.setNameFilters(filters);
  if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
    dialog.selectNameFilter(filters[request.filterIndex - 1]);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  FileDialogResult r;
  r.path = chosen.front().toStdString();
  r.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  if (r.filterIndex < 1) r.filterIndex = 1;
  return r;
}

std::optional<std::string> QtUiServices::ChooseDirectory(const std::string& title,
                                                        const std::string& initialPath) {
  // Qt's own dialog showing folders only. A new folder is only named here:
  // the caller asks whether to make it, so the dialog's own button, which
  // would make one at once, is off (read-only) and ours asks for a name.
  ProgramFileDialog dialog(Parent(), Q(title), Q(initialPath));
  dialog.setObjectName("directoryDialog");
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setOption(QFileDialog::ReadOnly);
  dialog.setFileMode(QFileDialog::Directory);
  QString chosen;
  auto* newFolder = new QPushButton(Q(std::string(ResText(kNewFolderButton))), &dialog);
  newFolder->setObjectName("newFolderButton");
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
    grid->addWidget(newFolder, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
  QObject::connect(newFolder, &QPushButton::clicked, &dialog, [&dialog, &chosen] {
    QInputDialog ask(&dialog);
    ask.setObjectName("newFolderName");
    ask.setWindowTitle(dialog.windowTitle());
    ask.setLabelText(Q(std::string(ResText(kNewFolderPrompt))));
    if (ask.exec() != QDialog::Accepted) return;
    const QString name = ask.textValue().trimmed();
    if (name.isEmpty()) return;
    chosen = QDir(dialog.directory()).absoluteFilePath(name);
    // Through QDialog: QFileDialog keeps its own done() protected.
    static_cast<QDialog&>(dialog).done(QDialog::Accepted);
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (chosen.isEmpty()) {
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty()) chosen = files.front();
  }
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

ScreenSize QtUiServices::GetScreenSize() {
  // What a window may cover: the screen less the desktop's panels.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QSize size = s->availableGeometry().size();
    return {size.width(), size.height()};
  }
  return {};
}

std::optional<std::vector<int>> QtUiServices::RunChoiceDialog(const ChoiceDialogRequest& request) {
  return RunChoiceDialogWindow(Parent(), request);
}

std::optional<uint32_t> QtUiServices::ChooseColor(uint32_t initial) {
  // 0x00BBGGRR, red in the low byte.
  const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
  const QColor c = QColorDialog::getColor(start, frame_);
  if (!c.isValid()) return std::nullopt;
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

std::optional<UiFont> QtUiServices::ChooseFont(const UiFont& initial, int maxPoints) {
  QFont start(QString::fromStdString(initial.face));
  if (initial.pointSize > 0)
    start.setPointSize(initial.pointSize);
  else if (initial.pixelHeight > 0)
    start.setPixelSize(initial.pixelHeight);
  start.setWeight(static_cast<QFont::Weight>(std::clamp(initial.weight, 100, 900)));
  start.setItalic(initial.italic);
  start.setUnderline(initial.underline);
  start.setStrikeOut(initial.strikeOut);
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, start, frame_, QString(), QFontDialog::DontUseNativeDialog);
  if (!ok) return std::nullopt;
  UiFont chosen;
  chosen.face = f.family().toStdString();
  chosen.pointSize = f.pointSize() > 0 ? f.pointSize() : 0;
  if (maxPoints > 0 && chosen.pointSize > maxPoints) chosen.pointSize = maxPoints;
  chosen.pixelHeight = f.pixelSize() > 0 ? f.pixelSize() : 0;
  chosen.weight = f.weight();
  chosen.italic = f.italic();
  chosen.underline = f.underline();
  chosen.strikeOut = f.strikeOut();
  return chosen;
}

std::optional<WindowPlacement> QtUiServices::GetWindowPlacement(ProjektInfo* projekt) {
  if (!frame_) return std::nullopt;
  return frame_->PlacementOf(projekt);
}

bool QtUiServices::SetWindowPlacement(ProjektInfo* projekt, const WindowPlacement& placement) {
  return frame_ && frame_->ApplyPlacement(projekt, placement);
}

void ConnectMessageQueueToEventLoop(QObject* context) {
  auto* timer = new QTimer(context);
  timer->setSingleShot(true);
  auto pump = [timer] {
    if (InsideOperationPoll()) {
      // The queue waits for the operation; look again shortly.
      timer->start(10);
      return;
    }
    PumpMessages();
    int64_t next = MsUntilNextDue();
    if (next >= 0) timer->start(static_cast<int>(next));
  };
  QObject::connect(timer, &QTimer::timeout, context, pump);
  SetMsgWakeHook([context, pump] { QMetaObject::invokeMethod(context, pump, Qt::QueuedConnection); });
  QMetaObject::invokeMethod(context, pump, Qt::QueuedConnection);
}
