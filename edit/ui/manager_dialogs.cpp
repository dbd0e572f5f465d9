/*
 * Connects the windows for ranges, markers and silence cursors to the rules object that each
 * dialog holds by value. In the two managers a selection, a typed name or a deletion goes to the
 * rules first, and Refresh then rewrites the controls from them. The silence dialog works the same
 * way through ShowValues for the threshold and the minimum time, but takes its start number only
 * on OK. Writes made by the code must not come back as user input, so lists and bars are filled
 * under signal blockers and the name field between BeginGuard and EndGuard.
 */
#include "edit/ui/manager_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>

#include "res/strings.h"
#include "shell/fader.h"
#include "edit/bar_snap.h"
#include "edit/ui/id_controls.h"
#include "platform/ui/messages.h"

namespace {

// Both managers use this list, so it has the same object name in either dialog. The parent owns
// it.
QListWidget* List(QWidget* parent) {
  auto* l = new QListWidget(parent);
  l->setObjectName("112");
  l->setMinimumWidth(260);
  return l;
}

// The lines of the list in place, the selected one current, without the
// notifications a user's selection gives.
void ShowLines(QListWidget* list, const std::vector<std::string>& lines, int selected) {
  // Without the blocker setCurrentRow would raise itemSelectionChanged, which leads through
  // ConnectLineSelected to SelectLine and a nested Refresh.
  const QSignalBlocker quiet(list);
  list->clear();
  for (const std::string& line : lines) list->addItem(QString::fromStdString(line));
  list->setCurrentRow(selected);
  // A negative row stands for no selected line.
  if (selected < 0) list->clearSelection();
}

// A line the user selects (by mouse or keys). The list making a line
// current when it takes the focus selects nothing and is no choice.
void ConnectLineSelected(QListWidget* list, std::function<void(int)> selected) {
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list, selected] {
    // An emptied selection is dropped here. The list keeps Qt's single selection mode, so the
    // front item is the whole selection.
    if (!list->selectedItems().isEmpty()) selected(list->row(list->selectedItems().front()));
  });
}

// The marker lines are three texts at tab stops 30 and 70 dialog units.
class TabStopDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The style first draws the item with its text emptied, which gives the background and the
  // selection colours; the columns are then painted over it by hand.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QStringList parts = o.text.split('\t');
    o.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    const int unit = o.fontMetrics.averageCharWidth();
    // A horizontal dialog unit is a quarter of the average character width, so a width of 8 puts
    // the stops at 0, 60 and 140 pixels. Multiplying before dividing keeps the fraction: a width
    // of 7 gives 52 for the second stop, where 30 * (7 / 4) would give 30.
    const int stops[3] = {0, 30 * unit / 4, 70 * unit / 4};
    painter->save();
    painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // A line with fewer tabs draws the parts it has, and parts after the third are not drawn.
    for (int i = 0; i < parts.size() && i < 3; ++i)
      painter->drawText(o.rect.adjusted(stops[i] + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, parts[i]);
    painter->restore();
  }
};

// An upside-down scroll bar over the fader rules: the value grows as the
// thumb goes up.
void ConnectUpsideDown(QScrollBar* bar, int max, std::function<int()> value, std::function<void(int)> changed) {
  bar->setRange(0, max);
  // Qt raises actionTriggered after it has moved sliderPosition but before value() follows, so a
  // position set in this handler decides where the thumb ends up.
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, max, value, changed](int action) {
    int code = -1;
    // Qt's actions are turned into the Windows scroll codes that FaderScroll is called with; an
    // action without a code changes nothing.
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    // The current value is asked for at each action instead of being kept here, so a number typed
    // into the field in the meantime counts.
    const FaderStep step = FaderScroll(code, bar->sliderPosition(), max, value());
    // A negative thumb means that the thumb stays where Qt put it. The value is reported in either
    // case.
    if (step.thumb >= 0) bar->setSliderPosition(step.thumb);
    changed(step.value);
  });
}

// Places the thumb for a value counted from the bottom. With max 60 a value of 40 gives position
// 20, and the largest value, 60, gives position 0 at the top.
void SetUpsideDown(QScrollBar* bar, int max, int value) {
  // Moving the slider can raise actionTriggered, which would run the handler of ConnectUpsideDown
  // again for a change the user did not make.
  const QSignalBlocker quiet(bar);
  bar->setSliderPosition(max - value);
  bar->setValue(max - value);
}

}  // namespace

// ---- Range Manager

CRangeManagerDlg::CRangeManagerDlg(ProjektInfo* projekt, QWidget* parent)
    : QDialog(parent), rules_(projekt) {
  setObjectName("112");
  setWindowTitle("Range Manager");
  list_ = List(this);
  name_ = IdEdit(this, 101, kEntryNameChars);
  auto* remove = IdButton(this, 166, "Delete Definition");
  auto* add = IdButton(this, 168, "New Range");
  auto* once = IdButton(this, 102, "Play Once");
  auto* loop = IdButton(this, 103, "Play Loop");
  auto* ok = IdButton(this, 1, "OK");
  ok->setDefault(true);
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(list_);
  left->addWidget(name_);
  layout->addLayout(left);
  auto* right = new QVBoxLayout;
  for (QPushButton* b : {ok, remove, add, once, loop}) right->addWidget(b);
  right->addStretch();
  layout->addLayout(right);

  // Another line brings another name, so the name field is rewritten too.
  ConnectLineSelected(list_, [this](int row) {
    rules_.SelectLine(row);
    Refresh(true);
  });
  // The list follows each key typed, but the field itself is left alone: setText would move the
  // caret to the end while the user is typing.
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    rules_.NameTyped(text.toStdString());
    Refresh(false);
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    rules_.DeleteDefinition();
    Refresh(true);
  });
  connect(add, &QPushButton::clicked, this, [this] {
    // Cancel gives no name, which reaches the rules as a null pointer; an accepted empty field
    // reaches them as an empty string. The window is rewritten only if NewRange returns true.
    const std::optional<std::string> name = RunEntryNameDialog(120, this);
    if (rules_.NewRange(name ? name->c_str() : nullptr)) Refresh(true);
  });
  connect(once, &QPushButton::clicked, this, [] { CRangeManager::Play(true); });
  connect(loop, &QPushButton::clicked, this, [] { CRangeManager::Play(false); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The rules are prepared before the first Refresh reads lines, selection and name from them.
  rules_.Show();
  Refresh(true);
}

void CRangeManagerDlg::Refresh(bool nameField) {
  ShowLines(list_, rules_.Lines(), rules_.SelectedLine());
  if (!nameField) return;
  // setText raises textChanged at once, so NameTyped runs inside the guard, where the rules can
  // tell it from typing. That handler calls Refresh(false), which returns before this point, so
  // the nesting ends there.
  rules_.BeginGuard();
  name_->setText(QString::fromStdString(rules_.NameField()));
  rules_.EndGuard();
}

// ---- Marker / CD Index Manager

CMarkerManagerDlg::CMarkerManagerDlg(ProjektInfo* projekt, QWidget* parent)
    : QDialog(parent), rules_(projekt) {
  setObjectName("131");
  setWindowTitle("Marker / CD Index Manager");
  list_ = List(this);
  // A view does not take ownership of its delegate; the list as parent deletes it.
  list_->setItemDelegate(new TabStopDelegate(list_));
  name_ = IdEdit(this, 101, kEntryNameChars);
  auto* remove = IdButton(this, 166, "Delete Definition");
  auto* add = IdButton(this, 168, "New Marker");
  auto* removeAll = IdButton(this, 167, "Delete all Markers");
  copyProt_ = new QCheckBox("Copy Protection", this);
  copyProt_->setObjectName("484");
  preemphasis_ = new QCheckBox("Preemphasis", this);
  preemphasis_->setObjectName("485");
  copyGen_ = new QCheckBox("Sec. Gen. Prot.", this);
  copyGen_->setObjectName("486");
  isrc_ = IdEdit(this, 104, kISRCChars);
  auto* applyAll = IdButton(this, 169, "Apply to All");
  auto* ok = IdButton(this, 1, "OK");
  ok->setDefault(true);

  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(list_);
  left->addWidget(name_);
  layout->addLayout(left);
  auto* right = new QVBoxLayout;
  for (QPushButton* b : {ok, remove, add, removeAll}) right->addWidget(b);
  auto* cd = new QGroupBox("CD", this);
  auto* cdLayout = new QVBoxLayout(cd);
  for (QCheckBox* c : {copyProt_, preemphasis_, copyGen_}) cdLayout->addWidget(c);
  cdLayout->addWidget(new QLabel("ISRC Code", cd));
  cdLayout->addWidget(isrc_);
  cdLayout->addWidget(applyAll);
  right->addWidget(cd);
  right->addStretch();
  layout->addLayout(right);

  ConnectLineSelected(list_, [this](int row) {
    rules_.SelectLine(row);
    Refresh(true);
  });
  // A double click goes to the rules without a Refresh, unlike the single selection above.
  connect(list_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { rules_.DoubleClickLine(list_->row(item)); });
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    rules_.NameTyped(text.toStdString());
    Refresh(false);
  });
  // clicked comes only from the user and not from setChecked, so Refresh can set the three boxes
  // without writing them back to the rules.
  connect(copyProt_, &QCheckBox::clicked, this, [this](bool on) { rules_.SetCopyProtection(on); });
  connect(preemphasis_, &QCheckBox::clicked, this, [this](bool on) { rules_.SetPreemphasis(on); });
  connect(copyGen_, &QCheckBox::clicked, this, [this](bool on) { rules_.SetCopyGeneration(on); });
  // The code is handed over when Return is pressed or the field loses the focus, not at each key,
  // so a half-typed code does not reach the rules this way.
  connect(isrc_, &QLineEdit::editingFinished, this, [this] { rules_.ISRCLeft(isrc_->text().toStdString()); });
  connect(applyAll, &QPushButton::clicked, this, [this] { rules_.ApplyToAll(); });
  connect(remove, &QPushButton::clicked, this, [this] {
    rules_.DeleteDefinition();
    Refresh(true);
  });
  connect(add, &QPushButton::clicked, this, [this] {
    // 119 selects the "Cursor Name" form of the dialog; a cancelled one again gives a null name.
    const std::optional<std::string> name = RunEntryNameDialog(119, this);
    if (rules_.NewMarker(name ? name->c_str() : nullptr)) Refresh(true);
  });
  connect(removeAll, &QPushButton::clicked, this, [this] {
    rules_.DeleteAllMarkers();
    Refresh(true);
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  rules_.Show();
  Refresh(true);
}

void CMarkerManagerDlg::Refresh(bool nameField) {
  ShowLines(list_, rules_.Lines(), rules_.SelectedLine());
  // The boxes and the ISRC field belong to the selected line and are rewritten on each call, also
  // while a name is being typed. Only the name field depends on the argument.
  copyProt_->setChecked(rules_.CopyProtection());
  preemphasis_->setChecked(rules_.Preemphasis());
  copyGen_->setChecked(rules_.CopyGeneration());
  isrc_->setText(QString::fromStdString(rules_.ISRC()));
  if (!nameField) return;
  rules_.BeginGuard();
  name_->setText(QString::fromStdString(rules_.NameField()));
  rules_.EndGuard();
}

// ---- name dialogs

CEntryNameDlg::CEntryNameDlg(int dialogId, QWidget* parent) : QDialog(parent) {
  // Every id other than 120 gets the cursor texts.
  const bool range = dialogId == 120;
  setObjectName(QString::number(dialogId));
  setWindowTitle(range ? "Range Name" : "Cursor Name");
  name_ = IdEdit(this, 101, kEntryNameChars);
  name_->setText(QString::fromStdString(ResTextNoArg(range ? 61320 : 61321)));
  auto* ok = IdButton(this, 1, "OK");
  auto* cancel = IdButton(this, 2, "Cancel");
  ok->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  name_->setFocus();
  // The default name is selected, so the first key replaces it.
  name_->selectAll();
}

// The cut counts UTF-8 bytes, in which a letter outside ASCII takes more than one.
std::string CEntryNameDlg::Name() const { return name_->text().toStdString().substr(0, kEntryNameChars); }

std::optional<std::string> RunEntryNameDialog(int dialogId, QWidget* parent) {
  CEntryNameDlg dialog(dialogId, parent);
  // No value means cancelled; an accepted empty field returns an empty string instead.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Name();
}

// ---- Set Cursors on Silence

CSilenceCursorsDlg::CSilenceCursorsDlg(ProjektInfo* projekt, QWidget* parent)
    : QDialog(parent), rules_(projekt) {
  setObjectName("1550");
  setWindowTitle("Set Cursors on Silence...");
  thresholdBar_ = new QScrollBar(Qt::Vertical, this);
  thresholdBar_->setObjectName("276");
  threshold_ = IdEdit(this, 277, 4);
  timeBar_ = new QScrollBar(Qt::Vertical, this);
  timeBar_->setObjectName("285");
  time_ = IdEdit(this, 286, 5);
  number_ = IdEdit(this, 287, 10);
  number_->setText("0");
  prefix_ = IdEdit(this, 288, kEntryNameChars);
  auto* removeAll = IdButton(this, 3, "Delete all Cursors");
  auto* removeMatching = IdButton(this, 4, "Delete matching Cursors");
  auto* ok = IdButton(this, 1, "OK");
  auto* cancel = IdButton(this, 2, "Cancel");
  auto* help = IdButton(this, 9, "&Help");
  help->setEnabled(false);
  ok->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Threshold dB", this), 0, 0);
  grid->addWidget(thresholdBar_, 1, 0);
  grid->addWidget(threshold_, 2, 0);
  grid->addWidget(new QLabel("Min. Time  ms", this), 0, 1);
  grid->addWidget(timeBar_, 1, 1);
  grid->addWidget(time_, 2, 1);
  auto* form = new QFormLayout;
  form->addRow("Start number", number_);
  form->addRow("Prefix", prefix_);
  grid->addLayout(form, 0, 2, 2, 1);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {ok, cancel, removeAll, removeMatching, help}) buttons->addWidget(b);
  grid->addLayout(buttons, 0, 3, 3, 1);

  // The bar works on 0 to 60 while the threshold runs from -60 to 0, hence the shift both ways:
  // -20 dB is shown as 40, and a fader value of 45 sets -15 dB.
  ConnectUpsideDown(thresholdBar_, 60, [this] { return rules_.Threshold() + 60; }, [this](int v) {
    rules_.SetThreshold(v - 60);
    ShowValues();
  });
  ConnectUpsideDown(timeBar_, 2000, [this] { return rules_.MinTime(); }, [this](int v) {
    rules_.SetMinTime(v);
    ShowValues();
  });
  // A number field holding no integer prompts and shows the value again.
  const auto readInt = [this](QLineEdit* field, void (CSilenceCursors::*set)(int)) {
    // Blanks around the number are accepted; an empty field is not an integer and prompts.
    bool ok = false;
    const int v = field->text().trimmed().toInt(&ok);
    if (ok)
      (rules_.*set)(v);
    else
      MessageBoxText(kPromptInteger);
    ShowValues();
  };
  connect(threshold_, &QLineEdit::editingFinished, this,
          [this, readInt] { readInt(threshold_, &CSilenceCursors::SetThreshold); });
  connect(time_, &QLineEdit::editingFinished, this, [this, readInt] { readInt(time_, &CSilenceCursors::SetMinTime); });
  // The prefix reaches the rules at each change, so accept() does not read it.
  connect(prefix_, &QLineEdit::textChanged, this, [this](const QString& t) { rules_.SetPrefix(t.toStdString()); });
  // Both deletions run on the click and leave the dialog open; Cancel afterwards only closes it.
  connect(removeAll, &QPushButton::clicked, this, [this] { rules_.DeleteAllCursors(); });
  connect(removeMatching, &QPushButton::clicked, this, [this] { rules_.DeleteMatchingCursors(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ShowValues();
}

// Brings bars and fields to the values in the rules, whichever of them the user changed. setText
// does not raise editingFinished, so this does not lead back to readInt.
void CSilenceCursorsDlg::ShowValues() {
  SetUpsideDown(thresholdBar_, 60, rules_.Threshold() + 60);
  SetUpsideDown(timeBar_, 2000, rules_.MinTime());
  threshold_->setText(QString::number(rules_.Threshold()));
  time_->setText(QString::number(rules_.MinTime()));
}

// The start number is checked before anything runs. A text that is no integer prompts, selects the
// field and returns without the base accept(), which keeps the dialog open.
void CSilenceCursorsDlg::accept() {
  bool ok = false;
  const int n = number_->text().trimmed().toInt(&ok);
  if (!ok) {
    MessageBoxText(kPromptInteger);
    number_->setFocus();
    number_->selectAll();
    return;
  }
  rules_.SetStartNumber(n);
  // Ok() runs after the start number is set and before the window closes.
  rules_.Ok();
  QDialog::accept();
}
