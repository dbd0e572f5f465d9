#pragma once
// Dialog 222 "Advanced Settings" beside a plot window: modeless, deletes
// itself when closed and tells its owner so. The analysis and filter
// parameters both instances have are laid out here; an instance adds its
// own controls at the places Extra names. Every control is named by its
// dialog id and reports to the rules (spectral/plot_dialog_rules.h), then
// both windows show the result. ui thread.
#include <QDialog>
#include <memory>
#include <vector>

class PlotWindow;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace spectral {
class AdvancedSettingsRules;
}

class AdvancedSettingsWindow : public QDialog {
 public:
  ~AdvancedSettingsWindow() override;
  // Sets every control from the settings (the radios, lists and edits).
  virtual void Sync();
  void done(int result) override;

 protected:
  AdvancedSettingsWindow(PlotWindow* owner, std::unique_ptr<spectral::AdvancedSettingsRules> rules);

  // Where an instance's own controls go, in the order of the layout.
  enum class Extra { kAnalysisPrecision, kAnalysisTime, kFilterPrecision, kRealtimePrecision, kDrawSettings,
                     kMorph, kSetupButtons };
  virtual void AddExtra(Extra) {}
  // Lays the window out; an instance calls it once its own parts exist.
  void Build();

  QRadioButton* Radio(int id, const char* text, int x, int y, bool shown = true);
  QLineEdit* Edit(int id, int x, int y, bool shown = true);
  QPushButton* Button(int id, const char* text, int x, int y);
  // The rules' answer shown in both windows.
  void Changed();

  PlotWindow* owner_;
  std::unique_ptr<spectral::AdvancedSettingsRules> rules_;

 private:
  std::vector<QRadioButton*> radios_;
  std::vector<QLineEdit*> edits_;
  QComboBox* resolution_ = nullptr;
  bool syncing_ = false;
};
