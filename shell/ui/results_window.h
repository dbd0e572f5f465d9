#pragma once
// The results window a CD job keeps open while it runs: a hand-painted text
// log with scroll bars and the commands Clear (5005) and Close (5008). It
// also holds the callback the CD message library is given. ui thread.
#include <QDialog>
#include <span>

#include "shell/results_log.h"

class QAction;
class QScrollBar;

class CResult : public QDialog {
  Q_OBJECT
 public:
  explicit CResult(QWidget* parent = nullptr);

  // The message library's callback: joins the pieces and hands them on.
  static int MsgCBFunc(int32_t type, std::span<const MsgPiece> pieces);

  void AddLine(const QString& text);
  const ResultLog& Log() const { return log_; }
  QScrollBar* VerticalBar() const { return vertical_; }
  QScrollBar* HorizontalBar() const { return horizontal_; }
  QAction* ClearAction() const { return clear_; }
  void Clear();
  void CloseLog();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  class Canvas;
  void Relayout();
  void Scrolled(QScrollBar* bar, bool vertical, int action);
  ResultLog log_;
  Canvas* canvas_;
  QScrollBar* vertical_;
  QScrollBar* horizontal_;
  QAction* clear_;
  QWidget* parent_;
};
