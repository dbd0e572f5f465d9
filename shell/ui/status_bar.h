#pragma once
// The status bar of the main frame: three panes painted at once (long
// operations never return to the event loop, so nothing may wait for a paint
// event). Each pane draws into its own back buffer; pane 0 doubles as the
// progress bar, whose lines are drawn inverted into that buffer. ui thread.
#include <QImage>
#include <functional>
#include <QStatusBar>
#include <QWidget>

#include "shell/progress_lines.h"

class CStatusPane : public QWidget {
  Q_OBJECT
 public:
  explicit CStatusPane(QWidget* parent);
  QImage& Buffer() { return buffer_; }
  // Copies the buffer to the screen now.
  void Show() { repaint(); }
  QSize sizeHint() const override;
  void SetMinimumTextWidth(int w) { minWidth_ = w; }
  // Called after the buffer took a new size (the pane's text is drawn again).
  std::function<void()> onResized;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QImage buffer_;
  int minWidth_ = 0;
};

class CTevStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  static constexpr int kPanes = 3;
  static const QColor kBackground;  // 0xC0C0C0

  explicit CTevStatusBar(QWidget* parent);

  // Paints text into a pane at once; ProgressX moves to the pane's left + 1.
  void ShowStatusText(int pane, const QString& text);
  // Draws text into pane 0 without clearing it first.
  void ShowStatusMessage(const QString& text);
  void ClearProgressPane();
  void BeginProgressPane(const QString& text);
  // A global progress run from start to end at position.
  void DrawProgress(int64_t start, int64_t end, int64_t position);
  // A sample pointer's run (only while a run is active).
  void DrawPointerProgress(int64_t start, int64_t end, int64_t position);
  void SetProgressRunning(bool on) { progressRunning_ = on; }
  bool ProgressRunning() const { return progressRunning_; }

  int ProgressX() const { return progressX_; }
  // A pane's rectangle in the status bar's coordinates (right exclusive).
  PaneRect PaneRectOf(int pane) const;
  CStatusPane* Pane(int pane) const { return panes_[pane]; }
  // The text last shown in a pane (for tests and accessibility).
  QString PaneText(int pane) const { return texts_[pane]; }

 private:
  void DrawText(int pane, const QString& text, bool clear);
  void DrawLinesTo(int x);

  CStatusPane* panes_[kPanes];
  QString texts_[kPanes];
  int progressX_ = 0;
  bool progressRunning_ = false;
};
