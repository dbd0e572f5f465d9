/*
 * Edits the main frame's accelerator table and installs it as a whole. The editor keeps no table
 * of its own: an operation copies the live one, changes the copy and hands it back through
 * InstallAcceleratorTable, and assigning and deleting also store it in the profile. ShowSelection
 * then fills the key list from the live table again, so the user sees what was really installed.
 * CHotKeyEdit turns a key press into the key and modifiers that OnAssign reads. ShortcutsOnFrame
 * offers reading, reloading and the editor to the rest of the program.
 */
#include "shell/ui/shortcuts_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFontMetricsF>
#include <algorithm>
#include <QTextCursor>

#include "platform/file/file.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "res/text.h"
#include "shell/services/shortcuts.h"
#include "shell/shortcuts.h"
#include "shell/ui/main_window.h"

namespace {

constexpr int kNoItemMarked = 331;
constexpr int kPopupMarked = 332;
constexpr int kKeyUsedQuestion = 329;
constexpr int kReplaceCaption = 330;
constexpr int kCancelCaption = 61368;
constexpr int kShortcutFileTitle = 328;
constexpr int kShortcutFileFilter = 327;
constexpr int kWriteError = 61224;

// Returned by value, so a caller can edit the result without touching the frame. Without a frame
// it is empty, and an empty table is refused by InstallAcceleratorTable.
std::vector<AccelEntry> LiveTable() {
  return TheMainFrame ? TheMainFrame->Accelerators() : std::vector<AccelEntry>();
}

std::vector<MenuNode> ShownMenu() {
  return TheMainFrame ? TheMainFrame->MenuTree() : std::vector<MenuNode>();
}

// A changed table: live, and the profile follows.
void InstallAndStore(std::vector<AccelEntry> table) {
  // A refused table is not written either, so an empty one cannot replace the keys in the profile.
  // The table is passed as a copy because the write below still needs it.
  if (!InstallAcceleratorTable(table)) return;
  WriteShortcuts(table, nullptr);
}

}  // namespace

bool InstallAcceleratorTable(std::vector<AccelEntry> table) {
  // A table without keys would leave the program without any: the old one stays.
  if (table.empty() || !TheMainFrame) return false;
  TheMainFrame->ApplyAccelerators(std::move(table));
  return true;
}

// ---- key entry -------------------------------------------------------------

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QLineEdit(parent) {
  setObjectName(SmallDialog::IdName(449));
  setReadOnly(true);
}

bool CHotKeyEdit::event(QEvent* e) {
  // Tab and Shift+Tab are keys to enter here, not a move of the focus.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      keyPressEvent(k);
      return true;
    }
  }
  // Accepting the override makes Qt deliver the combination as an ordinary key press instead of
  // firing a menu shortcut or a button's mnemonic. Without it, combinations already in use could
  // not be typed here.
  if (e->type() == QEvent::ShortcutOverride) {
    e->accept();
    return true;
  }
  return QLineEdit::event(e);
}

void CHotKeyEdit::keyPressEvent(QKeyEvent* e) {
  const Qt::KeyboardModifiers m = e->modifiers();
  // Qt reports Shift+Tab as a key of its own, Key_Backtab, which therefore counts as Shift in any
  // case.
  shift_ = (m & Qt::ShiftModifier) || e->key() == Qt::Key_Backtab;
  control_ = m & Qt::ControlModifier;
  alt_ = m & Qt::AltModifier;
  switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
      key_ = 0;  // a modifier alone: no key yet
      break;
    default:
      key_ = ShellVirtualKey(e);
      break;
  }
  // Command 0 is only a filler: the entry is built for its text, and OnAssign makes the real one
  // with the selected command.
  const AccelEntry entry = HotKeyEntry(key_, shift_, control_, alt_, 0);
  std::string text = ShortcutText(entry);
  // The text ends with a name even for key 0. Cutting as many characters as that name has leaves
  // just the modifiers while the user is still holding them.
  if (key_ == 0) text.resize(text.size() - GetKeyName(0).size());
  setText(QString::fromStdString(text));
  // The base class is not called and the event is accepted, so Escape and Enter do not travel on
  // to the dialog, where they would cancel it or press its default button.
  e->accept();
}

// ---- Edit Keyboard Shortcuts ------------------------------------------------

CShortcutsDlg::CShortcutsDlg(QWidget* parent) : SmallDialog("Edit Keyboard Shortcuts", parent) {
  // Unsorted, so that the commands stay in the order ShortcutCommandLines gives them.
  commands_ = AddList(112, "", false);
  commands_->setMinimumSize(420, 320);
  description_ = AddEdit(101, "Description");
  description_->setReadOnly(true);
  keys_ = AddList(448, "", false);
  keys_->setMaximumHeight(90);
  // The hint is the static's own text, so that it wraps to the dialog's
  // width (a caption beside it would stand on one line of 1271 pixels).
  QLabel* hint = AddStatic(-1, QString());
  hint->setText(
      "Click in the box below and type in the desired key combination for the selected "
      "menu item and press \"Assign\". Do not assign  the keys \"Space\", \"Insert\", "
      "\"Esc\" and \"F1\" , they are hard coded for special functions.");
  hint->setWordWrap(true);
  AddStatic(-1, "New Shortcut");
  hotKey_ = new CHotKeyEdit(this);
  AddWidget(hotKey_);
  BeginRow();
  AddButton(3, "&Assign new Shortcut", [this] { OnAssign(); });
  AddButton(7, "&Delete", [this] { OnDelete(); });
  AddButton(4, "&Restore default", [this] { OnRestoreDefault(); });
  EndRow();
  BeginRow();
  AddButton(5, "&Load Shortcuts...", [this] { OnLoad(); });
  AddButton(6, "&Save Shortcuts...", [this] { OnSave(); });
  AddButton(8, "Sho&w Shortcut list...", [this] {
    CShortcutListDlg list(this);
    RunModal(list);
  });
  EndRow();
  AddClosing(kIdOk, "&OK");
  AddClosing(57670, "&Help")->setEnabled(false);
  connect(commands_, &QListWidget::currentRowChanged, this, [this] { ShowSelection(); });
  FillCommands();
}

void CShortcutsDlg::FillCommands() {
  commands_->clear();
  for (const ShortcutCommandLine& line : ShortcutCommandLines(ShownMenu())) {
    auto* item = new QListWidgetItem(QString::fromStdString(line.text), commands_);
    // The id travels with the line for ShowSelection and SelectedCommand; -1 marks a popup, which
    // has no command to assign keys to.
    item->setData(Qt::UserRole, line.id);
  }
}

void CShortcutsDlg::ShowSelection() {
  keys_->clear();
  QListWidgetItem* item = commands_->currentItem();
  if (!item) return;
  const int id = item->data(Qt::UserRole).toInt();
  if (id == -1) {
    description_->setText("Popup");
    return;
  }
  std::string prompt(ResText(id));
  // Only the part before the first line break is shown: "Opens a file\nOpen" gives "Opens a file".
  // Without a break, find returns npos and substr keeps the whole text.
  description_->setText(QString::fromStdString(prompt.substr(0, prompt.find('\n'))));
  const std::vector<AccelEntry> table = LiveTable();
  // Keys are listed in table order, and OnDelete relies on this to get from a row back to its
  // table entry.
  for (const AccelEntry& e : table)
    if (e.cmd == static_cast<uint16_t>(id)) keys_->addItem(QString::fromStdString(ShortcutText(e)));
  WriteShortcuts(table, nullptr);
  if (keys_->count() > 0) keys_->setCurrentRow(0);
}

int CShortcutsDlg::SelectedCommand() {
  QListWidgetItem* item = commands_->currentItem();
  if (!item) {
    MessageBoxId(kNoItemMarked, MB_OK);
    return 0;
  }
  const int id = item->data(Qt::UserRole).toInt();
  if (id == -1) {
    MessageBoxId(kPopupMarked, MB_OK);
    return 0;
  }
  return id;
}

void CShortcutsDlg::OnAssign() {
  const int cmd = SelectedCommand();
  if (!cmd) return;
  const AccelEntry entry =
      HotKeyEntry(hotKey_->Key(), hotKey_->Shift(), hotKey_->Control(), hotKey_->Alt(), cmd);
  std::vector<AccelEntry> table = LiveTable();
  // A combination is the key together with its flags and is to stand for one command only, so a
  // match is replaced in place instead of being added a second time. A command may hold several
  // combinations.
  auto used = std::find_if(table.begin(), table.end(), [&entry](const AccelEntry& e) {
    return e.key == entry.key && e.flags == entry.flags;
  });
  if (used == table.end()) {
    table.push_back(entry);
  } else {
    const std::string text = FillResText(kKeyUsedQuestion, {FindMenuPath(ShownMenu(), used->cmd)});
    // Any answer but 1 ends here; only the local copy exists so far, so the live table is
    // unchanged.
    if (AskQuestion(text, kReplaceCaption, kCancelCaption) != 1) return;
    *used = entry;
  }
  InstallAndStore(std::move(table));
  ShowSelection();
}

void CShortcutsDlg::OnDelete() {
  const int cmd = SelectedCommand();
  if (!cmd) return;
  const int n = keys_->currentRow();
  if (n < 0) {
    MessageBoxId(kNoItemMarked, MB_OK);
    return;
  }
  std::vector<AccelEntry> table = LiveTable();
  int seen = 0;
  for (auto it = table.begin(); it != table.end(); ++it) {
    // Finds the n-th entry of this command. The || stops at a foreign command, so seen counts
    // matching entries only. With cmd 10, n 1 and a table of commands 10, 20, 10, the first entry
    // is passed with seen 0, the second is not counted, and the third meets seen 1 and is erased.
    if (it->cmd != static_cast<uint16_t>(cmd) || seen++ != n) continue;
    table.erase(it);
    // The table is moved away and the iterator is no longer valid, hence the break. If the erased
    // entry was the last in the table, the empty table is refused, and ShowSelection lists the key
    // again.
    InstallAndStore(std::move(table));
    break;
  }
  ShowSelection();
}

void CShortcutsDlg::OnRestoreDefault() {
  // Only the live table: the profile follows at the next selection.
  InstallAcceleratorTable(DefaultAccelerators());
}

std::string CShortcutsDlg::ChooseShortcutFile() {
  std::string directory = DataDirectory();
  // Made first, so that the file dialog has a folder to start in.
  EnsureDirectory(directory);
  std::string name = "*.ssc";
  if (!ChooseFile(kShortcutFileTitle, directory, &name, kShortcutFileFilter)) return {};
  // The chosen path is taken from FileDialogPath, not from name, which carries the pattern in.
  return FileDialogPath;
}

void CShortcutsDlg::OnLoad() {
  const std::string path = ChooseShortcutFile();
  if (!path.empty()) ReadShortcuts(path.c_str());
}

void CShortcutsDlg::OnSave() {
  std::string path = ChooseShortcutFile();
  if (path.empty()) return;
  // A name typed without an extension gets the shortcut files' own.
  if (GetPathFileName(path).find('.') == std::string::npos) path += ".ssc";
  const std::vector<AccelEntry> table = LiveTable();
  // A file that could not be written is said so, not taken for saved.
  if (!WriteShortcuts(table, path.c_str()))
    MessageBoxText(FillResText(kWriteError, {path, static_cast<long>(table.size()), 0L}));
}

// ---- List of assigned Shortcuts ---------------------------------------------

CShortcutListDlg::CShortcutListDlg(QWidget* parent)
    : SmallDialog("List of assigned Shortcuts", parent),
      text_(ShortcutListText(ShownMenu(), LiveTable())) {
  // text_ was already built in the initialiser list and is a snapshot: later changes of the table
  // do not reach an open list.
  edit_ = AddTextEdit(101);
  edit_->setReadOnly(true);
  edit_->setMinimumSize(420, 400);
  edit_->setTabStopDistance(QFontMetricsF(edit_->font()).horizontalAdvance('x') * 3);
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  AddClosing(kIdOk, "OK");
  AddClosing(3, "Copy");
  // AddClosing gives an action to OK and Cancel only, so Copy is connected here, and it leaves the
  // dialog open.
  connect(Ctl<QPushButton>(3), &QPushButton::clicked, this, [this] {
    edit_->selectAll();
    edit_->ensureCursorVisible();
    QApplication::clipboard()->setText(QString::fromStdString(text_));
  });
  // Fills the edit now rather than at the first expose.
  OnExpose();
}

void CShortcutListDlg::OnExpose() {
  // The edit shows lines; the buffer keeps the "\r\n" the clipboard gets.
  QString shown = QString::fromStdString(text_);
  shown.replace("\r\n", "\n");
  // Exposes repeat, and setPlainText would drop the selection and the scroll position, so the text
  // is set only when it differs.
  if (edit_->toPlainText() != shown) edit_->setPlainText(shown);
}

// ---- the area ---------------------------------------------------------------

namespace {

struct ShortcutsOnFrame final : ShellShortcuts {
  void ReadShortcuts(const char* file) override {
    std::vector<AccelEntry> table = ReadShortcutTable(file);
    // When nothing could be read the live table stays.
    if (!table.empty()) InstallAcceleratorTable(std::move(table));
  }
  // Installs the live table over itself, for the menu texts that are rewritten along with it.
  void ReloadAccelerators() override { InstallAcceleratorTable(LiveTable()); }
  void RunShortcutsDialog() override {
    CShortcutsDlg dialog(TheMainFrame);
    RunModal(dialog);
  }
  bool OfferFrameKey(const QKeyEvent* event) override {
    return TheMainFrame && event && TheMainFrame->TranslateAccelerator(event);
  }
};

}  // namespace

void InstallShortcuts() {
  static ShortcutsOnFrame shortcuts;
  Service<ShellShortcuts>::Install(&shortcuts);
}
