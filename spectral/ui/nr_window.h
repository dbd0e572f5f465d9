#pragma once
// The windows of the spectral noise reduction: dialog 200 "Noise
// Reduction" (modal; the noise display painted into its back buffer, the
// mouse inert over it) and its modeless child 222 "Advanced Settings",
// which holds dialog 200's OK back while it is open and deletes itself when
// closed. Every control is named by its dialog id; what each does is the
// rules' (spectral/nr_dialog.h, spectral/nr_advanced_dialog.h). ui thread.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <memory>
#include <vector>

#include "platform/msg/msg.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace spectral {
class NoiseReductionDialog;
class NRAdvancedSettings;
}  // namespace spectral

class CNRAdvancedSettingsDlg;

class CNoiseReductionDlg : public QDialog {
 public:
  // Where the display lies: the hidden level bar 464 spans its height.
  static constexpr int kPlotTop = 40;
  static constexpr int kPlotBottom = 250;

  CNoiseReductionDlg(spectral::NoiseReductionDialog& rules, QWidget* parent = nullptr);
  ~CNoiseReductionDlg() override;

  spectral::NoiseReductionDialog& rules() { return rules_; }
  const QImage& backBuffer() const { return buffer_; }
  CNRAdvancedSettingsDlg* advanced() const { return advanced_; }
  // Paints the display when the rules ask, and sets every control from the
  // records.
  void Sync();
  void AdvancedClosed();
  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Paint();

  spectral::NoiseReductionDialog& rules_;
  QImage buffer_;
  MsgWindow window_ = 0;
  std::vector<QRadioButton*> radios_;
  std::vector<std::pair<QScrollBar*, int>> faders_;
  std::vector<QLineEdit*> edits_;
  QComboBox* noise_ = nullptr;
  QComboBox* noiseType_ = nullptr;
  QComboBox* audioType_ = nullptr;
  QCheckBox* createCopy_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPointer<CNRAdvancedSettingsDlg> advanced_;
  bool syncing_ = false;
};

class CNRAdvancedSettingsDlg : public QDialog {
 public:
  explicit CNRAdvancedSettingsDlg(CNoiseReductionDlg* owner);
  ~CNRAdvancedSettingsDlg() override;
  spectral::NRAdvancedSettings& rules() { return *rules_; }
  void Sync();
  void done(int result) override;

 private:
  CNoiseReductionDlg* owner_;
  std::unique_ptr<spectral::NRAdvancedSettings> rules_;
  std::vector<QRadioButton*> radios_;
  std::vector<QLineEdit*> edits_;
  QComboBox* resolution_ = nullptr;
  bool syncing_ = false;
};

// Runs dialog 200 modally; true on OK.
bool RunNoiseReductionWindow(spectral::NoiseReductionDialog& rules);
