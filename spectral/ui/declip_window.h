#pragma once
// The window of dialog 1561 "Declipping": the four settings' fields, the
// level from the selection's height, Preview, Load/Save Setup and Create
// Copy, each control named by its dialog id; what each does is the rules'
// (spectral/declip_dialog.h). ui thread.
#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace spectral {
class DeclipDialog;
}

class CDeclipDlg : public QDialog {
 public:
  CDeclipDlg(spectral::DeclipDialog& rules, QWidget* parent = nullptr);

 private:
  // Writes the settings into the fields without taking them as typed.
  void Paint();

  spectral::DeclipDialog& rules_;
  QLineEdit* minClipped_;
  QLineEdit* level_;
  QLineEdit* steady_;
  QCheckBox* adjust_;
  QCheckBox* createCopy_;
};

// Installs the window for the spectral area (spectral/services/dialogs.h).
void InstallSpectralDialogs();
