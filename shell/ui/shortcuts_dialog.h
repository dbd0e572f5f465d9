#pragma once
// The keyboard shortcuts on the main frame: the live table replaced as a
// whole (an empty one never), read from the profile or a shortcut file, the
// editor "Edit Keyboard Shortcuts" (241) with its key entry, and the list of
// every assignment (1691). Installed as the "shortcuts" area. ui thread.
#include <QLineEdit>
#include <string>
#include <vector>

#include "res/menus.h"
#include "shell/ui/small_dialog.h"

class QListWidget;
class QPlainTextEdit;

// Replaces the main frame's live table and rewrites the menu texts; false,
// with the old table kept, for an empty table or without a frame.
bool InstallAcceleratorTable(std::vector<AccelEntry> table);

// The key entry: the next key pressed with its modifiers, any key (Tab and
// Escape too), shown as its shortcut text.
class CHotKeyEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CHotKeyEdit(QWidget* parent = nullptr);
  uint16_t Key() const { return key_; }
  bool Shift() const { return shift_; }
  bool Control() const { return control_; }
  bool Alt() const { return alt_; }

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  uint16_t key_ = 0;
  bool shift_ = false, control_ = false, alt_ = false;
};

// Edit Keyboard Shortcuts (241).
class CShortcutsDlg : public SmallDialog {
  Q_OBJECT
 public:
  explicit CShortcutsDlg(QWidget* parent = nullptr);
  QListWidget* Commands() const { return commands_; }
  QListWidget* Keys() const { return keys_; }
  CHotKeyEdit* HotKey() const { return hotKey_; }

 private:
  void FillCommands();
  // Description and key list of the selected line; a command's selection
  // also writes the live table to the profile.
  void ShowSelection();
  // The selected command id, or 0 after telling the user why there is none.
  int SelectedCommand();
  void OnAssign();
  void OnDelete();
  void OnRestoreDefault();
  void OnLoad();
  void OnSave();
  // The chosen shortcut file, or empty when the dialog was cancelled.
  std::string ChooseShortcutFile();

  QListWidget* commands_;
  QLineEdit* description_;
  QListWidget* keys_;
  CHotKeyEdit* hotKey_;
};

// List of assigned Shortcuts (1691): read-only, "Copy" puts it on the clipboard.
class CShortcutListDlg : public SmallDialog {
  Q_OBJECT
 public:
  explicit CShortcutListDlg(QWidget* parent = nullptr);
  // The list as built, lines ended by "\r\n".
  const std::string& Text() const { return text_; }

 protected:
  void OnExpose() override;

 private:
  std::string text_;
  QPlainTextEdit* edit_;
};

// The "shortcuts" area: start-up reading, reloading and the editor.
void InstallShortcuts();
