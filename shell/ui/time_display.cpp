/*
 * Shows a position as SMPTE text in a single tool window and offers that window to the shell and
 * the views through two service objects. A position is formatted and handed to ShowText, which
 * asks cells_ what changed, paints those cells into buffer_ and requests an update; paintEvent
 * merely copies the buffer. buffer_ and cells_ must always agree, so a resize, an expose or a font
 * choice resets both, and the digits return with the next text. g_time holds the window pointer
 * and the placement that outlives each window.
 */
#include "shell/ui/time_display.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QWindow>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "platform/ui/services.h"
#include "res/menus.h"
#include "shell/services/projekt_keys.h"
#include "shell/services/time_display.h"
#include "shell/ui/main_window.h"
#include "view/formats.h"
#include "view/services/time_display.h"

namespace {

// There is at most one window; its placement is kept across openings.
struct TimeDisplayState {
  // Null while no window is open; both closeEvent and the destructor clear it.
  CTimeDisplayDlg* window = nullptr;
  bool placementFromSettings = false;
  QRect placement;
};
TimeDisplayState g_time;
void ResetTimeDisplayState() {
  // The destructor still looks at g_time, so the window goes before the state is replaced.
  // Afterwards the next window reads its placement from the settings again.
  delete g_time.window;
  g_time = TimeDisplayState{};
}
const bool kRegistered = RegisterStateReset(&ResetTimeDisplayState);

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor FromColorRef(uint32_t ref) { return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); }

uint8_t KeyFlags(const QKeyEvent* e) {
  uint8_t flags = FVIRTKEY;
  if (e->modifiers() & Qt::ShiftModifier) flags |= FSHIFT;
  if (e->modifiers() & Qt::ControlModifier) flags |= FCONTROL;
  if (e->modifiers() & Qt::AltModifier) flags |= FALT;
  return flags;
}

void SavePlacement(CTimeDisplayDlg* w) {
  g_time.placement = w->geometry();
  TheSettings.TimeWindowLeft = static_cast<int16_t>(g_time.placement.left());
  TheSettings.TimeWindowTop = static_cast<int16_t>(g_time.placement.top());
  // The settings hold exclusive right and bottom edges, while QRect's are inclusive. A window at
  // left 100, 200 wide, has right() 299 and is stored as 300; the constructor takes the 1 off
  // again.
  TheSettings.TimeWindowRight = static_cast<int16_t>(g_time.placement.right() + 1);
  TheSettings.TimeWindowBottom = static_cast<int16_t>(g_time.placement.bottom() + 1);
}

}  // namespace

CTimeDisplayDlg::CTimeDisplayDlg(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setWindowTitle("Time Display");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // The settings are read for the first window only; later ones open at the placement
  // SavePlacement last kept.
  if (!g_time.placementFromSettings) {
    const Settings& s = TheSettings;
    g_time.placement = QRect(QPoint(s.TimeWindowLeft, s.TimeWindowTop),
                             QPoint(s.TimeWindowRight - 1, s.TimeWindowBottom - 1));
    g_time.placementFromSettings = true;
  }
  setGeometry(g_time.placement);
}

CTimeDisplayDlg::~CTimeDisplayDlg() {
  // A closed window is deleted later, when a new one may already be registered; the test keeps the
  // old one from clearing the new pointer.
  if (g_time.window == this) g_time.window = nullptr;
}

QColor CTimeDisplayDlg::Back() const { return FromColorRef(TheSettings.TimeWindowBack); }
QColor CTimeDisplayDlg::Ink() const { return FromColorRef(TheSettings.TimeWindowFont); }

const std::vector<int>& CTimeDisplayDlg::PopupCommands() {
  // contextMenuEvent pairs these ids with its texts by index, so both lists must keep the same
  // order and length.
  static const std::vector<int> ids = {33142, 33143, 33141};
  return ids;
}

void CTimeDisplayDlg::ClearBuffer() {
  if (buffer_.size() != size()) buffer_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  buffer_.fill(Back());
  // Forgetting goes with the fill: otherwise ShowText would skip unchanged characters that are no
  // longer in the buffer.
  cells_.Forget();
}

void CTimeDisplayDlg::Exposed() {
  ClearBuffer();
  update();
}

void CTimeDisplayDlg::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The native window does not exist before the first show, so the filter cannot be installed in
  // the constructor.
  if (!watching_ && windowHandle()) {
    windowHandle()->installEventFilter(this);
    watching_ = true;
  }
}

bool CTimeDisplayDlg::event(QEvent* event) {
  // The owner's keys come first: a key of the frame's live table runs its
  // command for the active project window, as it would typed there. The
  // other keys reach the key handlers below.
  if (event->type() == QEvent::KeyPress) {
    if (auto* frame = qobject_cast<CMainFrame*>(parentWidget());
        frame && frame->TranslateAccelerator(static_cast<QKeyEvent*>(event)))
      return true;
  }
  return QWidget::event(event);
}

bool CTimeDisplayDlg::eventFilter(QObject* watched, QEvent* event) {
  // Qt also sends an expose event when a window becomes hidden; isExposed() leaves those out.
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
    Exposed();
  return QWidget::eventFilter(watched, event);
}

void CTimeDisplayDlg::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The characters fill the window: a cell height of 1.4 client heights,
  // as the window's face draws it.
  MakeFont();
  ClearBuffer();
  update();
}

void CTimeDisplayDlg::MakeFont() {
  font_ = QFont();
  // A face the system lacks (the first start asks for "Arial") falls to one
  // every installation has, so the digits keep their width everywhere.
  font_.setFamilies({QString::fromStdString(TheSettings.TimeWindowFontName), QStringLiteral("DejaVu Sans")});
  font_.setWeight(static_cast<QFont::Weight>(chosenWeight_));
  font_.setItalic(chosenItalic_);
  // A window 100 high gives a cell height of 140 and a pixel size of 140 * 5 / 7 = 100. The lower
  // limit of 1 is there because Qt refuses a pixel size of 0.
  const int cellHeight = static_cast<int>(height() * 1.4);
  font_.setPixelSize(std::max(1, cellHeight * 5 / 7));
}

void CTimeDisplayDlg::ChooseFont() {
  UiFont initial;
  initial.face = TheSettings.TimeWindowFontName;
  // pixelSize() is -1 for a font without a pixel size; the dialog then gets 0.
  initial.pixelHeight = font_.pixelSize() > 0 ? font_.pixelSize() : 0;
  initial.weight = chosenWeight_;
  initial.italic = chosenItalic_;
  // The size chosen gives way to the window's: the characters fill it.
  if (const std::optional<UiFont> chosen = Ui().ChooseFont(initial, 0)) {
    if (!chosen->face.empty()) TheSettings.TimeWindowFontName = chosen->face;
    // Weight and italic live only in this window, while the face goes to the settings.
    chosenWeight_ = chosen->weight;
    chosenItalic_ = chosen->italic;
    MakeFont();
  }
  // This runs after a cancelled choice too, so the window shows bare background until the next
  // ShowText.
  Exposed();
  repaint();
}

// Draws only the cells that cells_.Show returns, after wiping the whole buffer if it asks for
// that. The buffer can still be null when a text arrives before the first resize.
void CTimeDisplayDlg::ShowText(const std::string& text, bool force) {
  if (buffer_.isNull()) ClearBuffer();
  bool clearAll = false;
  lastCells_ = cells_.Show(text, force, &clearAll);
  lastCleared_ = clearAll;
  if (clearAll) buffer_.fill(Back());
  if (!lastCells_.empty()) {
    QPainter p(&buffer_);
    p.setFont(font_);
    const int cellWidth = std::max(1, width() / kTimeCells);
    // Only the character is raised, not the cell's background: at height 100 it starts 140 / 10 =
    // 14 pixels above the top edge.
    const int y = -(static_cast<int>(height() * 1.4) / 10);
    for (int cell : lastCells_) {
      const QRect r(TimeDisplayCells::CellX(cell, width()), 0, cellWidth, height());
      // Opaque: each character replaces what its cell held.
      p.fillRect(r, Back());
      p.setPen(Ink());
      p.drawText(r.translated(0, y), Qt::AlignLeft | Qt::AlignTop, QString(QChar(cells_.Drawn(cell))));
    }
  }
  if (clearAll) {
    update();
  } else {
    // paintEvent copies just the requested area, so these rectangles must cover the ones painted
    // above.
    for (int cell : lastCells_)
      update(TimeDisplayCells::CellX(cell, width()), 0, std::max(1, width() / kTimeCells), height());
  }
}

void CTimeDisplayDlg::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.drawImage(e->rect(), buffer_, e->rect());
}

void CTimeDisplayDlg::keyPressEvent(QKeyEvent* e) {
  // Enter and Escape do not close the window; every key the frame's table
  // did not take goes to the current project's window as if it had the focus.
  if (uint16_t key = ShellVirtualKey(e); key && CurrentProjekt && CMainFrame::WindowOf(CurrentProjekt))
    ProjektKeyDown(CurrentProjekt, key, KeyFlags(e));
  e->accept();
}

void CTimeDisplayDlg::keyReleaseEvent(QKeyEvent* e) {
  // Unlike a press, a release is passed on even if the project has no window.
  if (uint16_t key = ShellVirtualKey(e); key && CurrentProjekt) ProjektKeyUp(CurrentProjekt, key, KeyFlags(e));
  e->accept();
}

void CTimeDisplayDlg::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  const char* texts[] = {"Time Display Background...", "Time Display Font...", "Font for &Time Display..."};
  for (size_t i = 0; i < PopupCommands().size(); ++i) {
    const int id = PopupCommands()[i];
    // The id is captured by value because the loop's variable is gone by the time exec runs the
    // action.
    menu.addAction(texts[i], this, [id] {
      if (TheMainFrame) TheMainFrame->ExecuteCommand(id);
    });
  }
  menu.exec(e->globalPos() - QPoint(10, 22));
}

void CTimeDisplayDlg::closeEvent(QCloseEvent* e) {
  SavePlacement(this);
  // Cleared at once, though the object lives until the event loop deletes it, so that
  // OpenTimeDisplay can already build a new window.
  g_time.window = nullptr;
  deleteLater();
  e->accept();
}

CTimeDisplayDlg* TimeDisplayWindow() { return g_time.window; }

namespace {

struct TimeDisplayForShell final : ShellTimeDisplay {
  void OpenTimeDisplay() override {
    if (!g_time.window) {
      g_time.window = new CTimeDisplayDlg(TheMainFrame);
      g_time.window->show();
    }
    g_time.window->ShowText("00:00:00");
  }
  void ChooseTimeDisplayFont() override {
    if (g_time.window) g_time.window->ChooseFont();
  }
  // Tells whether the window is open (1 or 0); a non-zero store also saves its placement.
  int StoreTimeDisplayPos(int store) override {
    if (!g_time.window) return 0;
    if (store) SavePlacement(g_time.window);
    return 1;
  }
};

struct TimeDisplayForViews final : ViewTimeDisplay {
  void UpdateTimeDisplay(ProjektInfo* p, int32_t position) override {
    // A null project, a closed window or a negative position leaves the display as it is.
    if (p && g_time.window && position >= 0) g_time.window->ShowText(FormatSMPTE(p, position));
  }
  void RefreshTimeDisplay() override {
    CTimeDisplayDlg* w = g_time.window;
    if (!w) return;
    // Wipes the window first, so changed colours reach every cell. With a current project the
    // start of its range is then drawn; the range's ends may come in either order, so 500 and 200
    // show 200.
    w->Exposed();
    w->repaint();
    if (ProjektInfo* p = CurrentProjekt)
      w->ShowText(FormatSMPTE(p, std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right)));
  }
};

}  // namespace

void InstallTimeDisplay() {
  // Static, so the addresses handed to the services stay valid until the program ends.
  static TimeDisplayForShell shell;
  static TimeDisplayForViews views;
  Service<ShellTimeDisplay>::Install(&shell);
  Service<ViewTimeDisplay>::Install(&views);
}
