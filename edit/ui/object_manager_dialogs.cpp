/*
 * Shows the object list, the object name field and the draw mode switches. The object manager
 * passes selections both ways as one flag per row: a user's change is sent whole to the manager,
 * and a search result is put back by ShowSelection, with showing_ keeping that from being reported
 * as a new choice. The draw mode dialog works on its boxes alone and copies them to the caller's
 * switches on OK. Manager and switches are held by reference and must outlive their dialogs.
 */
#include "edit/ui/object_manager_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "model/base/pools.h"
#include "model/project/viptypes.h"

namespace {

// Without cancel the window gets only OK and the disabled Help button. The signals go to the
// virtual accept() and reject(), so overrides run.
QDialogButtonBox* OkCancel(QDialog* dialog, bool cancel) {
  auto* buttons = new QDialogButtonBox(cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok,
                                       dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  if (cancel) buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  buttons->addButton("&Help", QDialogButtonBox::HelpRole)->setEnabled(false);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// Shares its index with kDrawModeIds, kDrawModeBits and the columns of DrawModeSwitches::mode, so
// all of them must keep the same order.
const char* const kSwitchTexts[kDrawModeSwitches] = {
    "Sample",         "Halve",       "Background",         "Object Name",  "Project Name",    "Group Number",
    "Buttons/Slider", "Peak Meters", "Display Vertically", "Change Mouse", "New Object Mode", "Show Border"};

}  // namespace

CObjectManagerDlg::CObjectManagerDlg(ObjectManager& manager, QWidget* parent) : QDialog(parent), manager_(manager) {
  setObjectName("144");
  setWindowTitle("Object Manager");
  list_ = new QListWidget(this);
  list_->setObjectName("207");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Row i of the list is line i of the manager. The list is filled only here, so the row numbers
  // used for selection and double click stay valid only while the manager's lines keep their
  // order.
  for (const ObjectManager::Line& l : manager.Lines()) {
    // The tab stops of the list: the columns line up in a fixed-pitch look.
    QString text = QString::fromStdString(l.text);
    list_->addItem(text.replace('\t', "    "));
  }
  search_ = new QLineEdit(this);
  search_->setObjectName("269");
  search_->setMaxLength(29);
  auto* searchButton = new QPushButton("&Search...", this);
  searchButton->setObjectName("268");
  // A push button in a dialog is auto-default unless told otherwise; this keeps Return from
  // pressing Search in that way.
  searchButton->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(search_);
  row->addWidget(searchButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(row);
  layout->addWidget(OkCancel(this, false));
  // Runs before the connection below is made, so the opening selection is not reported as a
  // change.
  ShowSelection(manager.Selection());
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (showing_) return;
    std::vector<bool> selected;
    // One flag for each row, selected or not, so the manager gets the whole state and not just the
    // difference.
    for (int i = 0; i < list_->count(); ++i) selected.push_back(list_->item(i)->isSelected());
    manager_.SelectionChanged(selected);
  });
  connect(list_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { manager_.DoubleClick(list_->row(item)); });
  connect(searchButton, &QPushButton::clicked, this,
          [this] { ShowSelection(manager_.Search(search_->text().toStdString())); });
}

void CObjectManagerDlg::ShowSelection(const std::vector<bool>& selected) {
  // Each setSelected can raise itemSelectionChanged. Without the flag the manager would be sent
  // half-updated selections, for example after the first of three rows.
  showing_ = true;
  // Stops at the shorter of the two; rows beyond the flags keep their state.
  for (int i = 0; i < list_->count() && i < static_cast<int>(selected.size()); ++i)
    list_->item(i)->setSelected(selected[i]);
  showing_ = false;
}

CObjectNameDlg::CObjectNameDlg(const std::string& name, QWidget* parent) : QDialog(parent) {
  setObjectName("121");
  setWindowTitle("Object Name");
  name_ = new QLineEdit(QString::fromStdString(name), this);
  name_->setObjectName("101");
  name_->setMaxLength(kPleNameSize - 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name_);
  layout->addWidget(OkCancel(this, true));
  name_->setFocus();
  // The old name is selected, so typing replaces it.
  name_->selectAll();
}

std::string CObjectNameDlg::Name() const { return name_->text().toStdString(); }

CObjectDrawModeDlg::CObjectDrawModeDlg(DrawModeSwitches& switches, QWidget* parent)
    : QDialog(parent), switches_(switches) {
  setObjectName("122");
  setWindowTitle("Object Draw Mode in Virtual Projects");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Draw Mode 1", this), 0, 1);
  grid->addWidget(new QLabel("Draw Mode 2", this), 0, 2);
  for (int i = 0; i < kDrawModeSwitches; ++i) {
    // Row 0 holds the headings and column 0 the texts, so switch i of mode m lies at row i + 1,
    // column m + 1: switch 2 of the second mode is at row 3, column 2.
    grid->addWidget(new QLabel(kSwitchTexts[i], this), i + 1, 0);
    for (int m = 0; m < 2; ++m) {
      boxes_[m][i] = new QCheckBox(this);
      boxes_[m][i]->setObjectName(QString::number(kDrawModeIds[m][i]));
      boxes_[m][i]->setChecked(switches.mode[m][i]);
      grid->addWidget(boxes_[m][i], i + 1, m + 1);
    }
    // Display Vertically is not offered.
    if (kDrawModeBits[i] == WINFLAG_VERTICAL) {
      // The boxes are hidden but still made and checked from the switches, so accept() writes
      // their values back unchanged.
      boxes_[0][i]->hide();
      boxes_[1][i]->hide();
      // The label is not kept in a member, so it is fetched from its grid cell.
      grid->itemAtPosition(i + 1, 0)->widget()->hide();
    }
  }
  auto* group = new QButtonGroup(this);
  grid->addWidget(new QLabel("Active", this), kDrawModeSwitches + 1, 0);
  for (int m = 0; m < 2; ++m) {
    active_[m] = new QRadioButton(this);
    active_[m]->setObjectName(QString::number(m == 0 ? kActiveDrawMode1Id : kActiveDrawMode2Id));
    // An active value other than 0 or 1 leaves both buttons off.
    active_[m]->setChecked(switches.active == m);
    group->addButton(active_[m]);
    grid->addWidget(active_[m], kDrawModeSwitches + 1, m + 1);
  }
  grid->addWidget(OkCancel(this, true), kDrawModeSwitches + 2, 0, 1, 3);
}

// The switches change only here, all at once, so Cancel leaves them untouched.
void CObjectDrawModeDlg::accept() {
  for (int m = 0; m < 2; ++m)
    for (int i = 0; i < kDrawModeSwitches; ++i) switches_.mode[m][i] = boxes_[m][i]->isChecked();
  // With neither button checked the result is -1, so having no active mode survives OK.
  switches_.active = active_[0]->isChecked() ? 0 : active_[1]->isChecked() ? 1 : -1;
  QDialog::accept();
}
