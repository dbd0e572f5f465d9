#pragma once
// The Time Display: one tool window showing a position as SMPTE time in
// characters as large as the window. Each text draws only the cells whose
// character changed, opaque, into the window's buffer; an expose clears the
// buffer and forgets the drawn characters until the next text. ui thread.
#include <QFont>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "shell/time_display_cells.h"

struct ProjektInfo;

class CTimeDisplayDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CTimeDisplayDlg(QWidget* owner);
  ~CTimeDisplayDlg() override;

  void ShowText(const std::string& text, bool force = false);
  // What the last ShowText drew: the cells, and whether it cleared first.
  const std::vector<int>& LastDrawnCells() const { return lastCells_; }
  bool LastCleared() const { return lastCleared_; }
  const TimeDisplayCells& Cells() const { return cells_; }
  const QImage& Buffer() const { return buffer_; }
  const QFont& DisplayFont() const { return font_; }
  // The window was exposed: background only until the next text.
  void Exposed();
  // The font dialog on the display's face; a chosen face is kept in the
  // settings, its size replaced by the window's.
  void ChooseFont();
  // The right-click menu's commands, for the router.
  static const std::vector<int>& PopupCommands();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void ClearBuffer();
  void MakeFont();
  QColor Back() const;
  QColor Ink() const;
  TimeDisplayCells cells_;
  QImage buffer_;
  QFont font_;
  std::vector<int> lastCells_;
  bool lastCleared_ = false;
  bool watching_ = false;
  int chosenWeight_ = 400;
  bool chosenItalic_ = false;
};

// The one window, or null.
CTimeDisplayDlg* TimeDisplayWindow();
// Installs the time display behind the shell's and the views' services.
void InstallTimeDisplay();
