#pragma once
// The windows of Amplitude Modulation (dialog 1682), the Waveform Generator
// (dialog 240) and the empty DSP 9 and DSP 10 dialogs (1564, 1565), over
// the records of effects/amplimod.h and effects/generator.h. Every control
// carries its dialog id as object name. ui thread.
#include <QDialog>

#include "effects/amplimod.h"
#include "effects/generator.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// Dialog 1682: the modulator list (251), Create Copy (302), Preview (3);
// Play (326), Load Setup (190) and Save Setup (191) do nothing and are
// greyed. OK leaves the entry chosen and the box in the record.
class CAmpliModDlg : public QDialog {
 public:
  CAmpliModDlg(AmpliModDialogRecord& record, QWidget* parent = nullptr);
  void accept() override;

 private:
  AmpliModDialogRecord& record_;
  QComboBox* list_;
  QCheckBox* copy_;
};

// Dialog 240: the waveform (radio buttons 150, 151, 152, 154, 155, 156),
// the frequency (445) and the length (446). OK keeps the dialog open until
// both are numbers the generator takes.
class CGeneratorDlg : public QDialog {
 public:
  CGeneratorDlg(ProjektInfo* projekt, GeneratorSettings& settings, QWidget* parent = nullptr);
  void accept() override;

 private:
  ProjektInfo* projekt_;
  GeneratorSettings& settings_;
  QRadioButton* waves_[6];
  QLineEdit* frequency_;
  QLineEdit* length_;
};

// Dialog 1564 "DSP 9" or 1565 "DSP 10": OK and Cancel only.
class CDSPPlaceholderDlg : public QDialog {
 public:
  CDSPPlaceholderDlg(int dialogId, QWidget* parent = nullptr);
};

// Installs the three for the effects (effects/services/dialogs.h); part of
// InstallEffectDialogs.
void InstallAmpliModDialogs();
