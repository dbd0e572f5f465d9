#include "shell/ui/dialog_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QBoxLayout>
#include <QGridLayout>
#include <algorithm>
#include <vector>

namespace {

constexpr const char* kArea = "DialogScrollArea";

// Keeps the scroll area over the whole dialog as the dialog is resized.
class AreaFollower : public QObject {
 public:
  AreaFollower(QDialog* dialog, QScrollArea* area) : QObject(dialog), area_(area) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && area_) area_->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }

 private:
  QPointer<QScrollArea> area_;
};

// The items of the dialog's own layout go to a layout of the same kind on
// the content (their order, cells, stretch and margins kept); the dialog's
// layout then holds the scroll area alone. A kind of layout not known here
// is left alone (false).
bool MoveItems(QLayout* from, QWidget* content, QScrollArea* area) {
  QLayout* to = nullptr;
  if (auto* box = qobject_cast<QBoxLayout*>(from)) {
    auto* b = new QBoxLayout(box->direction(), content);
    const int n = box->count();
    std::vector<int> stretch(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) stretch[static_cast<size_t>(i)] = box->stretch(i);
    for (int i = 0; i < n; ++i) {
      QLayoutItem* item = box->takeAt(0);
      b->addItem(item);
      b->setStretch(i, stretch[static_cast<size_t>(i)]);
    }
    to = b;
  } else if (auto* grid = qobject_cast<QGridLayout*>(from)) {
    auto* g = new QGridLayout(content);
    struct Cell {
      QLayoutItem* item;
      int r, c, rs, cs;
    };
    std::vector<Cell> cells;
    while (grid->count() > 0) {
      Cell cell{nullptr, 0, 0, 1, 1};
      grid->getItemPosition(0, &cell.r, &cell.c, &cell.rs, &cell.cs);
      cell.item = grid->takeAt(0);
      cells.push_back(cell);
    }
    for (int r = 0; r < grid->rowCount(); ++r) g->setRowStretch(r, grid->rowStretch(r));
    for (int c = 0; c < grid->columnCount(); ++c) g->setColumnStretch(c, grid->columnStretch(c));
    g->setHorizontalSpacing(grid->horizontalSpacing());
    g->setVerticalSpacing(grid->verticalSpacing());
    for (const Cell& cell : cells) g->addItem(cell.item, cell.r, cell.c, cell.rs, cell.cs);
    to = g;
  } else {
    return false;
  }
  // A layout inside an item belongs to its new parent layout now.
  for (int i = 0; i < to->count(); ++i)
    if (QLayout* inner = to->itemAt(i)->layout()) inner->setParent(to);
  to->setContentsMargins(from->contentsMargins());
  if (qobject_cast<QBoxLayout*>(to)) to->setSpacing(from->spacing());
  to->setSizeConstraint(QLayout::SetMinimumSize);
  from->setContentsMargins(0, 0, 0, 0);
  from->setSizeConstraint(QLayout::SetNoConstraint);
  if (auto* box = qobject_cast<QBoxLayout*>(from))
    box->addWidget(area);
  else
    static_cast<QGridLayout*>(from)->addWidget(area, 0, 0);
  return true;
}

class DialogFitter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before the dialog takes its size and shows: its children may still
    // move then.
    if (event->type() != QEvent::Polish) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    // Message boxes and file dialogs size themselves to the screen.
    if (!dialog || !dialog->isWindow() || qobject_cast<QMessageBox*>(dialog) || qobject_cast<QFileDialog*>(dialog))
      return false;
    FitDialogToScreen(dialog);
    return false;
  }
};

}  // namespace

void InstallDialogFitter() {
  static QPointer<DialogFitter> fitter;
  if (fitter || !qApp) return;
  fitter = new DialogFitter(qApp);
  qApp->installEventFilter(fitter);
}

bool FitDialogToScreen(QDialog* dialog) {
  if (!dialog || dialog->findChild<QScrollArea*>(kArea, Qt::FindDirectChildrenOnly)) return false;
  QScreen* screen = dialog->screen();
  if (!screen) return false;
  QLayout* layout = dialog->layout();
  if (layout) layout->activate();
  // A dialog of its own size (placed controls) keeps it; one with a layout
  // takes at least what its layout needs.
  const QSize least = layout ? dialog->minimumSizeHint().expandedTo(dialog->minimumSize())
                             : dialog->size().expandedTo(dialog->minimumSize());
  const QSize want = layout ? dialog->sizeHint().expandedTo(least) : least;
  // The window's frame (title bar, borders) takes part of the screen too.
  const QSize frame = dialog->frameGeometry().size() - dialog->geometry().size();
  const QRect avail = screen->availableGeometry();
  const QSize room = avail.size() - frame;
  if (least.width() <= room.width() && least.height() <= room.height()) return false;

  auto* content = new QWidget;
  content->setObjectName("DialogContent");
  auto* area = new QScrollArea;
  area->setObjectName(kArea);
  area->setFrameShape(QFrame::NoFrame);
  if (layout && !MoveItems(layout, content, area)) {
    delete area;
    delete content;
    return false;
  }
  // Every control (those placed by hand with their geometry) goes into the
  // content.
  const QList<QWidget*> children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* w : children) {
    if (w->isWindow() || w == area) continue;
    // Not shown yet: each shows with the content, unless it was hidden.
    const QRect g = w->geometry();
    w->setParent(content);
    w->setGeometry(g);
  }
  if (!content->layout()) content->setFixedSize(want);
  if (!layout) area->setParent(dialog);
  area->setWidgetResizable(content->layout() != nullptr);
  area->setWidget(content);
  dialog->setMinimumSize(0, 0);
  dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize fit(std::min(want.width() + (want.height() > room.height() ? bar : 0), room.width()),
                  std::min(want.height() + (want.width() > room.width() ? bar : 0), room.height()));
  dialog->resize(fit);
  // Placed by hand, the area follows the dialog's size; in a layout, the
  // layout sees to it.
  if (!layout) {
    area->setGeometry(dialog->rect());
    dialog->installEventFilter(new AreaFollower(dialog, area));
  }
  // Inside the available area, its title bar too.
  QPoint at = dialog->pos();
  at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - fit.width() - frame.width())));
  at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - fit.height() - frame.height())));
  dialog->move(at);
  return true;
}
