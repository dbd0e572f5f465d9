#pragma once
// The window of dialog 1557 "Noise Reduction" (spectral subtraction): the
// noise-sample list, the precision, resolution and absorption groups, the
// fine fader and strength field, NewLearn, fades, presets, preview, play,
// setup files, each control named by its dialog id; what each does is the
// rules' (spectral/denoise_dialog.h). ui thread.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace spectral {
class SubtractionDialog;
}

class CDenoiseDlg : public QDialog {
 public:
  CDenoiseDlg(spectral::SubtractionDialog& rules, QWidget* parent = nullptr);
  void accept() override;
  void reject() override;

 private:
  // Every control from the settings, without taking it as a change.
  void Paint();

  spectral::SubtractionDialog& rules_;
  QComboBox* noise_;
  QRadioButton* precision_[3];
  QRadioButton* resolution_[3];
  QRadioButton* absorption_[3];
  QRadioButton* presets_[4];
  QScrollBar* fader_;
  QLineEdit* strength_;
  QCheckBox* newLearn_;
  QCheckBox* fade_;
  QCheckBox* createCopy_;
};

// Dialog 1557 modal over its rules; true on OK.
bool RunSubtractionWindow(spectral::SubtractionDialog& rules);
