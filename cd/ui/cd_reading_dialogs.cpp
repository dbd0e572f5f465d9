/*
 * Builds the windows of CD reading from Qt widgets and leaves the work to the rules behind them.
 * The drive list and the track list hand button clicks and selected rows to their rule objects and
 * take the text to display back from them. The configuration dialog copies a record into widgets,
 * and Values reads them out again. The extraction window is passive: the copy drives it through
 * CdCopyWindow and has to call Pump so that it repaints and a Cancel click arrives.
 */
#include "cd/ui/cd_reading_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/msg/msg.h"

namespace {

// The decimal id becomes the Qt object name, which SetLamp searches for. Ids repeat between
// dialogs (1033 is a button in the track list and the bar of the extraction window), so they are
// unique only within one.
template <class W>
W* Named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit field
// would then press one. With that off, Enter needs an explicit setDefault, as OK has in the
// configuration dialog.
QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = Named(new QPushButton(QString::fromUtf8(text), parent), id);
  b->setAutoDefault(false);
  return b;
}

QLineEdit* Edit(QWidget* parent, int id, int value) { return Named(new QLineEdit(QString::number(value), parent), id); }

// toInt gives 0 for an empty field, for text that is no integer and for a value beyond int, so the
// caller cannot tell these from a typed 0.
int NumberOf(const QLineEdit* e) { return e->text().trimmed().toInt(); }

}  // namespace

// ---- SCSI CD-ROM Drive List

CDriveListDlg::CDriveListDlg(CDriveListRules& rules, QWidget* parent) : QDialog(parent), rules_(rules) {
  setObjectName("1671");
  setWindowTitle("SCSI CD-ROM Drive List");
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Drive\nName\tHost Adapter\tTarget ID\tLUN\tUse as", this));
  list_ = Named(new QListWidget(this), 1001);
  left->addWidget(list_);
  layout->addLayout(left);
  auto* buttons = new QVBoxLayout;
  const struct {
    int id;
    const char* text;
    std::function<void()> run;
  } rows[] = {{1, "&OK", [this] { accept(); }},
              {1002, "&Track List...\nCopy, Play", [this] { rules_.TrackList(Selected()); }},
              {1007, "&Configuration...", [this] { rules_.Configure(Selected()); }},
              {1023, "Add Drive", [this] { rules_.AddDrive(); }},
              {1024, "Delete", [this] { rules_.Delete(Selected()); }},
              {1008, "Save Setup", [this] { rules_.SaveSetup(); }},
              {1025, "Load Setup", [this] { rules_.LoadSetup(); }},
              {1019, "Reset", [this] { rules_.Reset(); }}};
  for (const auto& r : rows) {
    auto* b = Button(this, r.id, r.text);
    buttons->addWidget(b);
    // run is copied into the handler because rows is gone when the constructor returns. The lines
    // are read again after an action, as it may have changed them; OK has hidden the dialog by
    // then and skips that.
    connect(b, &QPushButton::clicked, this, [this, run = r.run] {
      run();
      if (isVisible()) Refill();
    });
  }
  buttons->addStretch();
  layout->addLayout(buttons);
  Refill();
}

// clear drops the current row, so its index is kept and set again. The position survives, not the
// entry: if row 1 of rows 0 to 2 is deleted, the former row 2 is current afterwards; if row 2 is
// deleted, nothing is reselected.
void CDriveListDlg::Refill() {
  const int row = list_->currentRow();
  list_->clear();
  for (const std::string& line : rules_.Lines()) list_->addItem(QString::fromStdString(line));
  if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
}

int CDriveListDlg::Selected() const { return list_->currentRow(); }

// ---- SCSI CD-ROM Configuration

CDriveConfigDlg::CDriveConfigDlg(const CdDriveInfo& d, QWidget* parent) : QDialog(parent) {
  setObjectName("1670");
  setWindowTitle("SCSI CD-ROM Configuration");
  const DriveConfigValues v = CDriveListRules::ValuesOf(d);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  name_ = Named(new QLineEdit(QString::fromStdString(v.name), this), 1009);
  name_->setMaxLength(16);
  adapter_ = Edit(this, 1010, v.hostAdapter);
  target_ = Edit(this, 1011, v.target);
  lun_ = Edit(this, 1012, v.lun);
  type_ = Named(new QComboBox(this), 1013);
  // Items are added in type order, so the combo index is the type number itself and Values can
  // return currentIndex without a table.
  for (int i = 0; i < kCdDriveTypes; ++i) type_->addItem(CdDriveTypeName(i));
  type_->setCurrentIndex(v.type);
  perRead_ = Edit(this, 1017, v.sectorsPerRead);
  sync_ = Edit(this, 1018, v.syncSectors);
  form->addRow("Drive Name", name_);
  form->addRow("Host Adapter Number", adapter_);
  form->addRow("SCSI ID", target_);
  form->addRow("SCSI LUN", lun_);
  form->addRow("Alias", type_);
  form->addRow("Sectors per Read", perRead_);
  form->addRow("Sync Sectors", sync_);
  layout->addLayout(form);
  auto* group = new QGroupBox("Copy Mode", this);
  auto* g = new QVBoxLayout(group);
  const char* names[3] = {"Normal", "Sector Synchronization", "Burst Copy"};
  for (int i = 0; i < 3; ++i) {
    modes_[i] = Named(new QRadioButton(names[i], group), 1014 + i);
    g->addWidget(modes_[i]);
  }
  // A stored mode outside 0 to 2 would index past the three buttons. Clamping picks the nearest,
  // so 5 checks Burst Copy and Values then returns 2.
  modes_[std::clamp(v.copyMode, 0, 2)]->setChecked(true);
  layout->addWidget(group);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = Button(this, 1, "OK");
  auto* cancel = Button(this, 2, "Cancel");
  ok->setDefault(true);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

DriveConfigValues CDriveConfigDlg::Values() const {
  DriveConfigValues v;
  v.name = name_->text().toStdString();
  v.hostAdapter = NumberOf(adapter_);
  v.target = NumberOf(target_);
  v.lun = NumberOf(lun_);
  v.type = type_->currentIndex();
  v.sectorsPerRead = NumberOf(perRead_);
  v.syncSectors = NumberOf(sync_);
  v.copyMode = modes_[1]->isChecked() ? 1 : modes_[2]->isChecked() ? 2 : 0;
  return v;
}

// ---- CD Track List

CTrackListDlg::CTrackListDlg(CTrackListRules& rules, QWidget* parent) : QDialog(parent), rules_(rules) {
  setObjectName("1672");
  setWindowTitle("CD Track List");
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Title\tStart Time\tLength\tType\tCopy Protected", this));
  list_ = Named(new QListWidget(this), 1003);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  left->addWidget(list_);
  status_ = Named(new QLabel(this), 1022);
  // A reason with a path under "No CD inserted" wraps instead of widening the dialog.
  status_->setWordWrap(true);
  summary_ = Named(new QLabel(this), 321);
  left->addWidget(status_);
  left->addWidget(summary_);
  layout->addLayout(left);
  auto* buttons = new QVBoxLayout;
  const struct {
    int id;
    const char* text;
    std::function<void()> run;
  } rows[] = {{1026, "&Play", [this] { rules_.Play(Selection()); }},
              {1027, "&Stop", [this] { rules_.Stop(); }},
              {1028, "Pause", [this] { rules_.Pause(); }},
              {1029, "Resume", [this] { rules_.Resume(); }},
              {1030, "&Copy selected Track(s)...", [this] { rules_.CopySelectedTracks(Selection()); }},
              {1031, "Open", [this] { rules_.OpenTray(); }},
              {1032, "Close", [this] { rules_.CloseTray(); }},
              {1033, "Select all Tracks...",
               [this] {
                 // selectAll emits itemSelectionChanged only if the selection really changes; the
                 // direct call updates the summary in the other case too.
                 list_->selectAll();
                 rules_.UpdateSelectionSummary(Selection());
               }},
              {1034, "Unselect all Tracks...",
               [this] {
                 list_->clearSelection();
                 rules_.UpdateSelectionSummary(Selection());
               }},
              {1, "&OK", [this] { accept(); }}};
  for (const auto& r : rows) {
    auto* b = Button(this, r.id, r.text);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, r.run);
  }
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { rules_.UpdateSelectionSummary(Selection()); });
  // Set before Init, so that a change reported from there already reaches the window; the widgets
  // Show writes to exist by now.
  rules_.changed = [this] { Show(); };
  rules_.Init();
  Show();
}

// The rules are held by reference and can outlive the dialog, while the callback captures this.
// Left in place, it would call Show on a destroyed window.
CTrackListDlg::~CTrackListDlg() {
  rules_.changed = nullptr;
  rules_.StopTimer();
}

// Rows are rebuilt only when their number differs, so that a mere status change does not throw
// away the user's selection and scroll position.
void CTrackListDlg::Show() {
  status_->setText(QString::fromStdString(rules_.StatusText()));
  summary_->setText(QString::fromStdString(rules_.Summary()));
  const auto& lines = rules_.Lines();
  if (list_->count() != static_cast<int>(lines.size())) {
    // clear on a list with selected rows would emit itemSelectionChanged and run
    // UpdateSelectionSummary in the middle of the refill.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const std::string& l : lines) list_->addItem(QString::fromStdString(l));
  }
}

std::vector<int> CTrackListDlg::Selection() const {
  std::vector<int> out;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->isSelected()) out.push_back(i);
  return out;
}

// ---- Copying Audio Data...

CCopyAudioDlg::CCopyAudioDlg() : QDialog(nullptr) {
  setObjectName("1669");
  setWindowTitle("Copying Audio Data...");
  auto* layout = new QVBoxLayout(this);
  bar_ = Named(new QProgressBar(this), 1033);
  bar_->setRange(0, 100);
  percent_ = Named(new QLabel("0.0 %", this), 1038);
  layout->addWidget(bar_);
  layout->addWidget(percent_);
  auto* lamps = new QHBoxLayout;
  const struct {
    int id;
    const char* text;
  } rows[] = {{1034, "Reading"}, {1035, "Writing"}, {1036, "Synchronization"}};
  for (const auto& r : rows) {
    auto* b = Button(this, r.id, r.text);
    // These buttons serve as lamps: checkable so that SetLamp can show on and off, disabled so
    // that the user cannot switch them.
    b->setCheckable(true);
    b->setEnabled(false);
    lamps->addWidget(b);
  }
  layout->addLayout(lamps);
  reports_ = Named(new QListWidget(this), 1037);
  layout->addWidget(reports_);
  auto* cancel = Button(this, 2, "&Cancel");
  layout->addWidget(cancel);
  // The click can arrive inside the copy's own Pump call, so the handler only sets the flag and
  // hides the window; the copy has to ask Cancelled. Nothing here resets the flag.
  connect(cancel, &QPushButton::clicked, this, [this] {
    cancelled_ = true;
    hide();
  });
}

void CCopyAudioDlg::Show(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
  show();
}

void CCopyAudioDlg::SetProgress(int percent, const std::string& text) {
  bar_->setValue(percent);
  percent_->setText(QString::fromStdString(text));
}

void CCopyAudioDlg::SetLamp(int id, bool on) {
  if (auto* b = findChild<QPushButton*>(QString::number(id))) b->setChecked(on);
}

void CCopyAudioDlg::AddReport(const std::string& line) { reports_->addItem(QString::fromStdString(line)); }

void CCopyAudioDlg::Pump() {
  PumpMessages();
  // The 1 limits Qt's event handling to about a millisecond per call, so that a busy queue does
  // not hold up the copy.
  QApplication::processEvents(QEventLoop::AllEvents, 1);
}
