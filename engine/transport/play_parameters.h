#pragma once
// The "Play Parameter" window's rules without a window: the project's rate
// (five buttons, slider 140, field 158), the varipitch factor (slider 141 and
// the fields 301 to 305) that becomes the global PlaySpeed while varipitch is
// on, the autoscroll and scrubbing switches, the play device, and the three
// transport buttons. Every control writes its setting at once. ui thread.
#include <array>
#include <cstdint>
#include <string>

struct ProjektInfo;

constexpr uint32_t FLAGS_VARIPITCH = 0x400000;

// Control ids.
constexpr int PP_RATE_SLIDER = 140, PP_VARI_SLIDER = 141, PP_RATE_FIELD = 158, PP_DEVICE = 157;
constexpr int PP_RATE_48000 = 149;  // 149..153: 48000, 44100, 32000, 22050, 11025
constexpr int PP_AUTOSCROLL = 163, PP_SOFT = 164, PP_PAGE = 165, PP_VARIPITCH = 166;
constexpr int PP_RELATIVE = 299, PP_ABSOLUTE = 300;
constexpr int PP_PITCH = 301, PP_HALFTONES = 302, PP_INTRATE = 303, PP_BPM_ORIG = 304, PP_BPM_OUT = 305;
constexpr int PP_PLAY = 102, PP_PLAY_LOOP = 32772, PP_STOP = 32773, PP_CAPS = 212;

constexpr std::array<int32_t, 5> kPlayRates = {48000, 44100, 32000, 22050, 11025};
// The halftones of a factor: ln |f| times this constant, truncated.
constexpr double kHalftonesPerLn = 17.312419930057825;

class PlayParameterRules {
 public:
  // The window opens: every value from the current project and the settings.
  PlayParameterRules();

  // Rates.
  void OnRateButton(int index);  // 0 = 48000 .. 4 = 11025
  void OnRateSlider(int32_t value);
  void OnRateField(const std::string& text);
  // A project window became active: its rate is shown and written, the
  // factor stays.
  void ShowPlayRate(ProjektInfo* projekt);

  // Varipitch.
  void OnVaripitchSlider(int32_t value);
  void OnPitchField(const std::string& text);
  void OnHalftonesField(const std::string& text);
  void OnIntRateField(const std::string& text);
  void OnBpmOrigField(const std::string& text);
  void OnBpmOutField(const std::string& text);
  void OnVaripitchActive(bool on);

  // Switches.
  void OnAutoscroll(bool on);
  void OnAutoscrollPage(bool page);
  void OnScrubbing(int32_t mode);
  void OnDevice(int32_t index);

  // Transport.
  void OnPlay();
  void OnPlayLoop();
  void OnStop();

  // What the window shows.
  int32_t rateButton() const { return rateButton_; }
  int32_t rate() const { return rate_; }
  int32_t rateSlider() const { return rateSlider_; }
  int32_t variSlider() const { return variSlider_; }
  double factor() const { return factor_; }
  int32_t halftones() const { return halftones_; }
  int32_t internalRate() const { return internalRate_; }
  double sourceTempo() const { return sourceTempo_; }
  double outputTempo() const { return outputTempo_; }
  bool varipitchOn() const { return varipitchOn_; }
  int32_t device() const { return device_; }
  int32_t scrubMode() const { return scrubMode_; }
  // The text of a field (158, 301 to 305).
  const std::string& Field(int id) const;

 private:
  void SetRate(int32_t rate);
  void WriteRate(ProjektInfo* projekt, int32_t rate);
  void FactorTyped(double f);
  void VaripitchUpdate();
  void SetField(int id, std::string text) { fields_[Slot(id)] = std::move(text); }
  static int Slot(int id) { return id == 158 ? 0 : id - 300; }

  int32_t rateButton_ = -1;
  int32_t rate_ = 22050;
  int32_t device_ = 0;
  int32_t scrubMode_ = 1;
  bool varipitchOn_ = false;
  double sourceTempo_ = 100.0;
  double outputTempo_ = 100.0;
  double factor_ = 1.0;
  int32_t halftones_ = 0;
  int32_t internalRate_ = 0;
  int32_t rateSlider_ = 0;
  int32_t variSlider_ = 750;
  std::array<std::string, 6> fields_;
};

// The rate button of a rate (-1: none of the five).
int RateButtonOf(int32_t rate);
