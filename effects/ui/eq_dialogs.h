#pragma once
// The windows of the parametric equalizer (dialog 153), the 5 band
// equalizer (1538) and the compressor / expander (169) over the rules of
// effects/eq_setup.h and effects/dynamics.h, for the effects and for the
// mixer's strips. Their plots are drawn into a back buffer the size of the
// client area, painted as it is. Every control carries its dialog id as
// object name (the text where it has none). ui thread.
#include <QDialog>
#include <QImage>
#include <array>
#include <cstdint>

#include "effects/dynamics.h"
#include "effects/eq_setup.h"

class QLineEdit;
class QScrollBar;
class QCheckBox;
class QPushButton;
class QRadioButton;

// An edit and its inverted fader over 0..max.
struct EQFader {
  QLineEdit* edit = nullptr;
  QScrollBar* bar = nullptr;
  int max = 0;
};

// The plots as the dialogs draw them, on any image.
void DrawEQResponse(QImage& image, int32_t rate);
void DrawEQSpectrum(QImage& image, ProjektInfo* projekt, int slices, int32_t rate);
void DrawDynamicsCurve(QImage& image, const DynamicsParams& params);

// A test playback owned by a dialog: its returned buffers come back to the
// dialog's message window and go to the engine.
class EffectTestPlay {
 public:
  EffectTestPlay();
  ~EffectTestPlay();
  bool Running() const { return running_; }
  // Starts (after begin) the test of the mode on the project, or stops it.
  void Toggle(ProjektInfo* projekt, int mode, void (*begin)(ProjektInfo*), uint32_t clearOptions, bool allOptions);
  void Stop();

 private:
  uint64_t window_ = 0;
  bool running_ = false;
};

class CParaEQDlg : public QDialog {
 public:
  CParaEQDlg(ParaEQDialogRecord& record, QWidget* parent = nullptr);
  void accept() override;
  void reject() override;
  const QImage& Plot() const { return plot_; }
  void UpdateControls();
  void OnFilter();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();
  void Spectrum(int slices);
  void Test();
  // Every edit holds a number, or its message.
  bool EditsHoldNumbers() const;
  int32_t Rate() const;
  ParaEQDialogRecord& record_;
  ParaEQSettings& s_;
  std::array<EQFader, 3> freq_, q_, level_;
  EQFader volume_;
  QCheckBox* bypass_ = nullptr;
  QCheckBox* copy_ = nullptr;
  std::array<QRadioButton*, 3> setups_{};
  QImage plot_;
  EffectTestPlay test_;
  bool updating_ = false;
};

class CGrafEQDlg : public QDialog {
 public:
  CGrafEQDlg(GrafEQDialogRecord& record, QWidget* parent = nullptr);
  void accept() override;
  void reject() override;
  const QImage& Plot() const { return plot_; }
  void OnFilter();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Rewrite();
  void Spectrum(int slices);
  // Every edit a number inside its range, or the message of the first not.
  bool EditsInRange();
  int32_t Rate() const;
  GrafEQDialogRecord& record_;
  GrafEQSettings& s_;
  std::array<EQFader, 5> level_;
  std::array<QLineEdit*, 5> freq_{}, q_{};
  EQFader volume_;
  QCheckBox* bypass_ = nullptr;
  QCheckBox* copy_ = nullptr;
  QImage plot_;
  EffectTestPlay test_;
  bool updating_ = false;
};

class CDynamicsDlg : public QDialog {
 public:
  CDynamicsDlg(DynamicsDialogRecord& record, QWidget* parent = nullptr);
  void accept() override;
  void reject() override;
  const QImage& Plot() const { return plot_; }
  // The fields into the controls, the records written, the curve redrawn.
  void Repaint();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetType(int type);
  void Changed();
  void TypeControls();
  DynamicsDialogRecord& record_;
  DynamicsParams& p_;
  bool EditsInRange() const;
  void ShowHeldValues();
  EQFader threshold_, ratio_, gate_, attack_, release_, distortion_;
  QLineEdit* distDb_ = nullptr;
  std::array<QRadioButton*, 7> types_{};
  QCheckBox* bypass_ = nullptr;
  QCheckBox* copy_ = nullptr;
  QImage plot_;
  EffectTestPlay test_;
  bool updating_ = false;
};

// The dialogs installed for the effects and the mixer's strips.
void InstallEQDialogs();
