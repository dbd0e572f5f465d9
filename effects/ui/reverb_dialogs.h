#pragma once
// The windows of Fast Reverb (dialog 117), Simple Filter (118), DSP 7
// (1562) and Echo / Delay (111), over the settings of effects/reverb_filter.h,
// effects/dsp7.h and effects/echo_setup.h. Every control carries its dialog
// id as object name; the Preview buttons of 117 and 118 have nothing behind
// them and are greyed. ui thread.
#include <QDialog>
#include <QImage>
#include <cstdint>

#include "effects/dsp7.h"

class QLineEdit;
class QScrollBar;
class QCheckBox;
class QRadioButton;
class QLabel;
struct EchoRecord;
struct ProjektInfo;

// An edit with its inverted fader 0..max: each follows the other.
struct FadedEdit {
  QLineEdit* edit = nullptr;
  QScrollBar* bar = nullptr;
  int max = 0;
  int Value() const;
};

// Dialog 117: amount (196, fader 197), room (201, fader 184), early
// reflections (193, fader 190) with their preset buttons. OK stores them.
class CReverbDlg : public QDialog {
 public:
  explicit CReverbDlg(QWidget* parent = nullptr);
  void accept() override;

 private:
  FadedEdit amount_, room_, early_;
};

// Dialog 118: low-pass (208, fader 209, box 216), band-pass (211, fader 212,
// bandwidth 213, box 215), high-pass (210, fader 207, box 214). OK stores
// the five settings held to the faders' ranges.
class CFilterDlg : public QDialog {
 public:
  explicit CFilterDlg(QWidget* parent = nullptr);
  void accept() override;

 private:
  FadedEdit low_, band_, high_;
  QLineEdit* width_;
  QCheckBox *lowOn_, *bandOn_, *highOn_;
};

// Dialog 1562: algorithm (376, 377, 378), delay (379), feedback (380),
// from (381), to (382); TEST (383) starts a test playback of the project
// whose buffers run DSP 7 with the fields as they stand, and stops it.
class CDsp7Dlg : public QDialog {
 public:
  CDsp7Dlg(ProjektInfo* projekt, QWidget* parent = nullptr);
  ~CDsp7Dlg() override;
  void accept() override;
  void done(int result) override;
  bool Testing() const { return testing_; }

 private:
  // The edits into the settings; false (said) when the feedback is no number.
  bool Store();
  void Test();
  void StopTest();
  ProjektInfo* projekt_;
  QRadioButton* algorithm_[3];
  QLineEdit *delay_, *feedback_, *from_, *to_;
  bool testing_ = false;
  uintptr_t window_ = 0;
};

// Dialog 111 with zero, one or two echo records: delay (177, fader 178),
// BPM (188), decay (183, fader 184), modes (429..432), setup files (190,
// 191) through the program's file dialog. Each change is written into the
// records; the diagram is drawn into a back buffer (the label 1111). With
// records, the action 3 (the space bar) plays and stops the current project.
class CEchoDelayDlg : public QDialog {
 public:
  CEchoDelayDlg(EchoRecord* first, EchoRecord* second, QWidget* parent = nullptr);
  void accept() override;
  int32_t delay = 0, decay = 0;
  int mode = 0;
  const QImage& Diagram() const { return diagram_; }

 private:
  void Redraw();
  void SetMode(int m);
  EchoRecord* records_[2];
  FadedEdit delayEdit_, decayEdit_;
  QLineEdit* bpm_;
  QRadioButton* modes_[4];
  QLabel* picture_;
  QImage diagram_;
  // Set while the controls are built or loaded together: no redraw between.
  bool updating_ = true;
};

// The records' dialog for the mixer's strips (their MixerEchoDialog): it
// opens at the first record's delay, decay and mode; true on OK (delay,
// decay and mode left in the records).
bool RunEchoDelayDialog(EchoRecord* first, EchoRecord* second);

// Installs 117, 118, 1562 for the effects and 111 for Effects > Echo and
// the mixer's strips; part of InstallEffectDialogs.
void InstallReverbDialogs();
