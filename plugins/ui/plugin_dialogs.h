#pragma once
// The plug-in chain's dialog (280): the installed LV2 plug-ins on the right,
// the chain on the left; modal on the plug-in effect's offline chain (with
// Test, Preview and Create Copy), modeless on a mixer chain. And one
// "Plug In Properties" window (282) per entry: a generic page of sliders and
// edits over the plug-in's input controls, 16 to a page, with its presets.
// Installed behind plugins/services/dialogs.h. ui thread.
#include <QDialog>
#include <cstdint>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QCheckBox;
struct PlugInChain;
struct PlugInEntry;
struct ProjektInfo;

class CPlugInPropertiesDlg : public QDialog {
 public:
  static constexpr int kControlsPerPage = 16;
  CPlugInPropertiesDlg(PlugInEntry* entry, QWidget* parent);
  int PageCount() const;
  int Page() const { return page_; }
  void ShowPage(int page);
  // Sets control i of the plug-in (all its instances) and shows it.
  void SetValue(size_t i, float value);

 private:
  void Fill();
  void ApplyPreset(int index);
  PlugInEntry* entry_;
  QComboBox* presets_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QWidget* page_widget_ = nullptr;
  int page_ = 1;
  std::vector<std::pair<std::string, std::string>> presetList_;
};

class CPlugInDialog : public QDialog {
 public:
  CPlugInDialog(PlugInChain** slot, ProjektInfo* projekt, QWidget* parent);
  ~CPlugInDialog() override;
  bool IsOffline() const;
  // Appends the plug-in of line row of the installed list; the chain's own
  // rules refuse it with their message.
  void AppendInstalled(int row);
  void DeleteLast();
  // Shows the property page of the chain's entry on line row again, made
  // anew when it has none.
  void ReopenEntry(int row);
  void Test();
  void Preview();
  void UpdateTitle();
  // The entries' property windows close with the chain.
  void CloseEntryWindows();
  // The chain is going away; the dialog, deleted later, must not touch it.
  void ForgetChain() { chain_ = nullptr; }
  void done(int result) override;

 private:
  void OpenProperties(PlugInEntry* entry);
  void StopTest();
  PlugInChain** slot_;
  PlugInChain* chain_;
  ProjektInfo* projekt_;
  QListWidget* installed_ = nullptr;
  QListWidget* entries_ = nullptr;
  QCheckBox* createCopy_ = nullptr;
  uintptr_t window_ = 0;
  bool testing_ = false;
};

// The title: "LV2 Plug Ins" and the chain's latency in samples and ms.
QString PlugInDialogTitle(const PlugInChain* chain);

void InstallPlugInDialogs();
