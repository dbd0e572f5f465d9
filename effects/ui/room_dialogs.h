#pragma once
// The windows of Room Simulation (dialog 1560) and Convolution (dialog
// 1558) over the records of effects/convolution_dialogs.h: edits with their
// faders (inverted scroll bars, top = maximum), presets, the impulse list,
// setup files, Preview; the room's envelope graph is drawn into a back
// buffer. Every control carries its dialog id as object name. ui thread.
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>
#include <vector>

#include "effects/convolution_dialogs.h"

class QComboBox;
class QLineEdit;
class QScrollBar;
class QCheckBox;
class QLabel;
class QGridLayout;
struct ProjektInfo;

// One edit with its fader: the value as the fader shows it is value - base.
// A typed value is kept as typed (the fader stops at its end) until OK or
// Preview check it against lo..hi; with capHigh one above hi is hi.
struct FaderEdit {
  QLineEdit* edit = nullptr;
  QScrollBar* fader = nullptr;
  int base = 0;
  int lo = 0;
  int hi = 100;
  bool capHigh = false;
  std::function<int&()> value;
};

class CRoomSimDlg : public QDialog {
 public:
  CRoomSimDlg(RoomSimDialogRecord& record, QWidget* parent = nullptr);
  void accept() override;
  // The graph's back buffer, as last drawn.
  const QImage& Graph() const { return graph_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Show();
  void Changed();
  void DrawGraph();
  RoomSimDialogRecord& record_;
  std::vector<FaderEdit> fields_;
  QComboBox* list_;
  QCheckBox* copy_;
  QLabel* frame_;
  QImage graph_;
  // The block peaks of the impulse last drawn, kept while it and its used
  // length stay.
  std::vector<double> peaks_;
  ProjektInfo* peaksOf_ = nullptr;
  int32_t peaksUsed_ = -1, peaksFrames_ = -1;
  int db_ = 0;  // the level as its field edits it
  bool showing_ = false;
};

class CConvolutionDlg : public QDialog {
 public:
  CConvolutionDlg(ConvolutionDialogRecord& record, QWidget* parent = nullptr);
  void accept() override;

 private:
  void Show();
  void Changed();
  ConvolutionDialogRecord& record_;
  std::vector<FaderEdit> fields_;
  QComboBox* list_;
  QCheckBox* copy_;
  int db_ = 0;
  bool showing_ = false;
};

void InstallRoomDialogs();
