#pragma once
// The frame of the spectral dialogs with a plot (the FFT filter's 226, the
// noise reduction's 200): a modal window of fixed size whose plot is painted
// into a back buffer, controls named by their dialog id that report to the
// rules (spectral/plot_dialog_rules.h), Create Copy, a Settings button that
// opens the modeless Advanced Settings and holds OK back meanwhile, OK,
// Cancel and a greyed Help, and the window the real-time test's buffers come
// back to. Nothing closes while the rules say something plays. What each
// dialog shows and how it paints is its own (Sync). ui thread.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/msg/msg.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace spectral {
class PlotDialogRules;
}

// A text at a place of a window.
QLabel* PlaceLabel(QWidget* parent, const char* text, int x, int y);

class PlotWindow : public QDialog {
 public:
  ~PlotWindow() override;

  // The back buffer the plot is painted into.
  const QImage& backBuffer() const { return buffer_; }
  // Paints what the rules asked for and sets every control from them.
  virtual void Sync() = 0;
  void AdvancedClosed();
  void done(int result) override;

 protected:
  PlotWindow(spectral::PlotDialogRules& rules, int id, const char* title, int width, int height,
             QWidget* parent);

  // A radio the rules check; a click only reports the choice.
  QRadioButton* Radio(int id, const char* text, int x, int y);
  // A label with two radios without text beside it, 20 pixels apart.
  void ChoiceRow(const char* label, int x, int y, int radioX, int first, int second);
  // A label with radios below it, the first 18 pixels down, then 20 apart.
  void RadioColumn(const char* label, int x, int y, std::initializer_list<std::pair<int, const char*>> radios);
  QPushButton* Button(int id, const char* text, int x, int y, int w = 90);
  // A button whose click is a command of the rules.
  QPushButton* CommandButton(int id, const char* text, int x, int y, int w = 90);
  // A scroll bar whose range and thumb are the rules'.
  QScrollBar* Bar(int id, Qt::Orientation orientation, int x, int y, int w, int h);
  QCheckBox* CreateCopyBox(int id, const char* text, int x, int y);
  // Opens the Advanced Settings that `open` makes, one at a time.
  QPushButton* SettingsButton(int id, int x, int y, int w, std::function<QDialog*()> open);
  // OK, Cancel and Help one below the other, `step` pixels apart.
  void CloseButtons(int helpId, int x, int y, int w, int step);
  // The rules opened over the plot's top and bottom.
  void OpenRules(int plotTop, int plotBottom);
  // Checks the radios the rules name, and no other.
  void CheckRadios(const std::vector<int>& on);

  void paintEvent(QPaintEvent* e) override;

  QImage buffer_;
  std::vector<QRadioButton*> radios_;
  QPushButton* ok_ = nullptr;
  QPointer<QDialog> advanced_;
  bool syncing_ = false;

 private:
  spectral::PlotDialogRules& rules_;
  MsgWindow window_ = 0;
};
