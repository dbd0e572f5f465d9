/*
 * A window over a TakeManager that keeps no takes of its own. Clicks are passed on to the manager,
 * and after a change of filter the list is built again from the manager's rows. The items of the
 * tree therefore stand in the order of those rows, which lets a clicked item be passed on as a
 * plain row number. The manager is held by reference and has to outlive the window.
 */
#include "edit/ui/take_manager_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The index wraps round at three, so 4 gives the same picture as 1; it must not be negative, since
// the remainder would be negative too. Drawing on a pixmap needs the application object to exist.
QIcon TakeIcon(int index) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter dc(&picture);
  dc.setRenderHint(QPainter::Antialiasing);
  // A tape reel: grey for a take, green for the object's own, blue spare.
  const QColor colours[3] = {QColor(128, 128, 128), QColor(0, 160, 0), QColor(0, 64, 192)};
  dc.setPen(QPen(colours[index % 3], 1.5));
  dc.setBrush(colours[index % 3].lighter(160));
  // With half the pen's 1.5 outside the outline, the circle reaches from 0.75 to 15.25 and is not
  // clipped by the 16 pixel picture.
  dc.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  dc.setBrush(Qt::white);
  dc.drawEllipse(QRectF(6, 6, 4, 4));
  return QIcon(picture);
}

CTakeManagerDlg::CTakeManagerDlg(TakeManager& manager, QWidget* parent) : QDialog(parent), manager_(manager) {
  setObjectName("2107");
  setWindowTitle("Take Manager");
  for (int i = 0; i < 3; ++i) icons_[i] = TakeIcon(i);
  list_ = new QTreeWidget(this);
  list_->setObjectName("496");
  list_->setRootIsDecorated(false);
  list_->setColumnCount(4);
  list_->headerItem()->setTextAlignment(1, Qt::AlignRight);
  // The widths belong to the TakeManager class, not to one manager, so the window takes them from
  // there and accept hands them back.
  for (int c = 0; c < 4; ++c) list_->setColumnWidth(c, TakeManager::ColumnWidth(c));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  auto* switches = new QHBoxLayout;
  const struct {
    const char* name;
    const char* text;
    uint32_t bit;
  } filters[3] = {{"SameFileOnly", "Same file only", kTakeSameFile},
                  {"SameTrackOnly", "Same track only", kTakeSameTrack},
                  {"MatchTime", "Match time", kTakeMatchTime}};
  for (const auto& f : filters) {
    auto* box = new QCheckBox(f.text, this);
    box->setObjectName(f.name);
    // Set before the signal is connected, so showing the current option does not count as a change
    // of filter.
    box->setChecked((manager.Options() & f.bit) != 0);
    switches->addWidget(box);
    // The bit is copied into the lambda, as the filter table is gone once the constructor ends.
    connect(box, &QCheckBox::toggled, this, [this, bit = f.bit](bool on) {
      manager_.SetFilter(bit, on);
      ShowList();
    });
  }
  layout->addLayout(switches);
  auto* buttons = new QHBoxLayout;
  auto button = [this, buttons](int id, const char* text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::number(id));
    // Otherwise Return would press the first auto-default button of the dialog, which is Play.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  connect(button(101, "Play"), &QPushButton::clicked, this, [this] { manager_.Play(); });
  connect(button(3, "Replace !"), &QPushButton::clicked, this, [this] { manager_.Replace(); });
  connect(button(4, "Statistic (verbose)"), &QPushButton::clicked, this, [this] { manager_.Statistic(false); });
  connect(button(5, "Statistic (brief)"), &QPushButton::clicked, this, [this] { manager_.Statistic(true); });
  connect(button(1, "OK"), &QPushButton::clicked, this, &QDialog::accept);
  connect(button(2, "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
  layout->addLayout(buttons);
  connect(list_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { manager_.ChooseRow(list_->indexOfTopLevelItem(item)); });
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    manager_.SortByColumn(column);
    ShowList();
  });
  // ShowList only reads the rows, so the manager has to collect them first.
  manager_.FillTakeList();
  ShowList();
}

void CTakeManagerDlg::ShowList() {
  QStringList titles;
  for (int c = 0; c < 4; ++c) titles << QString::fromStdString(manager_.ColumnTitle(c));
  list_->setHeaderLabels(titles);
  // This deletes the items, and the tree's selection goes with them.
  list_->clear();
  for (const TakeManager::Row& r : manager_.Rows()) {
    // Passing the list as parent appends the item, which keeps the items in row order.
    auto* item = new QTreeWidgetItem(list_);
    for (int c = 0; c < 4; ++c) item->setText(c, QString::fromStdString(r.columns[c]));
    item->setTextAlignment(1, Qt::AlignRight);
    // The image number indexes the three icons and must be 0 to 2.
    item->setIcon(0, icons_[r.image]);
  }
}

// Only OK keeps the column widths; Cancel leaves the stored ones as they were.
void CTakeManagerDlg::accept() {
  for (int c = 0; c < 4; ++c) TakeManager::SetColumnWidth(c, list_->columnWidth(c));
  QDialog::accept();
}
