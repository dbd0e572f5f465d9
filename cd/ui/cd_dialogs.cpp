/*
 * Builds the modal Qt dialogs of CD making and offers them to the rest of the program through the
 * CdDialogs service. InstallCdModalDialogs registers one CdDialogsQt; its Run methods create a
 * dialog on the stack, block in exec and turn the outcome into a bool, an optional or a row
 * number. Dialogs that edit a caller's structure write to it in accept, after their checks, so
 * Cancel leaves it as it was; others keep the value for the Run method to fetch before the dialog
 * goes. The small helpers at the top give the controls their numbers and the dialogs their closing
 * buttons.
 */
#include "cd/ui/cd_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "cd/cd_doc.h"
#include "cd/make_cd.h"
#include "cd/ui/cd_reading_dialogs.h"
#include "cd/ui/status_window.h"
#include "platform/ui/messages.h"

namespace {

// The control's number becomes its object name, by which findChild can reach it later, as
// CRecordingOptionsDlg does. The widget comes back with its own type, so creation and naming fit
// in one expression.
template <class W>
W* Named(W* w, int id) {
  w->setObjectName(QString::number(id));
  return w;
}

QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = Named(new QPushButton(QString::fromUtf8(text), parent), id);
  // Push buttons in a QDialog are auto-default, so Enter would press whichever has the focus; with
  // this off, Enter goes to the button made default in AddOkCancel.
  b->setAutoDefault(false);
  return b;
}

// OK (or its own text) and Cancel under the fields.
void AddOkCancel(QDialog* d, QBoxLayout* layout, const char* ok = "OK", const char* cancel = "Cancel") {
  // The closing buttons get the names 1 and 2. They are connected to QDialog's accept and reject,
  // which are virtual, so a dialog's own accept with its checks runs when OK is pressed.
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* okButton = Button(d, 1, ok);
  okButton->setDefault(true);
  row->addWidget(okButton);
  // A null text leaves out the second button, for dialogs that only show something; Escape still
  // closes those.
  if (cancel) {
    auto* c = Button(d, 2, cancel);
    row->addWidget(c);
    QObject::connect(c, &QPushButton::clicked, d, &QDialog::reject);
  }
  layout->addLayout(row);
  QObject::connect(okButton, &QPushButton::clicked, d, &QDialog::accept);
}

QLabel* Text(QWidget* parent, int id, const std::string& text) {
  auto* l = Named(new QLabel(QString::fromStdString(text), parent), id);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

// ---- Make CD

CMakeCDDlg::CMakeCDDlg(MakeCdChoice& choice, const MakeCdButtons& buttons, QWidget* parent)
    : QDialog(parent), choice_(choice) {
  setObjectName("199");
  setWindowTitle("Make CD");
  auto* layout = new QVBoxLayout(this);
  modes_ = new QButtonGroup(this);
  // The position in this table is the button's id in the group and the value of choice.mode; the
  // numbers given here serve only as object names. Reordering the rows would change what a stored
  // mode means.
  const struct {
    int id;
    const char* text;
  } modes[] = {{297, "burn On The Fly (all effects are calculated in real time, non destructive)"},
               {298, "Calculate all FX down to the original files (destructive)"},
               {299, "Generate a complete new file for the whole CD (non destructive)"}};
  for (int i = 0; i < 3; ++i) {
    auto* r = Named(new QRadioButton(modes[i].text, this), modes[i].id);
    modes_->addButton(r, i);
    layout->addWidget(r);
  }
  // A mode outside 0 to 2 falls back to the first button, so the dialog doesn't open with no mode
  // checked.
  if (auto* r = modes_->button(choice.mode >= 0 && choice.mode < 3 ? choice.mode : 0)) r->setChecked(true);
  if (buttons.physical) modes_->button(2)->setEnabled(false);
  external_ = Named(new QCheckBox("Call ext. cdaudio Software", this), 318);
  external_->setChecked(choice.external);
  layout->addWidget(external_);
  // The form buttons need a group of their own: radio buttons with the same parent otherwise
  // exclude one another, and picking a form would mix with the modes above.
  auto* forms = new QButtonGroup(this);
  unicode_ = Named(new QRadioButton("Use Uni Code for TOC\n(Tessaroven internal and cdaudio 32 Bit)", this), 327);
  auto* ascii = Named(new QRadioButton("Use ASCII Code for TOC File\n(only for cdaudio 16 Bit)", this), 326);
  forms->addButton(unicode_);
  forms->addButton(ascii);
  (choice.sealed ? unicode_ : ascii)->setChecked(true);
  layout->addWidget(unicode_);
  layout->addWidget(ascii);
  auto* row = new QHBoxLayout;
  auto* show = Button(this, 3, "Show TOC");
  auto* print = Button(this, 4, "Print TOC");
  row->addWidget(show);
  row->addWidget(print);
  layout->addLayout(row);
  // buttons is captured by copy because the constructor only has a reference to it. The callbacks
  // run while the dialog stays open, when accept has not yet written the checked buttons to
  // choice_. An empty callback makes the click do nothing.
  connect(show, &QPushButton::clicked, this, [buttons] {
    if (buttons.showToc) buttons.showToc();
  });
  connect(print, &QPushButton::clicked, this, [buttons] {
    if (buttons.printToc) buttons.printToc();
  });
  AddOkCancel(this, layout);
}

void CMakeCDDlg::accept() {
  // checkedId gives -1 when no button is checked; that becomes mode 0.
  choice_.mode = std::max(0, modes_->checkedId());
  choice_.external = external_->isChecked();
  choice_.sealed = unicode_->isChecked();
  QDialog::accept();
}

// ---- Length of Start Offset

CStartOffsetDlg::CStartOffsetDlg(int frames, QWidget* parent) : QDialog(parent), frames_(frames) {
  setObjectName("1666");
  setWindowTitle("Length of Start Offset");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edit_ = Named(new QLineEdit(QString::number(frames), this), 205);
  form->addRow("MSF Frames:", edit_);
  layout->addLayout(form);
  AddOkCancel(this, layout);
}

// Hides QDialog's closing step behind the check: on bad input it returns early, so the dialog
// stays open and frames_ keeps its old value. Empty text and "12a" fail in toInt, 3001 fails the
// range, and 0 and 3000 both pass.
void CStartOffsetDlg::accept() {
  bool ok = false;
  const int v = edit_->text().trimmed().toInt(&ok);
  if (!ok || v < 0 || v > 3000) {
    MessageBoxText("Please enter an integer between 0 and 3000.");
    edit_->setFocus();
    // With the text selected, the next typing replaces the refused entry.
    edit_->selectAll();
    return;
  }
  frames_ = v;
  QDialog::accept();
}

// ---- the outside CD program

CExtProgramDlg::CExtProgramDlg(const std::string& path, QWidget* parent) : QDialog(parent) {
  setObjectName("1674");
  setWindowTitle("CD burning software ROZerud");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("The table of contents is handed to the CD burning program.\n"
                               "All projects will be closed.",
                               this));
  auto* row = new QHBoxLayout;
  edit_ = Named(new QLineEdit(QString::fromStdString(path), this), 101);
  auto* browse = Button(this, 3, "?");
  row->addWidget(edit_);
  row->addWidget(browse);
  layout->addLayout(row);
  connect(browse, &QPushButton::clicked, this, [this] {
    // The path now in the field, typed or chosen earlier, is passed along with the request.
    // Without a result the field keeps its text.
    const std::optional<FileDialogResult> r = Ui().ChooseFile(FileDialogRequest{
        false, "Select path for external program", Path(), "Executables|*|All Files|*", 1, "", true, ""});
    if (r) edit_->setText(QString::fromStdString(r->path));
  });
  AddOkCancel(this, layout);
}

// Reads the field itself, so it must be called while the dialog still exists, and it gives the
// text unchecked: it may be empty or name no file.
std::string CExtProgramDlg::Path() const { return edit_->text().toStdString(); }

// ---- CD Disc Options

CCDDiscOptionsDlg::CCDDiscOptionsDlg(CdDiscFields& fields, QWidget* parent)
    : QDialog(parent), out_(fields), copy_(fields) {
  // Editing works on copy_, while out_ refers to the caller's fields and is assigned once, in
  // accept. That matters because the track number is already stored in copy_ while the user is
  // still typing elsewhere.
  setObjectName("301");
  setWindowTitle("CD Disc Options");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("CD Title ", this);
  auto* g = new QVBoxLayout(group);
  title_ = Named(new QLineEdit(QString::fromStdString(copy_.title), group), 488);
  title_->setMaxLength(127);
  g->addWidget(title_);
  layout->addWidget(group);
  auto* form = new QFormLayout;
  catalog_ = Named(new QLineEdit(QString::fromStdString(copy_.catalog), this), 489);
  catalog_->setMaxLength(15);
  first_ = Named(new QLineEdit(QString::number(copy_.firstTrack), this), 490);
  form->addRow("UPC/EAN Code", catalog_);
  form->addRow("Number of first CD Track", first_);
  layout->addLayout(form);
  // Leaving the number takes it, or 1 for anything not 1 to 99.
  connect(first_, &QLineEdit::editingFinished, this, [this] {
    // The normalised number is written back, so the user sees at once what will be used: 100 turns
    // into 1 on leaving the field.
    copy_.firstTrack = DiscOptionsFirstTrack(first_->text().toStdString());
    first_->setText(QString::number(copy_.firstTrack));
  });
  AddOkCancel(this, layout);
}

void CCDDiscOptionsDlg::accept() {
  // This limit counts UTF-8 bytes, while the field's own limit counts UTF-16 units, so a title
  // with accented letters can keep fewer characters than were typed.
  copy_.title = title_->text().toStdString().substr(0, 127);
  copy_.catalog = catalog_->text().toStdString().substr(0, 15);
  // Read again from the field, so the result doesn't depend on editingFinished having come first.
  copy_.firstTrack = DiscOptionsFirstTrack(first_->text().toStdString());
  out_ = copy_;
  QDialog::accept();
}

// ---- Recording Options

CRecordingOptionsDlg::CRecordingOptionsDlg(RecordingOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setObjectName("107");
  setWindowTitle("Recording Options");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      "Tessaroven is going to record a CD-R according to your specifications. Please select appropriate "
      "settings for recording speed and simulation mode and press the 'Write' button to continue.",
      this);
  text->setWordWrap(true);
  layout->addWidget(text);
  speeds_ = new QButtonGroup(this);
  // factor is both the button's id in the group and the value stored in options.speed; bit is its
  // place in options.allowed. They are not the same number: speed 4 is tested with 0x8, so allowed
  // = 0x3 enables only the first two rows.
  const struct {
    int id;
    const char* text;
    uint32_t factor, bit;
  } speeds[] = {{4019, "&1X (75 frames/sec)", 1, 0x1},
                {4020, "&2X (150 frames/sec)", 2, 0x2},
                {4021, "&4X (300 frames/sec)", 4, 0x8},
                {4022, "&6X (450 frames/sec)", 6, 0x20}};
  for (const auto& s : speeds) {
    auto* r = Named(new QRadioButton(s.text, this), s.id);
    speeds_->addButton(r, static_cast<int>(s.factor));
    r->setEnabled((options.allowed & s.bit) != 0);
    r->setChecked(options.speed == s.factor);
    layout->addWidget(r);
  }
  simulate_ = Named(new QCheckBox("&Simulate recording:", this), 4023);
  simulate_->setChecked(options.simulate);
  simulate_->setEnabled(options.simulateEnabled);
  layout->addWidget(simulate_);
  auto* form = new QFormLayout;
  copies_ = Named(new QLineEdit(QString::number(options.copies), this), 1043);
  form->addRow("&Number of copies:", copies_);
  layout->addLayout(form);
  AddOkCancel(this, layout, "&Write", "&Cancel");
  // Without a recorder nothing can be written, so Write is disabled and the focus moves to Cancel.
  // This has to follow AddOkCancel, which creates the buttons named 1 and 2; before it findChild
  // would give null.
  if (!options.recorder) {
    findChild<QPushButton*>("1")->setEnabled(false);
    findChild<QPushButton*>("2")->setFocus();
  }
}

// The copies are checked before anything is stored, so a refused entry leaves every field of
// options_ untouched. Both 1 and 100 are accepted.
void CRecordingOptionsDlg::accept() {
  bool ok = false;
  const int copies = copies_->text().trimmed().toInt(&ok);
  if (!ok || copies < 1 || copies > 100) {
    MessageBoxText("Please enter an integer between 1 and 100.");
    copies_->setFocus();
    return;
  }
  // If the speed passed in matched no row and the user picked none, checkedId is -1 and the
  // caller's speed is kept.
  if (speeds_->checkedId() > 0) options_.speed = static_cast<uint32_t>(speeds_->checkedId());
  options_.simulate = simulate_->isChecked();
  options_.copies = copies;
  QDialog::accept();
}

// ---- Select CD Drive

CSelectDriveDlg::CSelectDriveDlg(const std::vector<CdDriveEntry>& table, QWidget* parent) : QDialog(parent) {
  setObjectName("109");
  setWindowTitle("Select CD Drive");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      "Please first insert the CD you want to use in a CD-R drive. Then select the corresponding entry from "
      "the list of connected CD-R drives.",
      this);
  text->setWordWrap(true);
  layout->addWidget(text);
  list_ = Named(new QListWidget(this), 4029);
  // One row per table entry in the same order, so a row number is also an index into the table.
  for (const CdDriveEntry& e : table) list_->addItem(QString::fromStdString(SelectDriveLine(e)));
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  AddOkCancel(this, layout);
}

// Gives -1 when no row is current, the same value RunSelectCdDrive returns for Cancel, so its
// caller has one case to handle for "no drive".
int CSelectDriveDlg::Chosen() const { return list_->currentRow(); }

// ---- Recorder Information

CRecorderInfoDlg::CRecorderInfoDlg(const CdDevConf* c, QWidget* parent) : QDialog(parent) {
  setObjectName("1020");
  setWindowTitle("Recorder Information");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // c may be null: the texts are then empty and all the boxes below unchecked.
  form->addRow("Vendor name:", Text(this, 1722, c ? c->vendor : ""));
  form->addRow("Product name:", Text(this, 1723, c ? c->product : ""));
  form->addRow("Product revision:", Text(this, 1724, c ? c->revision : ""));
  form->addRow("Cache size:", Text(this, 1725, c ? std::to_string(c->cacheBytes) + " Bytes" : ""));
  layout->addLayout(form);
  const struct {
    int id;
    const char* text;
    uint32_t cap;
  } boxes[] = {{1003, "Supports disc-at-once", 0x80},
               {1005, "Supports indices", 0x1000},
               {1004, "Supports second generation copies", 0x800},
               {1034, "Supports catalog numbers", 0x200},
               {1035, "Supports ISRC", 0x100}};
  // The boxes only display the bits of caps, so they are disabled. A box is checked when its bit
  // is set: caps of 0x180 checks disc-at-once and ISRC.
  for (const auto& b : boxes) {
    auto* box = Named(new QCheckBox(b.text, this), b.id);
    box->setChecked(c && (c->caps & b.cap));
    box->setEnabled(false);
    layout->addWidget(box);
  }
  AddOkCancel(this, layout, "OK", nullptr);
}

// ---- Compact Disc Information

CDiscInfoDlg::CDiscInfoDlg(const DiscInfoTexts& t, QWidget* parent) : QDialog(parent) {
  setObjectName("1019");
  setWindowTitle("Compact Disc Information");
  auto* layout = new QVBoxLayout(this);
  // The texts arrive ready for display; nothing is computed or checked here.
  layout->addWidget(Text(this, 1737, t.title));
  auto* form = new QFormLayout;
  form->addRow("Type:", Text(this, 1743, t.type));
  form->addRow("Number of tracks:", Text(this, 1738, t.tracks));
  form->addRow("Number of sessions:", Text(this, 1739, t.sessions));
  form->addRow("State:", Text(this, 1741, t.state));
  form->addRow("Free space:", Text(this, 1742, t.freeSpace));
  form->addRow("Free space left:", Text(this, 1744, t.freeLeft));
  layout->addLayout(form);
  AddOkCancel(this, layout, "OK", nullptr);
}

// ---- the TOC text

CTOCTextDlg::CTOCTextDlg(const std::string& text, QWidget* parent) : QDialog(parent) {
  setObjectName("1553");
  setWindowTitle("Table of Contents for CD");
  auto* layout = new QVBoxLayout(this);
  edit_ = Named(new QPlainTextEdit(this), 101);
  // The size is passed along, so the text is taken as UTF-8 to its full length and not just up to
  // a first zero byte.
  edit_->setPlainText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  layout->addWidget(edit_);
  auto* row = new QHBoxLayout;
  // AddOkCancel is not used, since number 2, Cancel elsewhere, is Cut here. Edits stay in the
  // dialog: RunTocText returns nothing, so they are gone once it closes.
  auto* ok = Button(this, 1, "OK");
  auto* cut = Button(this, 2, "Cut");
  auto* copy = Button(this, 3, "Copy");
  auto* paste = Button(this, 4, "Paste");
  for (auto* b : {ok, cut, copy, paste}) row->addWidget(b);
  layout->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cut, &QPushButton::clicked, edit_, &QPlainTextEdit::cut);
  connect(copy, &QPushButton::clicked, edit_, &QPlainTextEdit::copy);
  connect(paste, &QPushButton::clicked, edit_, &QPlainTextEdit::paste);
  resize(560, 420);
}

// QDialog would close on Escape; here a plain Escape does what the Cut button does, and the dialog
// stays open. Other keys, and Escape with a modifier, keep QDialog's handling.
void CTOCTextDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    edit_->cut();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// ---- the service

namespace {

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* Parent() { return QApplication::activeWindow(); }

struct CdDialogsQt final : CdDialogs {
  bool RunMakeCd(MakeCdChoice& c, const MakeCdButtons& b) override {
    CMakeCDDlg d(c, b, Parent());
    return d.exec() == QDialog::Accepted;
  }
  std::optional<int> RunStartOffset(int frames) override {
    CStartOffsetDlg d(frames, Parent());
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.Frames();
  }
  std::optional<std::string> RunExternalCdProgram(const std::string& path) override {
    CExtProgramDlg d(path, Parent());
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.Path();
  }
  bool RunCdDiscOptions(CdDiscFields& f) override {
    CCDDiscOptionsDlg d(f, Parent());
    return d.exec() == QDialog::Accepted;
  }
  bool RunRecordingOptions(RecordingOptions& o) override {
    CRecordingOptionsDlg d(o, Parent());
    return d.exec() == QDialog::Accepted;
  }
  int RunSelectCdDrive(const std::vector<CdDriveEntry>& t) override {
    CSelectDriveDlg d(t, Parent());
    return d.exec() == QDialog::Accepted ? d.Chosen() : -1;
  }
  void RunRecorderInfo(const CdDevConf* c) override {
    CRecorderInfoDlg d(c, Parent());
    d.exec();
  }
  void RunDiscInfo(const DiscInfoTexts& t) override {
    CDiscInfoDlg d(t, Parent());
    d.exec();
  }
  void RunTocText(const std::string& text) override {
    CTOCTextDlg d(text, Parent());
    d.exec();
  }
  void RunDriveList(CDriveListRules& rules) override {
    CDriveListDlg d(rules, Parent());
    d.exec();
  }
  bool RunDriveConfig(CDriveListRules& rules, CdDriveInfo& record) override {
    // The dialog starts from the record but the change is made by rules.ApplyConfig, and only
    // after OK. Values must be read before d goes out of scope.
    CDriveConfigDlg d(record, Parent());
    if (d.exec() != QDialog::Accepted) return false;
    rules.ApplyConfig(record, d.Values());
    return true;
  }
  void RunTrackList(CTrackListRules& rules) override {
    CTrackListDlg d(rules, Parent());
    d.exec();
  }
  // Made with new and not kept here, unlike the stack dialogs above, because the window has to
  // outlive this call.
  CdCopyWindow* CreateCopyWindow() override { return new CCopyAudioDlg; }
};

}  // namespace

void InstallCdModalDialogs() {
  // Static, because the service is given only the address and uses it after this function has
  // returned. A second call installs the same object again.
  static CdDialogsQt dialogs;
  Service<CdDialogs>::Install(&dialogs);
}
