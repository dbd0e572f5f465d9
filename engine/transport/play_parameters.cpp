/*
 * Keeps rate, varipitch factor, halftones, internal rate and tempos in step as one of them is
 * edited, and starts or stops playback from the window's buttons. The handlers parse or scale
 * their input into a rate or a factor; the rate goes into the current project through WriteRate,
 * the factor into the dependent fields and the global PlaySpeed. PlaySpeed carries the play
 * direction in its sign, while factor_ is kept without it. Texts are held beside the numbers, so
 * the rate field can show input that was not accepted as a rate.
 */
#include "engine/transport/play_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/services/control.h"
#include "engine/services/recording.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/services/views.h"

namespace {

std::string Fixed(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", v);
  return text;
}

// The number at the start of a typed text; NaN when there is none.
double Typed(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  return end == begin ? std::nan("") : v;
}

double ClampFactor(double f) { return std::clamp(f, -kMaxPlaySpeed, kMaxPlaySpeed); }

// The play direction (the Transport's play backwards, the direction command)
// rides on the sign of PlaySpeed; the varipitch factor is what is left
// without it, and the direction stays as it was when the factor changes.
double Directed(double f) {
  const ProjektInfo* p = CurrentProjekt;
  return p && (p->pi_PlayOptions & PLAYOPT_REVERSE) ? -f : f;
}

// Two hertz per slider step from 6000 up: 44100 sits at 19050, and rates beyond 48000 stay at the
// end.
int32_t RateSliderOf(int32_t rate) { return std::clamp((rate - 6000) / 2, 0, 21000); }

// Both toggle states end a press of Play or Play Loop; 1 also stops.
bool ConsumeSpaceToggle() {
  if (SpaceToggleState == 1) {
    StopPlay();
    SpaceToggleState = 0;
    return true;
  }
  if (SpaceToggleState == 2) {
    SpaceToggleState = 0;
    return true;
  }
  return false;
}

}  // namespace

int RateButtonOf(int32_t rate) {
  for (size_t i = 0; i < kPlayRates.size(); ++i)
    if (kPlayRates[i] == rate) return static_cast<int>(i);
  return -1;
}

PlayParameterRules::PlayParameterRules() {
  ProjektInfo* p = CurrentProjekt;
  rate_ = p ? p->pi_Rate : 22050;
  device_ = TheSettings.PlayDevice;
  scrubMode_ = TheSettings.ScrubbingMode;
  varipitchOn_ = (TheSettings.Flags & FLAGS_VARIPITCH) != 0;
  sourceTempo_ = p ? p->pi_Tempo : 100.0;
  // Directed undoes itself: a PlaySpeed of -1.5 under the reverse option gives the factor 1.5.
  factor_ = ClampFactor(Directed(PlaySpeed));
  outputTempo_ = p ? sourceTempo_ * factor_ : 100.0;
  // The logarithm of 0 is not finite, so a factor of 0 shows as 0 halftones; 1.5 gives 7.02, cut
  // to 7.
  halftones_ = factor_ != 0 ? static_cast<int16_t>(std::trunc(std::log(std::fabs(factor_)) * kHalftonesPerLn)) : 0;
  internalRate_ = static_cast<int32_t>(rate_ * factor_);
  rateButton_ = RateButtonOf(rate_);
  rateSlider_ = RateSliderOf(rate_);
  variSlider_ = 750;
  SetField(PP_RATE_FIELD, std::to_string(rate_));
  SetField(PP_PITCH, Fixed(factor_));
  SetField(PP_HALFTONES, std::to_string(halftones_));
  SetField(PP_INTRATE, std::to_string(internalRate_));
  SetField(PP_BPM_ORIG, Fixed(sourceTempo_));
  SetField(PP_BPM_OUT, Fixed(outputTempo_));
}

const std::string& PlayParameterRules::Field(int id) const { return fields_[Slot(id)]; }

void PlayParameterRules::WriteRate(ProjektInfo* p, int32_t rate) {
  rate_ = rate;
  rateSlider_ = RateSliderOf(rate);
  rateButton_ = RateButtonOf(rate);
  // Without a project the rate lives only in this window.
  if (!p) return;
  p->pi_Rate = rate;
  UpdateProjektTitle(p, 1);
  ShowRangeText(p, 0);
  if (p->pi_SnapOn && p->pi_ShowGrid && p->pi_SnapMode == 3 && p->pi_Tempo > 0) {
    // A beat's length in samples depends on the rate: 44100 at tempo 120 gives 22050. The grid
    // then starts at 0 again.
    p->pi_SamplesPerBeat = rate * 60.0 / p->pi_Tempo;
    p->pi_GridOffset = 0;
    RedrawProjekt(p);
  }
}

// Picking a rate resets the factor to 1. WriteRate has to run before VaripitchUpdate, which
// derives the internal rate from rate_.
void PlayParameterRules::SetRate(int32_t rate) {
  SetField(PP_RATE_FIELD, std::to_string(rate));
  WriteRate(CurrentProjekt, rate);
  factor_ = 1.0;
  internalRate_ = rate;
  VaripitchUpdate();
}

void PlayParameterRules::OnRateButton(int index) {
  if (index < 0 || index >= static_cast<int>(kPlayRates.size())) return;
  SetRate(kPlayRates[index]);
}

void PlayParameterRules::OnRateSlider(int32_t value) { SetRate(6000 + 2 * std::clamp(value, 0, 21000)); }

void PlayParameterRules::OnRateField(const std::string& text) {
  SetField(PP_RATE_FIELD, text);
  const double typed = Typed(text);
  // A rate of 0 or below (or none) would divide every time conversion of
  // the project by nothing: it stays in the field and goes no further.
  if (!(typed >= 1.0) || typed > INT32_MAX) return;
  WriteRate(CurrentProjekt, static_cast<int32_t>(typed));
}

// Uses WriteRate instead of SetRate, so the window's factor survives a change of project.
void PlayParameterRules::ShowPlayRate(ProjektInfo* p) {
  if (!p || p->pi_Rate <= 0) return;
  const double kept = factor_;
  const int32_t rate = p->pi_Rate;
  rateButton_ = -1;
  SetField(PP_RATE_FIELD, std::to_string(rate));
  WriteRate(p, rate);
  factor_ = kept;
  internalRate_ = static_cast<int32_t>(rate * factor_);
  VaripitchUpdate();
}

void PlayParameterRules::VaripitchUpdate() {
  factor_ = ClampFactor(factor_);
  // Position 500 is factor 0: 1.0 gives 750 and -1.0 gives 250.
  variSlider_ = static_cast<int32_t>(std::trunc(factor_ * 250)) + 500;
  SetField(PP_PITCH, Fixed(factor_));
  // The added half keeps truncation from losing one when a typed internal rate has been divided by
  // rate_ and is multiplied back; 0.75 at 44100 gives 33075.375, shown as 33075.
  internalRate_ = static_cast<int32_t>(std::trunc((rate_ + 0.5) * factor_));
  SetField(PP_INTRATE, std::to_string(internalRate_));
  outputTempo_ = sourceTempo_ * factor_;
  SetField(PP_BPM_OUT, Fixed(outputTempo_));
  if (factor_ != 0) {
    halftones_ = static_cast<int16_t>(std::trunc(std::log(std::fabs(factor_)) * kHalftonesPerLn));
    SetField(PP_HALFTONES, std::to_string(halftones_));
  }
  // With varipitch off, the factor stays stored and shown, but PlaySpeed is 1.0 with the
  // direction's sign.
  PlaySpeed = Directed(varipitchOn_ ? factor_ : 1.0);
}

// The common end of the typed varipitch entries. The update runs even for NaN, so the fields are
// written anew from the kept factor.
void PlayParameterRules::FactorTyped(double f) {
  // A factor that is no number would play nothing sensible: the last one stays.
  if (!std::isnan(f)) factor_ = f;
  VaripitchUpdate();
}

void PlayParameterRules::OnVaripitchSlider(int32_t v) {
  v = std::clamp(v, 0, 1000);
  variSlider_ = v;
  // The half steps keep the factor off 0: 500 gives -0.002 and 501 gives 0.006, while 750 gives
  // 1.002.
  factor_ = ClampFactor(v <= 500 ? (v - 500.5) * 0.002 * 2 : (v - 499.5) * 0.002 * 2);
  internalRate_ = static_cast<int32_t>(rate_ * factor_);
  SetField(PP_INTRATE, std::to_string(internalRate_));
  outputTempo_ = sourceTempo_ * factor_;
  SetField(PP_BPM_OUT, Fixed(outputTempo_));
  if (factor_ != 0) {
    halftones_ = static_cast<int16_t>(std::trunc(std::log(std::fabs(factor_)) * kHalftonesPerLn));
    SetField(PP_HALFTONES, std::to_string(halftones_));
  }
  SetField(PP_PITCH, Fixed(factor_));
  PlaySpeed = Directed(varipitchOn_ ? factor_ : 1.0);
}

void PlayParameterRules::OnPitchField(const std::string& text) { FactorTyped(Typed(text)); }

void PlayParameterRules::OnHalftonesField(const std::string& text) {
  const double typed = Typed(text);
  if (std::isnan(typed)) return FactorTyped(typed);
  // Clamped first, since converting a double outside the integer's range is undefined.
  const auto n = static_cast<int16_t>(static_cast<int32_t>(std::clamp(typed, -2e9, 2e9)));
  double f = 1.0;
  // Twelve halftones give about 2.0, and unless the clamp cuts that factor, VaripitchUpdate turns
  // it back into 12.
  if (n > 0) f = std::pow(1.0594631, n);
  if (n < 0) f = std::pow(0.9438743076563968, -n);
  FactorTyped(f);
}

// NaN passes through the division, so FactorTyped still sees it; 22050 typed at rate 44100 is 0.5.
void PlayParameterRules::OnIntRateField(const std::string& text) { FactorTyped(Typed(text) / rate_); }

void PlayParameterRules::OnBpmOrigField(const std::string& text) {
  const double typed = Typed(text);
  if (std::isnan(typed)) return FactorTyped(typed);
  sourceTempo_ = typed == 0 ? 1.0 : typed;
  SetField(PP_BPM_ORIG, Fixed(sourceTempo_));
  // The output tempo holds here and the factor follows: 120 out of 100 is 1.2. When the clamp cuts
  // the factor, VaripitchUpdate changes the output tempo to match.
  FactorTyped(outputTempo_ / sourceTempo_);
}

void PlayParameterRules::OnBpmOutField(const std::string& text) {
  const double typed = Typed(text);
  if (std::isnan(typed)) return FactorTyped(typed);
  outputTempo_ = typed;
  FactorTyped(outputTempo_ / sourceTempo_);
}

void PlayParameterRules::OnVaripitchActive(bool on) {
  varipitchOn_ = on;
  if (on)
    TheSettings.Flags |= FLAGS_VARIPITCH;
  else
    TheSettings.Flags &= ~FLAGS_VARIPITCH;
  PlaySpeed = Directed(on ? factor_ : 1.0);
}

void PlayParameterRules::OnAutoscroll(bool on) {
  if (on)
    TheSettings.Flags |= FLAGS_AUTOSCROLL;
  else
    TheSettings.Flags &= ~FLAGS_AUTOSCROLL;
}

void PlayParameterRules::OnAutoscrollPage(bool page) {
  if (page)
    TheSettings.Flags |= FLAGS_AUTOSCROLL_PAGE;
  else
    TheSettings.Flags &= ~FLAGS_AUTOSCROLL_PAGE;
}

void PlayParameterRules::OnScrubbing(int32_t mode) {
  scrubMode_ = mode;
  TheSettings.ScrubbingMode = mode;
}

void PlayParameterRules::OnDevice(int32_t index) {
  if (index < 0) return;
  device_ = index;
  TheSettings.PlayDevice = index;
}

void PlayParameterRules::OnPlay() {
  if (ConsumeSpaceToggle()) return;
  ProjektInfo* p = CurrentProjekt;
  if (IsPlaying || !p) {
    StopPlay();
    return;
  }
  // The assignment drops all other play options, whereas OnPlayLoop clears two bits and leaves the
  // rest, the direction included.
  p->pi_PlayOptions = PLAYOPT_ONCE;
  if (IsTooSoonAfterRemoteStart()) return;
  ClearRemoteStart();
  if (p->pi_Kind == PROJEKT_VIRTUAL && (TheSettings.Flags & FLAGS_VIP_RECORD_MODES)) {
    MultiRecordPlay = 1;
    StartMultiTrackRecording(p, p->pi_Rate, 1);
    return;
  }
  if (PreparePlay(p)) StartPlay(p);
}

void PlayParameterRules::OnPlayLoop() {
  if (ConsumeSpaceToggle()) return;
  ProjektInfo* p = CurrentProjekt;
  if (IsPlaying || !p) {
    StopPlay();
    return;
  }
  p->pi_PlayOptions &= ~(PLAYOPT_ONCE | PLAYOPT_INTO_RANGE);
  ClearRemoteStart();
  if (PreparePlay(p)) StartPlay(p);
}

void PlayParameterRules::OnStop() {
  SpaceToggleState = 0;
  StopPlay();
}
