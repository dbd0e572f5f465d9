// Project information (physical, VIP) and the project comment.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "shell/ui/shell_dialogs.h"

namespace {

// Looks the labels up by id, so the constructors call it after AddStatic(); a field without a
// label of its id is skipped.
void ShowFields(SmallDialog& d, const std::vector<DialogField>& fields) {
  for (const DialogField& f : fields)
    if (auto* label = d.Ctl<QLabel>(f.id)) label->setText(QString::fromStdString(f.text));
}

// The comment file keeps CR LF line ends; the edit works with LF.
QString FromFileText(const std::string& text) {
  // The size is passed along, so a zero byte in the text does not end it early.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace("\r\n", "\n");
}
// Expects bare LF, as the edit's toPlainText() gives it; a CR LF coming in would leave as CR CR
// LF.
std::string ToFileText(const QString& text) {
  QString t = text;
  return t.replace("\n", "\r\n").toStdString();
}

}  // namespace

// Works on a copy of the record. Edits reach the project only when Validate() has stored them
// there and ShowPhysProjektInfo() applies the copy after OK.
CPhysProjektInfoDlg::CPhysProjektInfoDlg(const PhysInfoRecord& r, QWidget* parent)
    : SmallDialog("Project Information", parent), record(r) {
  const struct {
    int id;
    const char* label;
  } statics[] = {{252, "Name:"},     {253, "Path:"},       {254, "Ranges:"}, {255, "Cursors:"},
                 {256, "Creation:"}, {257, "Last edit:"}, {258, "Size:"},    {259, "Memory:"}};
  for (const auto& s : statics) AddStatic(s.id, s.label);
  // The index ties three arrays together: labels[i] names the edit kInfoTextEdits[i], which shows
  // record.texts[i]. A change of order in one must be made in all.
  const char* labels[kInfoTexts] = {"Name:",     "Comment:",  "Subject:",   "Keywords:", "Software:",
                                    "Engineer:", "Technican:", "Copyright:", "Artist:"};
  for (int i = 0; i < kInfoTexts; ++i)
    AddEdit(kInfoTextEdits[i], labels[i])->setText(QString::fromStdString(record.texts[i]));
  // Hidden: the read-only state passes through unchanged, so that no tick
  // lifts a protection that another copy's lock or the files' mode set.
  AddCheck(262, "Read only");
  Ctl<QCheckBox>(262)->setChecked(record.readOnly);
  Ctl<QCheckBox>(262)->setVisible(false);
  AddClosing(kIdOk, "OK");
  AddClosing(kIdCancel, "Cancel");
  AddClosing(57670, "Help")->setEnabled(false);
  ShowFields(*this, PhysInfoFields(record.projekt));
}

// Reads the edits back by the same index that filled them, and refuses no input.
bool CPhysProjektInfoDlg::Validate() {
  for (int i = 0; i < kInfoTexts; ++i)
    record.texts[i] = Ctl<QLineEdit>(kInfoTextEdits[i])->text().toStdString();
  record.readOnly = Ctl<QCheckBox>(262)->isChecked();
  return true;
}

// A null project shows nothing, and leaving by anything but OK drops the edited copy.
void ShowPhysProjektInfo(ProjektInfo* projekt) {
  if (!projekt) return;
  CPhysProjektInfoDlg d(FillPhysInfo(projekt));
  if (RunModal(d) == kIdOk) ApplyPhysInfo(d.record);
}

CVipInfoDlg::CVipInfoDlg(const VipInfoRecord& r, QWidget* parent)
    : SmallDialog("Project Information", parent), record(r) {
  const struct {
    int id;
    const char* label;
  } statics[] = {{252, "Name:"}, {253, "Path:"},       {255, "Cursors:"},  {254, "Ranges:"},
                 {258, "Objects:"}, {256, "Creation:"}, {257, "Last Edit:"}};
  for (const auto& s : statics) AddStatic(s.id, s.label);
  auto* list = AddList(260, "List of used physical Projects:", true);
  for (const std::string& path : VipUsedProjektPaths(record.projekt))
    list->addItem(QString::fromStdString(path));
  auto* group = new QButtonGroup(this);
  const char* steps[] = {"   0 dB", "  -6 dB", "-12 dB", "-18 dB"};
  // The radio ids 150 to 153 stand for the steps 0 to 3, so a volumeStep of 2 ticks id 152, "-12
  // dB". The range check below keeps a step outside 0 to 3 from asking for a button that was not
  // made here.
  for (int i = 0; i < 4; ++i) AddRadio(150 + i, steps[i], group);
  if (record.volumeStep >= 0 && record.volumeStep < 4)
    Ctl<QRadioButton>(150 + record.volumeStep)->setChecked(true);
  // Hidden, yet still filled: Validate() reads this box back, so the record's mono value passes
  // through unchanged.
  AddCheck(280, "Mono")->hide();
  Ctl<QCheckBox>(280)->setChecked(record.mono);
  AddCheck(284, "Lock recorded Objects")->setChecked(record.lockRecorded);
  AddClosing(kIdOk, "OK");
  AddClosing(57670, "Help...")->setEnabled(false);
  ShowFields(*this, VipInfoFields(record.projekt));
}

// With no radio button ticked the loop assigns nothing, and volumeStep keeps the value it came
// with, even one outside 0 to 3.
bool CVipInfoDlg::Validate() {
  for (int i = 0; i < 4; ++i)
    if (Ctl<QRadioButton>(150 + i)->isChecked()) record.volumeStep = i;
  record.mono = Ctl<QCheckBox>(280)->isChecked();
  record.lockRecorded = Ctl<QCheckBox>(284)->isChecked();
  return true;
}

void ShowVipInfo(ProjektInfo* vip) {
  if (!vip) return;
  CVipInfoDlg d(FillVipInfo(vip));
  if (RunModal(d) == kIdOk) ApplyVipInfo(d.record);
}

// The record keeps the text as loaded; typing changes only the edit. ShowProjektComment()
// therefore fetches the new text from the edit itself after OK.
CProjektCommentDlg::CProjektCommentDlg(const CommentRecord& r, QWidget* parent)
    : SmallDialog(QString::fromStdString(CommentCaption(r.projekt)), parent), record(r) {
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
  edit_ = AddTextEdit(101);
  BeginRow();
  AddButton(kIdCancel, "Cut", [this] { edit_->cut(); });
  AddButton(3, "Copy", [this] { edit_->copy(); });
  AddButton(4, "Paste", [this] { edit_->paste(); });
  AddCheck(261, "Show on start")->setChecked(record.showOnStart);
  QCheckBox* readOnly = AddCheck(262, "Read only");
  readOnly->setChecked(record.readOnly);
  // clicked comes from the user's click and not from setChecked(), so filling the box above does
  // not touch the edit. This handler alone keeps record.readOnly current, which is why Validate()
  // leaves it out.
  connect(readOnly, &QCheckBox::clicked, this, [this](bool on) {
    record.readOnly = on;
    edit_->setReadOnly(on);
  });
  EndRow();
  AddClosing(kIdOk, "OK");
  // Without a file the text stays writable until the box is clicked.
  if (record.fileFound && record.readOnly) edit_->setReadOnly(true);
  int left = 0, top = 0;
  LastCommentPosition(&left, &top);
  // 0, 0 counts as no remembered position. The dialog then goes to the corner of the area the
  // desktop's panels leave free: under a 30 pixel panel at the top that is 0, 30.
  if (left == 0 && top == 0) {
    if (QScreen* s = QApplication::primaryScreen()) {
      left = s->availableGeometry().left();
      top = s->availableGeometry().top();
    }
  }
  move(left, top);
  edit_->setPlainText(FromFileText(record.text));
  // The flag later tells ApplyComment() whether the user edited the text, so loading it must not
  // count as an edit.
  edit_->document()->setModified(false);
}

void CProjektCommentDlg::OnExpose() {
  // What the file held goes back in; text typed since is replaced.
  edit_->setPlainText(FromFileText(record.text));
  // The text equals the loaded one again, so it counts as unedited until the next typing.
  edit_->document()->setModified(false);
}

void CProjektCommentDlg::OnCancel() {
  // Escape is the Cut button: it cuts, the dialog stays.
  edit_->cut();
}

// Stores only the start box; the text and the window position are read after the dialog has ended.
bool CProjektCommentDlg::Validate() {
  record.showOnStart = Ctl<QCheckBox>(261)->isChecked();
  return true;
}

void ShowProjektComment(ProjektInfo* projekt) {
  if (!projekt) return;
  CProjektCommentDlg d(LoadComment(projekt));
  if (RunModal(d) != kIdOk) return;
  // d still exists here, so its edit and position can be read. x() and y() include the window
  // frame, as move() does, so the pair fits a later move() without correction.
  ApplyComment(d.record, d.Edit()->document()->isModified(), ToFileText(d.Edit()->toPlainText()),
               d.x(), d.y());
}
