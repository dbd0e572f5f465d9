#pragma once
// The mixer window: a tool window over the main frame that shows the open
// console (mixer/console.h) at the places of its two templates, its faders
// and knobs painted into back buffers of their own from the mixer's
// pictures, its meters on the window's buffer. Object names are the control
// ids. ui thread.
#include <QImage>
#include <QWidget>
#include <map>
#include <vector>

#include "mixer/console.h"

class QAbstractButton;
class QLabel;
class QScrollBar;

// A fader (0..110) or knob (0..200) of the console.
class CMixerControl final : public QWidget {
 public:
  CMixerControl(QWidget* parent, MixerControl* control);
  void Detach() { control_ = nullptr; }
  MixerControl* Control() const { return control_; }
  // The picture as last painted.
  const QImage& Buffer() const { return buffer_; }
  void Render();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  MixerControl* control_;
  QImage buffer_;
};

class CMixerDlg final : public QWidget, public MixerSurface, public MeterFill {
 public:
  CMixerDlg(QWidget* parent, MixerConsole* console);
  ~CMixerDlg() override;
  // The console is going: the window lets go of it and deletes itself once
  // the handler that closed it has returned.
  void Retire() override;

  CMixerControl* ControlWidget(int id) const;
  QAbstractButton* Button(int id) const;
  QLabel* Label(int id) const;
  QScrollBar* ScrollBar() const { return scroll_; }
  const QImage& MeterCanvas() const { return meterCanvas_; }
  MixerConsole* Console() const { return console_; }
  // Dialog units to pixels.
  static QRect Pixels(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

  // MixerSurface
  void ControlChanged(int id) override;
  void TextChanged(int id) override;
  void ButtonChanged(int id) override;
  void ScrollChanged() override;
  void FocusPlayStop() override;
  bool ShiftHeld() override;
  bool FaderFrame(int id, MeterFrame* frame) override;
  MeterFill* BeginMeterFill() override;
  void EndMeterFill() override;
  bool NormalRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;
  void Place(int32_t left, int32_t top) override;
  // MeterFill
  void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colorref) override;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildLarge();
  void BuildSmall();
  void AddControl(int id, int x, int y, int w, int h);
  QAbstractButton* AddButton(int id, const char* text, int x, int y, int w, int h, char kind);
  QLabel* AddLabel(int id, const char* text, int x, int y, int w, int h);
  void AddScroll(int x, int y, int w, int h);
  void Clicked(int id, bool checked);

  MixerConsole* console_;
  std::map<int, CMixerControl*> controls_;
  std::map<int, QAbstractButton*> buttons_;
  std::map<int, QLabel*> labels_;
  QScrollBar* scroll_ = nullptr;
  QImage meterCanvas_;
  bool retired_ = false;
};

// The open mixer window, or null.
CMixerDlg* MixerWindow();
