#include "shell/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <QWhatsThis>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <utility>

#include "model/projfile/edl.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/projfile/session.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/frame.h"
#include "shell/playback.h"
#include "shell/services/dialogs.h"
#include "shell/services/mixer_window.h"
#include "shell/services/open.h"
#include "shell/services/playback_caps.h"
#include "shell/services/recording.h"
#include "shell/services/shortcuts.h"
#include "shell/services/time_display.h"
#include "shell/services/transport.h"
#include "shell/recent_files.h"
#include "shell/tev4doc.h"
#include "shell/ui/status_bar.h"
#include "shell/ui/menu_trim.h"
#include "shell/ui/toolbar_icons.h"
#include "view/ui/view.h"

CMainFrame* TheMainFrame = nullptr;

namespace {

// A submenu is greyed when every item in it (and in its own submenus) is.
bool AnyItemEnabled(const CMainFrame& frame, const QMenu* menu) {
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu() ? AnyItemEnabled(frame, a->menu())
                  : !a->data().isValid() || frame.QueryCommandState(a->data().toInt()).Enabled())
      return true;
  }
  return false;
}

// The frame's run-time state beside the frame object: the nesting of the
// operation polls and the play commands' hook. Put back by ResetAllState.
struct FrameState {
  int operationPoll = 0;
  bool abortRequested = false;  // the abort command, chosen during a poll
  ProjektWindowCommandsFn windowCommands = nullptr;
  ProjektWindowCommandsFn viewCommands = nullptr;
};
FrameState g_frame;
int& g_operationPoll = g_frame.operationPoll;
bool& g_abortRequested = g_frame.abortRequested;
void ResetFrameState() { g_frame = FrameState{}; }
const bool kRegistered = RegisterStateReset(&ResetFrameState);

constexpr int kAbortCommand = 33196;

// SW_* show commands of a stored placement.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;

// The main window's size at a first start, before the user chose one.
constexpr QSize kFirstFrameSize(1024, 700);

// What a top-level window may cover: the screen it is on (the primary one
// before it is shown) less the desktop's panels.
QRect AvailableArea(const QWidget* w) {
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// The title bar and the edges a window manager put around a top-level
// window (none before it is first shown).
QMargins FrameMargins(const QWidget* w) {
  const QRect outer = w->frameGeometry(), inner = w->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// A window's outer top-left corner and inner size moved and shrunk until the
// whole window, title bar and edges included, lies inside the area.
QRect ClampToArea(QPoint corner, QSize inner, const QMargins& m, const QRect& area) {
  const int w = std::clamp(inner.width(), 1, std::max(1, area.width() - m.left() - m.right()));
  const int h = std::clamp(inner.height(), 1, std::max(1, area.height() - m.top() - m.bottom()));
  const int x = std::clamp(corner.x(), area.left(), area.right() + 1 - (w + m.left() + m.right()));
  const int y = std::clamp(corner.y(), area.top(), area.bottom() + 1 - (h + m.top() + m.bottom()));
  return {x, y, w, h};
}

// A project window in the work area: no larger than the area, and moved so
// that its title bar lies inside it, to be grabbed (the area does not
// scroll); a window that only reaches past the area's right or lower edge
// stays as it is.
QRect ReachableInArea(QPoint corner, QSize size, const QRect& area) {
  constexpr int kTitleBar = 24, kGrip = 60;
  const QSize s(std::clamp(size.width(), 1, std::max(1, area.width())),
                std::clamp(size.height(), 1, std::max(1, area.height())));
  const int x = std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() + 1 - kGrip));
  const int y = std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() + 1 - kTitleBar));
  return {QPoint(x, y), s};
}

// Places a top-level window with its outer corner at the rectangle's corner
// and its inside of the rectangle's size.
void PlaceTopLevel(QWidget* w, const QRect& cornerAndInner) {
  w->resize(cornerAndInner.size());
  w->move(cornerAndInner.topLeft());
}

// A dialog placed by a rule of its own (a corner of the screen, where it was
// last, centred over the frame) lies wholly on the available screen, title
// bar and edges included, or its buttons and its close button may be out of
// reach. Before its first showing its edges are not known: the frame's stand
// in for them.
void KeepDialogOnScreen(QDialog* d, const QWidget* frame) {
  QMargins m = FrameMargins(d);
  if (m.isNull() && frame) m = FrameMargins(frame);
  const QRect inner = d->geometry();
  const QPoint corner(inner.left() - m.left(), inner.top() - m.top());
  const QRect fit = ClampToArea(corner, inner.size(), m, AvailableArea(d));
  if (fit.topLeft() != corner || fit.size() != inner.size()) PlaceTopLevel(d, fit);
}

// The normal (not maximised) state of a top-level window as its outer
// top-left corner and its inner size.
QRect NormalCornerAndInner(const QWidget* w) {
  const QRect inner = w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
  const QMargins m = FrameMargins(w);
  return {inner.topLeft() - QPoint(m.left(), m.top()), inner.size()};
}

void MinimiseProjektWindow(ProjektInfo* p) {
  if (CTevMDIChildWnd* w = CMainFrame::WindowOf(p)) w->showMinimized();
}

uint16_t VirtualKeyOf(const QKeyEvent* e, bool* shiftedSymbol) {
  *shiftedSymbol = false;
  const int key = e->key();
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (keypad) {
    switch (key) {
      case Qt::Key_Slash: return 0x6F;
      case Qt::Key_Asterisk: return 0x6A;
      case Qt::Key_Minus: return 0x6D;
      case Qt::Key_Plus: return 0x6B;
      case Qt::Key_Period:
      case Qt::Key_Comma:
      case Qt::Key_Delete: return 0x6E;
      case Qt::Key_Clear: return 0x0C;
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + (key - Qt::Key_F1));
  // Shift with a digit gives a symbol on US keyboards: back to the digit key.
  static const char kShifted[] = ")!@#$%^&*(";
  if (e->modifiers() & Qt::ShiftModifier)
    for (int d = 0; d < 10; ++d)
      if (key == static_cast<unsigned char>(kShifted[d])) {
        *shiftedSymbol = true;
        return static_cast<uint16_t>('0' + d);
      }
  switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

}  // namespace

bool InsideOperationPoll() { return g_operationPoll > 0; }
void SetInsideOperationPoll(bool on) { g_operationPoll += on ? 1 : -1; }
void RequestAbortAfterPoll() { g_abortRequested = true; }
bool TakeAbortRequest() { return std::exchange(g_abortRequested, false); }

// ---- view and child frame -------------------------------------------------

CTev4View::CTev4View(ProjektInfo* projekt, QWidget* parent) : ProjektViewWidget(projekt, parent) {
  setMinimumSize(120, 60);
}

namespace {
ProjektWindowCommandsFn& g_windowCommands = g_frame.windowCommands;
ProjektWindowCommandsFn& g_viewCommands = g_frame.viewCommands;
}  // namespace

void SetProjektWindowCommandsHook(ProjektWindowCommandsFn fn) { g_windowCommands = fn; }
void SetProjektViewCommandsHook(ProjektWindowCommandsFn fn) { g_viewCommands = fn; }

CTevMDIChildWnd::CTevMDIChildWnd(CTev4Doc* doc, QWidget* parent)
    : QMdiSubWindow(parent), doc_(doc) {
  ProjektInfo* p = doc->Projekt();
  view_ = new CTev4View(p, this);
  if (g_windowCommands) g_windowCommands(p, view_->Commands(), engineCommands_);
  if (g_viewCommands) g_viewCommands(p, view_->Commands(), engineCommands_);
  setWidget(view_);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(p->pi_Name));
  p->pi_Frame = this;
  p->pi_View = view_;
}

CTevMDIChildWnd::~CTevMDIChildWnd() {
  // A placement kept by Tile goes with its window (a later project may get
  // the same record).
  if (TheMainFrame && doc_) TheMainFrame->ForgetWindow(doc_->Projekt());
  // A window torn down without closing (the frame's destruction) still
  // releases its project.
  delete doc_;
}

void CTevMDIChildWnd::KeepNormalRect() {
  if (!isMinimized() && !isMaximized()) normalRect_ = geometry();
}

void CTevMDIChildWnd::moveEvent(QMoveEvent* e) {
  QMdiSubWindow::moveEvent(e);
  KeepNormalRect();
}

void CTevMDIChildWnd::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
  KeepNormalRect();
}

void CTevMDIChildWnd::closeEvent(QCloseEvent* e) {
  refused_ = false;
  if (doc_ && doc_->CanCloseFrame(&MinimiseProjektWindow) != CloseAnswer::Close) {
    refused_ = true;
    e->ignore();
    return;
  }
  CTev4Doc* doc = doc_;
  doc_ = nullptr;
  if (TheMainFrame) TheMainFrame->ForgetWindow(doc->Projekt());
  delete doc;
  QMdiSubWindow::closeEvent(e);
}

// ---- main frame -----------------------------------------------------------

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent), accelerators_(DefaultAccelerators()) {
  TheMainFrame = this;
  setObjectName("CMainFrame");
  setWindowTitle("Tessaroven");
  // Every window of the program (its project windows, its boxes) carries it.
  qApp->setWindowIcon(ProgramIcon());
  mdi_ = new QMdiArea(this);
  mdi_->setBackground(QColor(0x80, 0x80, 0x80));
  setCentralWidget(mdi_);
  setDockNestingEnabled(true);
  BuildToolBars();
  status_ = new CTevStatusBar(this);
  setStatusBar(status_);
  ResetMixStrips();
  const std::string state =
      GetPrivateProfileString("General", "BarState", "", ProgramProfilePath());
  if (!state.empty()) restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
  FillFrameCommands();
  BuildMenu(MainFrameMenu());
  connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::ChildActivated);
  setAcceptDrops(true);
  qApp->installEventFilter(this);
  // Tool bars follow their update rules while the program idles.
  auto* idle = new QTimer(this);
  connect(idle, &QTimer::timeout, this, [this] {
    if (!InsideOperationPoll()) UpdateCommandUI();
  });
  idle->start(250);
  StartFrameMessages([] { return !InsideOperationPoll(); });
  // A first start centres the window on the screen, title bar and all.
  const QRect area = AvailableArea(this);
  const QRect first = ClampToArea(area.center() - QPoint(kFirstFrameSize.width() / 2, kFirstFrameSize.height() / 2),
                                  kFirstFrameSize, {}, area);
  PlaceTopLevel(this, first);
}

CMainFrame::~CMainFrame() {
  qApp->removeEventFilter(this);
  StopFrameMessages();
  // Children first, while the frame still exists for their documents.
  for (CTevMDIChildWnd* w : ProjektWindows()) delete w;
  if (TheMainFrame == this) TheMainFrame = nullptr;
}

QToolBar* CMainFrame::Bar(int barId) const {
  auto it = bars_.find(barId);
  return it == bars_.end() ? nullptr : it->second;
}

void CMainFrame::BuildToolBars() {
  QToolBar* previous[2] = {nullptr, nullptr};
  for (const ToolBarDef& def : ToolBars()) {
    auto* bar = new QToolBar(QString::fromUtf8(def.title), this);
    bar->setObjectName(QString::fromUtf8(def.title));
    bar->setIconSize(QSize(22, 22));
    for (int id : def.buttons) {
      if (id == 0) {
        bar->addSeparator();
        continue;
      }
      QAction* a = bar->addAction(ToolButtonIcon(id), QString::fromStdString(ToolButtonName(id)));
      a->setData(id);
      a->setToolTip(QString::fromStdString(ToolButtonName(id)));
      connect(a, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
      barActions_.push_back(a);
    }
    const Qt::ToolBarArea area = def.side == ToolBarDef::Top ? Qt::TopToolBarArea
                                                             : Qt::BottomToolBarArea;
    QToolBar*& last = previous[def.side == ToolBarDef::Top ? 0 : 1];
    // Each bar docks to the right of the one before it on its side.
    addToolBar(area, bar);
    last = bar;
    if (def.hiddenAtStart) bar->hide();
    bars_[def.barId] = bar;
  }
}

void CMainFrame::FillFrameCommands() {
  CommandTable& t = commands_;
  t.On(32897, [](int) { OpenProjektRAM(nullptr); });
  t.On(32898, [](int) { OpenProjektHD(nullptr); });
  t.On(32983, [](int) { OpenProjektWave(nullptr); });
  t.On(32899, [](int) { OpenProjektVIP(); });
  t.On(33504, [](int) { ImportEDL(); }, [](CmdUI&) {});
  // New VIP asks its setup dialog first: greyed until that dialog is there.
  t.On(32907, [](int) { NewVIPCommand(); }, [](CmdUI& ui) { ui.Enable(service::IsInstalled("new vip dialog")); });
  t.On(32903, [](int) { RunRecordParameterDialog(nullptr); });
  t.On(32909, [](int) { OnDeleteHDProjekt(); });
  t.On(32985, [](int) { LoadSession(); });
  t.On(32986, [](int) { SaveSession(); });
  t.On(57651, [this](int) { OnTile(); });
  // Untile puts back what the last Tile moved: greyed until a Tile.
  t.On(33021, [this](int) { OnUntile(); },
       [](CmdUI& ui) { ui.Enable(TheSampleBase && TheSampleBase->sb_PlacementsSaved == 1); });
  t.On(33057, [](int) { RunSystemInformation(); });
  t.On(33232, [](int) { RunTipOfTheDay(); });
  t.On(290, [](int) { ShowPlaybackCaps(); });
  // Context Help: the next click on a button or menu item names its command
  // and keys instead of running it (Esc leaves).
  t.On(57669, [](int) { QWhatsThis::enterWhatsThisMode(); });
  t.On(33271, [](int) { ToggleMixerWindow(); }, [](CmdUI& ui) { ui.SetCheck(IsMixerOpen(0) != 0 ? 1 : 0); });
  // Window > Iconise all / Hide all physical Projects: the VIPs stay in view.
  const auto physicalWindows = [](auto act) {
    if (!TheSampleBase) return;
    for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
      if (CTevMDIChildWnd* w = WindowOf(p)) act(w);
  };
  t.On(33040, [physicalWindows](int) { physicalWindows([](CTevMDIChildWnd* w) { w->showMinimized(); }); });
  t.On(33237, [physicalWindows](int) { physicalWindows([](CTevMDIChildWnd* w) { w->hide(); }); });
  t.On(33311, [](int) { RunShortcutsDialog(); }, [](CmdUI&) {});
  t.On(33312, [](int) { ReloadAccelerators(); }, [](CmdUI&) {});
  t.On(33230, [](int) { TheSettings.V8OnCardD = 1; },
       [](CmdUI& ui) { ui.SetCheck(TheSettings.V8OnCardD == 1 ? 1 : 0); });
  t.On(33231, [](int) { TheSettings.V8OnCardD = 0; },
       [](CmdUI& ui) { ui.SetCheck(TheSettings.V8OnCardD == 0 ? 1 : 0); });
  // The view handles the managers; without a project window they are accepted.
  for (int id : {32923, 32924, 303, 304, 305, 306, 33281, 33282}) t.Ignore(id);
  for (const auto& [barId, bar] : bars_) {
    QToolBar* b = bar;
    t.On(barId, [b](int) { b->setVisible(!b->isVisible()); },
         [b](CmdUI& ui) { ui.SetCheck(b->isVisible() ? 1 : 0); });
  }
}

void CMainFrame::TrimMenus() {
  menusTrimmed_ = true;
  TrimProjektMenus(menuBar());
}

void CMainFrame::BuildMenu(const std::vector<MenuEntry>& entries) {
  if (shownMenu_ == &entries) return;
  shownMenu_ = &entries;
  QMenuBar* bar = menuBar();
  bar->clear();
  std::map<QString, QMenu*> menus;
  auto menuFor = [&](const QStringList& path) -> QMenu* {
    QString key;
    QMenu* parent = nullptr;
    for (const QString& title : path) {
      key += title + ">";
      auto it = menus.find(key);
      if (it == menus.end()) {
        QMenu* m = parent ? parent->addMenu(title) : bar->addMenu(title);
        connect(m, &QMenu::aboutToShow, this, [this, m] {
          for (QAction* a : m->actions()) {
            if (a->menu()) a->setEnabled(AnyItemEnabled(*this, a->menu()));
            if (!a->data().isValid()) continue;
            CmdUI ui = QueryCommandState(a->data().toInt());
            a->setEnabled(ui.Enabled());
            a->setCheckable(ui.Check() >= 0);
            if (ui.Check() >= 0) a->setChecked(ui.Check() == 1);
          }
        });
        it = menus.emplace(key, m).first;
      }
      parent = it->second;
    }
    return parent;
  };
  for (const MenuEntry& e : entries) {
    QStringList parts = QString::fromUtf8(e.path).split('>');
    const QString text = parts.takeLast();
    QMenu* m = menuFor(parts);
    QAction* a = m->addAction(text);
    a->setData(e.id);
    const int id = e.id;
    connect(a, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
  }
  if (menusTrimmed_) TrimProjektMenus(bar);
  WriteMenuShortcuts();
  // The recent-file entries (57616 on) close the File menu, as its list is now.
  QMenu* file = nullptr;
  for (const auto& [key, menu] : menus)
    if (QString(key).remove('&') == "File>") file = menu;
  if (file) {
    QAction* separator = file->addSeparator();
    connect(file, &QMenu::aboutToShow, this, [this, file, separator] {
      for (QAction* a : file->actions())
        if (a->property("recent").toBool()) file->removeAction(a), a->deleteLater();
      const auto& list = RecentFileList();
      separator->setVisible(!list.empty());
      for (size_t i = 0; i < list.size(); ++i) {
        const int id = 57616 + static_cast<int>(i);
        QString name = QString::fromStdString(list[i]);
        if (name.size() > 30) name = "..." + name.right(27);
        QAction* a = file->addAction(QString("&%1 %2").arg(i + 1).arg(name));
        a->setProperty("recent", true);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
      }
    });
  }
}

void CMainFrame::ApplyAccelerators(std::vector<AccelEntry> table) {
  accelerators_ = std::move(table);
  WriteMenuShortcuts();
}

void CMainFrame::WriteMenuShortcuts() {
  // Items of the second to the fourth level; the top-level titles and the
  // items that open a submenu keep their texts.
  std::function<void(QMenu*, int)> rewrite = [&](QMenu* menu, int depth) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || a->text().isEmpty()) continue;
      if (a->menu()) {
        if (depth < 3) rewrite(a->menu(), depth + 1);
        continue;
      }
      if (!a->data().isValid()) continue;
      const int id = a->data().toInt();
      const std::string text = MenuTextWithShortcuts(a->text().toStdString(), accelerators_, id);
      a->setText(QString::fromStdString(text));
      std::string name = text.substr(0, text.find('\t'));
      if (const size_t amp = name.find('&'); amp != std::string::npos) name.erase(amp, 1);
      a->setWhatsThis(QString::fromStdString(CommandHelpText(id, name, accelerators_)));
    }
  };
  for (QAction* top : menuBar()->actions())
    if (top->menu()) rewrite(top->menu(), 1);
  // The buttons made from the bar actions take the texts along.
  for (QAction* a : barActions_) {
    const int id = a->data().toInt();
    a->setWhatsThis(QString::fromStdString(CommandHelpText(id, ToolButtonName(id), accelerators_)));
  }
}

std::vector<MenuNode> CMainFrame::MenuTree() const {
  std::function<MenuNode(QAction*, int)> node = [&](QAction* a, int depth) {
    MenuNode n;
    n.text = a->isSeparator() ? std::string() : a->text().toStdString();
    n.id = a->menu() ? -1 : a->data().isValid() ? a->data().toInt() : 0;
    if (a->menu() && depth < 3)
      for (QAction* item : a->menu()->actions()) n.items.push_back(node(item, depth + 1));
    return n;
  };
  std::vector<MenuNode> tree;
  for (QAction* top : menuBar()->actions()) tree.push_back(node(top, 0));
  return tree;
}

void CMainFrame::ChildActivated(QMdiSubWindow* w) {
  auto* child = dynamic_cast<CTevMDIChildWnd*>(w);
  if (child && child->Doc() && child->Doc()->Projekt()) {
    ProjektInfo* p = child->Doc()->Projekt();
    // Playback, its display and the winding stay with the project that plays.
    if (!EngineIsPlaybackRunning()) CurrentProjekt = p;
    if (p->pi_Kind == PROJEKT_PHYSICAL && TheSampleBase) TheSampleBase->sb_ActivePhysProjekt = p;
  }
  BuildMenu(ProjektWindows().empty() ? MainFrameMenu() : ProjektMenu());
}

CTevMDIChildWnd* CMainFrame::ActiveChild() const {
  auto* w = dynamic_cast<CTevMDIChildWnd*>(mdi_->activeSubWindow());
  if (w) return w;
  // The offscreen platform has no active window; the newest child stands in.
  if (!QApplication::activeWindow()) {
    auto list = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (!list.isEmpty()) return dynamic_cast<CTevMDIChildWnd*>(list.back());
  }
  return nullptr;
}

CommandChain CMainFrame::Chain() const {
  CTevMDIChildWnd* child = ActiveChild();
  CommandChain chain;
  if (child && child->Doc()) {
    chain.push_back(&child->View()->Commands());
    chain.push_back(&child->Doc()->Commands());
    chain.push_back(&child->EngineCommands());
    chain.push_back(&child->Commands());
  }
  chain.push_back(&commands_);
  chain.push_back(app_);
  return chain;
}

CmdUI CMainFrame::QueryCommandState(int id) const { return QueryCommand(Chain(), id); }

bool CMainFrame::ExecuteCommand(int id) {
  // A long operation runs on this thread right now: nothing may re-enter it
  // but the command that asks it to stop.
  if (InsideOperationPoll()) {
    // Its question is asked once the poll is over, where it can be answered.
    if (id != kAbortCommand) return false;
    RequestAbortAfterPoll();
    return true;
  }
  // Disabled while a CD is written: the tool windows that pass their keys on
  // must not reach the project being written either.
  if (!isEnabled() && id != kAbortCommand) return false;
  const bool ran = RouteCommand(Chain(), id);
  if (ran && TheMainFrame == this) UpdateCommandUI();
  return ran;
}

bool CMainFrame::RunAbortCommand() { return RouteCommand(Chain(), kAbortCommand); }

void CMainFrame::UpdateCommandUI() {
  for (QAction* a : barActions_) {
    CmdUI ui = QueryCommandState(a->data().toInt());
    a->setEnabled(ui.Enabled());
    a->setCheckable(ui.Check() >= 0);
    if (ui.Check() >= 0) a->setChecked(ui.Check() == 1);
  }
}

CTevMDIChildWnd* CMainFrame::CreateProjektWindow(ProjektInfo* projekt, bool minimised) {
  if (!projekt) return nullptr;
  // The window the user works in, and whether the user maximised it.
  CTevMDIChildWnd* front = ActiveChild();
  const bool frontMaximised = front && front->isMaximized();
  auto* doc = new CTev4Doc(projekt);
  auto* child = new CTevMDIChildWnd(doc);
  mdi_->addSubWindow(child);
  child->setWindowIcon(projekt->pi_Kind == PROJEKT_VIRTUAL ? ToolButtonIcon(32907) : ProgramIcon());
  child->resize(480, 260);
  if (minimised && front) {
    // A window made minimised (Cut's clip, a loop, the noise sample) is none
    // the user turned to: the one in front stays in front, as it was.
    child->showMinimized();
    mdi_->setActiveSubWindow(front);
    if (frontMaximised && !front->isMaximized()) front->showMaximized();
    ChildActivated(front);
    return child;
  }
  if (minimised)
    child->showMinimized();
  else
    child->show();
  ChildActivated(child);
  return child;
}

CTevMDIChildWnd* CMainFrame::WindowOf(ProjektInfo* p) {
  return p ? static_cast<CTevMDIChildWnd*>(p->pi_Frame) : nullptr;
}

std::vector<CTevMDIChildWnd*> CMainFrame::ProjektWindows() const {
  std::vector<CTevMDIChildWnd*> out;
  for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
    if (auto* c = dynamic_cast<CTevMDIChildWnd*>(w)) out.push_back(c);
  return out;
}

namespace {

template <typename F>
void ForEachProjekt(F f) {
  if (!TheSampleBase) return;
  for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p)) f(p);
}

}  // namespace

void CMainFrame::OnTile() {
  if (!TheSampleBase) return;
  TheSampleBase->sb_PlacementsSaved = 1;
  tilePlacements_.clear();
  ForEachProjekt([this](ProjektInfo* p) {
    if (CTevMDIChildWnd* w = WindowOf(p)) tilePlacements_[p] = w->geometry();
  });
  // Horizontal tiling: the windows one above the other, each full width.
  std::vector<CTevMDIChildWnd*> shown;
  for (CTevMDIChildWnd* w : ProjektWindows())
    if (!w->isMinimized() && w->isVisible()) shown.push_back(w);
  if (shown.empty()) return;
  const QRect area = mdi_->viewport()->rect();
  const int h = std::max(1, area.height() / static_cast<int>(shown.size()));
  for (size_t i = 0; i < shown.size(); ++i) {
    shown[i]->showNormal();
    shown[i]->setGeometry(0, static_cast<int>(i) * h, area.width(), h);
  }
}

void CMainFrame::OnUntile() {
  if (!TheSampleBase || TheSampleBase->sb_PlacementsSaved != 1) return;
  ForEachProjekt([this](ProjektInfo* p) {
    CTevMDIChildWnd* w = WindowOf(p);
    auto it = tilePlacements_.find(p);
    if (w && it != tilePlacements_.end()) w->setGeometry(it->second);
  });
}

uint16_t ShellVirtualKey(const QKeyEvent* e) {
  bool shiftedSymbol = false;
  return VirtualKeyOf(e, &shiftedSymbol);
}

int CMainFrame::AcceleratorOf(const QKeyEvent* e) const {
  bool shiftedSymbol = false;
  const uint16_t key = VirtualKeyOf(e, &shiftedSymbol);
  if (key) {
    uint8_t flags = FVIRTKEY;
    if (e->modifiers() & Qt::ShiftModifier) flags |= FSHIFT;
    if (e->modifiers() & Qt::ControlModifier) flags |= FCONTROL;
    if (e->modifiers() & Qt::AltModifier) flags |= FALT;
    if (e->key() == Qt::Key_Backtab) flags |= FSHIFT;
    if (int cmd = FindAccelerator(accelerators_, flags, key)) return cmd;
  }
  // Character entries ("#", "?") match the typed character.
  const QString text = e->text();
  if (text.size() == 1 && text[0].unicode() < 0x80 && text[0].isPrint())
    return FindAccelerator(accelerators_, 0, static_cast<uint16_t>(text[0].unicode()));
  return 0;
}

namespace {

// F10 reaches the menu bar as on other desktops, unless the key table gives
// it a command that can run now (Range > Get Range > 10 once that range is
// stored): a key of the user's table comes first.
bool OpensMenuBar(const CMainFrame& frame, const QKeyEvent* e) {
  if (e->key() != Qt::Key_F10 || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  const int cmd = frame.AcceleratorOf(e);
  return !cmd || !frame.QueryCommandState(cmd).Enabled();
}

// The menu bar's first menu opened from the keyboard, its first item that
// can be chosen marked: the arrows and Enter go on from there.
void OpenMenuBar(QMenuBar* bar) {
  for (QAction* title : bar->actions()) {
    if (!title->isVisible() || !title->menu()) continue;
    bar->setActiveAction(title);
    QMenu* menu = title->menu();
    for (QAction* a : menu->actions())
      if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
        menu->setActiveAction(a);
        break;
      }
    return;
  }
}

}  // namespace

bool CMainFrame::TranslateAccelerator(const QKeyEvent* e) {
  const int cmd = AcceleratorOf(e);
  if (!cmd) return false;
  ExecuteCommand(cmd);
  return true;
}

bool CMainFrame::ForwardWheel(QObject* watched, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return false;
  CTevMDIChildWnd* child = ActiveChild();
  CTev4View* view = child ? child->View() : nullptr;
  if (!view || w == view || view->isAncestorOf(w)) return false;
  auto* we = static_cast<QWheelEvent*>(e);
  const QPoint global = we->globalPosition().toPoint();
  const QRect viewRect(view->mapToGlobal(QPoint(0, 0)), view->size());
  if (viewRect.contains(global)) {
    QWheelEvent copy(view->mapFromGlobal(we->globalPosition()), we->globalPosition(),
                     we->pixelDelta(), we->angleDelta(), we->buttons(), we->modifiers(),
                     we->phase(), we->inverted());
    QCoreApplication::sendEvent(view, &copy);
  }
  return true;  // outside the active view the wheel is dropped
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Drop:
    case QEvent::Wheel:
      // Input may edit a VIP: its first undo level is filled before.
      MakePendingUndoLevels();
      break;
    default:
      break;
  }
  switch (e->type()) {
    case QEvent::KeyPress: {
      // Accelerators come before the widget with the focus, as keys of the
      // frame's windows are translated before they are dispatched.
      auto* w = qobject_cast<QWidget*>(watched);
      if (!w || w->window() != this) break;
      // The menu bar the keyboard reached (Alt let go) takes the keys: a
      // letter picks a title there, the arrows move along it.
      if (menuBar()->hasFocus()) break;
      auto* key = static_cast<QKeyEvent*>(e);
      if (OpensMenuBar(*this, key)) {
        OpenMenuBar(menuBar());
        return true;
      }
      if (TranslateAccelerator(key)) return true;
      break;
    }
    case QEvent::ShortcutOverride: {
      // A key of the table beats the widgets' own shortcuts (the MDI area's
      // Ctrl+Tab, menu mnemonics): claimed here, it comes back as a key press
      // the accelerators take. Modal dialogs are other windows and keep theirs.
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && w->window() == this && !menuBar()->hasFocus() && AcceleratorOf(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
      }
      break;
    }
    case QEvent::Wheel:
      if (ForwardWheel(watched, e)) return true;
      break;
    case QEvent::Show:
      if (auto* d = qobject_cast<QDialog*>(watched); d && d->isWindow()) KeepDialogOnScreen(d, this);
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::SaveWindowPlacement(QWidget* window, const QString& prefix) {
  const std::string profile = ProgramProfilePath();
  // The outer corner, so that the title bar comes back where it was, and the
  // inside's size, so that the window does not grow by its frame each run.
  const QRect r = NormalCornerAndInner(window);
  const int showCmd = window->isMinimized()   ? SW_SHOWMINIMIZED
                      : window->isMaximized() ? SW_SHOWMAXIMIZED
                                              : SW_SHOWNORMAL;
  const std::string p = prefix.toStdString();
  const std::pair<const char*, int> values[] = {
      {"LeftEdge", r.left()}, {"TopEdge", r.top()},  {"RightEdge", r.right() + 1},
      {"BottomEdge", r.bottom() + 1}, {"MaxX", -1},  {"MaxY", -1},
      {"MinX", -1},           {"MinY", -1},          {"ShowCmd", showCmd}};
  for (const auto& [key, value] : values) WritePrivateProfileInt("Windows", p + key, value, profile);
}

int CMainFrame::LoadWindowPlacement(QWidget* window, const QString& prefix) {
  const std::string profile = ProgramProfilePath();
  const std::string p = prefix.toStdString();
  const QRect r = NormalCornerAndInner(window);
  auto get = [&](const char* key, int current) {
    return GetPrivateProfileInt("Windows", p + key, current, profile);
  };
  const int left = get("LeftEdge", r.left());
  const int top = get("TopEdge", r.top());
  const int right = get("RightEdge", r.right() + 1);
  const int bottom = get("BottomEdge", r.bottom() + 1);
  const int showCmd = get("ShowCmd", SW_SHOWNORMAL);
  // Stored on a larger screen, or by hand: moved and shrunk onto this one.
  if (right > left && bottom > top)
    PlaceTopLevel(window, ClampToArea({left, top}, {right - left, bottom - top}, FrameMargins(window),
                                      AvailableArea(window)));
  return showCmd;
}

void CMainFrame::KeepOnScreen() {
  if (isMaximized() || isMinimized()) return;
  const QRect r = NormalCornerAndInner(this);
  const QRect fit = ClampToArea(r.topLeft(), r.size(), FrameMargins(this), AvailableArea(this));
  if (fit != r) PlaceTopLevel(this, fit);
}

std::optional<WindowPlacement> CMainFrame::PlacementOf(ProjektInfo* projekt) {
  QRect normal;
  QWidget* w = this;
  if (projekt) {
    CTevMDIChildWnd* child = WindowOf(projekt);
    if (!child) return std::nullopt;
    w = child;
    normal = child->NormalRect();
  } else {
    normal = NormalCornerAndInner(this);
  }
  WindowPlacement wp;
  wp.left = normal.left();
  wp.top = normal.top();
  wp.right = normal.left() + normal.width();
  wp.bottom = normal.top() + normal.height();
  wp.minX = wp.minY = wp.maxX = wp.maxY = -1;
  if (w->isMinimized() && projekt) {
    wp.minX = w->x();
    wp.minY = w->y();
  }
  wp.showCmd = w->isMinimized()   ? SW_SHOWMINIMIZED
               : w->isMaximized() ? SW_SHOWMAXIMIZED
                                  : SW_SHOWNORMAL;
  return wp;
}

bool CMainFrame::ApplyPlacement(ProjektInfo* projekt, const WindowPlacement& wp) {
  QWidget* w = this;
  if (projekt) {
    w = WindowOf(projekt);
    if (!w) return false;
  }
  // The normal rectangle first, so that a later restore returns to it;
  // inside the screen (the main window) or the work area (a project's).
  if (w->isMinimized() || w->isMaximized()) w->showNormal();
  if (wp.right > wp.left && wp.bottom > wp.top) {
    const QPoint corner(wp.left, wp.top);
    const QSize size(wp.right - wp.left, wp.bottom - wp.top);
    if (projekt && !mdi_->viewport()->isVisible())
      w->setGeometry(QRect(corner, size));  // no work area laid out yet to measure
    else if (projekt)
      w->setGeometry(ReachableInArea(corner, size, QRect(QPoint(0, 0), mdi_->viewport()->size())));
    else
      PlaceTopLevel(w, ClampToArea(corner, size, FrameMargins(w), AvailableArea(w)));
  }
  switch (wp.showCmd) {
    case SW_SHOWMINIMIZED:
    case 6:  // minimise
    case 7:  // minimised without activation
      w->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      w->showMaximized();
      break;
    default:
      // Hiding a window through a session would leave it out of reach.
      w->show();
      break;
  }
  return true;
}

bool CMainFrame::CanCloseFrame() {
  WritePrivateProfileString("General", "BarState", saveState().toBase64().toStdString(),
                            ProgramProfilePath());
  StoreTimeDisplayPos(1);
  IsTransportOpen(1);
  IsMixerOpen(1);
  SaveWindowPlacement(this, "Main");
  return CloseAllProjekts() == 1;
}

bool CMainFrame::OnQueryEndSession() { return CloseAllProjekts() == 1; }

void CMainFrame::closeEvent(QCloseEvent* e) {
  if (InsideOperationPoll() || !CanCloseFrame()) {
    e->ignore();
    return;
  }
  e->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) OpenDocumentFile(url.toLocalFile().toStdString());
  e->acceptProposedAction();
}
