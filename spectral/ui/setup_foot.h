#pragma once
// The foot of the spectral dialogs laid out by Qt (declipping, the
// subtraction): OK (the default), Cancel, Preview, Load Setup..., Save
// Setup... and, where a dialog shows it, a greyed Help, in one row. OK and
// Cancel close the dialog; a setup loaded shows itself. ui thread.
#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;

struct SetupFootIds {
  int preview;
  const char* previewText;
  int loadSetup, saveSetup;
  int help;  // 0: none
};

// The row, and its Preview button for the dialog to connect.
QHBoxLayout* AddSetupFoot(QDialog* dialog, const SetupFootIds& ids, QPushButton** preview,
                          std::function<bool()> load, std::function<void()> save, std::function<void()> loaded);
