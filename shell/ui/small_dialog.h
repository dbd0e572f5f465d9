#pragma once
// The frame of the program's small modal dialogs: controls found by their
// numeric ids (object name "id<N>"), OK that asks the dialog to validate
// first, Escape and Cancel ending with 2, and a hook for what a dialog puts
// back into its controls each time its window is exposed. Modal runs go
// through RunModal, which tests script. ui thread.
#include <QDialog>
#include <functional>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

class SmallDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SmallDialog(const QString& caption, QWidget* parent = nullptr);

  static QString IdName(int id) { return QStringLiteral("id") + QString::number(id); }
  template <typename T>
  T* Ctl(int id) const {
    return findChild<T*>(IdName(id));
  }
  // Presses a button as a click would (tests and keyboard alike).
  void Press(int id);

 public slots:
  void accept() override;
  void reject() override;

 protected:
  // A row of the dialog: a label (none when empty) and the control.
  QLabel* AddStatic(int id, const QString& label);
  QLineEdit* AddEdit(int id, const QString& label, int maxChars = 0);
  QCheckBox* AddCheck(int id, const QString& text);
  QRadioButton* AddRadio(int id, const QString& text, QButtonGroup* group);
  QComboBox* AddCombo(int id, const QString& label);
  QListWidget* AddList(int id, const QString& label, bool sorted);
  QPlainTextEdit* AddTextEdit(int id);
  QPushButton* AddButton(int id, const QString& text, std::function<void()> onClick);
  // Starts a new row that later Add… calls fill from left to right, until EndRow.
  // A widget of the dialog's own making, in the next row.
  void AddWidget(QWidget* w) { Place(w); }
  void BeginRow();
  void EndRow();
  // A framed group with a title that the rows added until EndGroup go into.
  QGroupBox* BeginGroup(const QString& title);
  void EndGroup();
  // The closing buttons; id 1 ends through Validate, id 2 through Cancel.
  QPushButton* AddClosing(int id, const QString& text);

  // OK: true when the members took the controls' values (the dialog ends
  // with 1); false keeps it open.
  virtual bool Validate() { return true; }
  // The window was exposed (shown, uncovered): stored values go back into
  // the controls of dialogs that show them so.
  virtual void OnExpose() {}
  // Escape and the close box; the default ends with 2.
  virtual void OnCancel() { done(kIdCancel); }

  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;

 private:
  void Place(QWidget* w);
  QBoxLayout* rows_;
  QBoxLayout* row_ = nullptr;
  QBoxLayout* outerRows_ = nullptr;  // the dialog's rows while a group is filled
  QBoxLayout* buttons_;
  bool watching_ = false;
};

// Runs the dialog modally and gives its result (1 OK, 2 Cancel...). With a
// script set, the dialog is shown, the script drives it, and a dialog the
// script left open is cancelled.
int RunModal(QDialog& dialog);
using ModalScript = std::function<void(QDialog&)>;
void SetModalScript(ModalScript script);
// Sends the dialog's window an expose, as uncovering it would.
void ExposeDialog(QDialog& dialog);
