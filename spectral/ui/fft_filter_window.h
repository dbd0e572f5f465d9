#pragma once
// The windows of the FFT filter: dialog 226 "FFT Analyzer / Filter" (modal,
// the plot painted into its back buffer) and its modeless child 222
// "Advanced Settings", which stays usable while 226 runs and deletes itself
// when closed. Every control is named by its dialog id; what each does is
// the rules' (spectral/fft_filter_dialog.h, spectral/fft_advanced_dialog.h).
// ui thread.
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
class FFTFilterDialog;
class FFTAdvancedSettings;
}  // namespace spectral

class CFFTAdvancedSettingsDlg;

class CFFTFilterDlg : public QDialog {
 public:
  // Where the plot lies in the dialog: the level bar 338 spans its height.
  static constexpr int kPlotTop = 40;
  static constexpr int kPlotBottom = 330;

  CFFTFilterDlg(spectral::FFTFilterDialog& rules, QWidget* parent = nullptr);
  ~CFFTFilterDlg() override;

  spectral::FFTFilterDialog& rules() { return rules_; }
  // The back buffer the plot is painted into.
  const QImage& backBuffer() const { return buffer_; }
  CFFTAdvancedSettingsDlg* advanced() const { return advanced_; }
  // Paints what the rules asked for and sets every control from them.
  void Sync();
  void AdvancedClosed();

  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Paint(int left, int right);
  QRadioButton* Radio(int id, const char* text, int x, int y);
  QPushButton* Button(int id, const char* text, int x, int y, int w = 90);

  spectral::FFTFilterDialog& rules_;
  QImage buffer_;
  MsgWindow window_ = 0;
  std::vector<QRadioButton*> radios_;
  QScrollBar* bars_[4] = {};
  QCheckBox* createCopy_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* settings_ = nullptr;
  QPushButton* analyzeAll_ = nullptr;
  QPointer<CFFTAdvancedSettingsDlg> advanced_;
  bool syncing_ = false;
};

class CFFTAdvancedSettingsDlg : public QDialog {
 public:
  explicit CFFTAdvancedSettingsDlg(CFFTFilterDlg* owner);
  ~CFFTAdvancedSettingsDlg() override;
  spectral::FFTAdvancedSettings& rules() { return *rules_; }
  // Sets every control from the settings (the radios, lists and edits).
  void Sync();

  void done(int result) override;

 private:
  CFFTFilterDlg* owner_;
  std::unique_ptr<spectral::FFTAdvancedSettings> rules_;
  std::vector<QRadioButton*> radios_;
  std::vector<QLineEdit*> edits_;
  QComboBox* time_ = nullptr;
  QComboBox* resolution_ = nullptr;
  bool syncing_ = false;
};

// Runs dialog 226 modally; true on OK.
bool RunFFTFilterWindow(spectral::FFTFilterDialog& rules);
