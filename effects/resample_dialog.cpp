/*
 * Turns what the user types in the resampling dialogs into one length factor and the settings the
 * effects run with. An Open function fills a record from the project and the stored settings, the
 * edit functions convert a length, rate, duration, tempo or half-step entry into a new factor, and
 * the recompute helpers derive the other fields from it. In the dialog of ResampleDialogRecord the
 * text of field 163 is what counts: refresh, preview and OK read the factor back from it, so code
 * that changes the factor has to rewrite that text. The results go to TheSettings,
 * ResampleSettings and TheResampleState, which outlive the records. The two Accept functions check
 * their fields before they store a factor, so a refused entry leaves the stored factor as it was.
 */
#include "effects/resample_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "edit/document_objects.h"
#include "engine/playcontrol.h"
#include "effects/preview.h"
#include "effects/resample.h"
#include "effects/services/dialogs.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "platform/ui/messages.h"
#include "platform/sys/number_text.h"

namespace {

// The value fields and the algorithm controls of dialog 110.
constexpr int kValueFields[] = {164, 166, 168, 170, 177, 178};
constexpr int kAlgorithmControls[] = {462, 463, 464, 175, 176};

constexpr int kNotANumber = 61713;

void RangeMessage(double low, double high) {
  MessageBoxText("Please enter a number between " + FormatNumber("%g", low) + " and " + FormatNumber("%g", high) +
                 ".");
}

// The text read into *value when it is a number inside low..high; else
// "Please enter a number." or the range message, and false.
bool NumberInRange(const std::string& text, double low, double high, double* value) {
  // ParseNumber writes *value before the range is tested, so after a false return it may hold a
  // number outside the range. Callers use it only on true.
  if (!ParseNumber(text, value)) {
    MessageBoxId(kNotANumber, 0);
    return false;
  }
  if (*value >= low && *value <= high) return true;
  RangeMessage(low, high);
  return false;
}

// Cuts toward zero: 48509.99 gives 48509. Infinity and NaN give 0, because casting them to an
// integer is undefined.
int64_t Trunc(double v) { return std::isfinite(v) ? static_cast<int64_t>(v) : 0; }

// Milliseconds from frames: 66150 frames at 44100 give 1500. The product is formed in 64 bits, so
// a long project does not overflow it, and a rate of 0 gives 0 instead of a division by zero.
int64_t Duration(int64_t length, int64_t rate) { return rate > 0 ? length * 1000 / rate : 0; }

// A missing field and text that does not start with a number both read as 0; "12abc" reads as 12.
// Callers therefore cannot tell an empty field from a typed 0.
int64_t ReadInteger(const DialogFields& r, int id) {
  const auto it = r.text.find(id);
  return it == r.text.end() ? 0 : std::strtoll(it->second.c_str(), nullptr, 10);
}

// 0.0 stands for a missing or unreadable field as well as for a typed zero; the new tempo field
// relies on this to mean "keep the old one".
double ReadDouble(const DialogFields& r, int id) {
  double v = 0.0;
  const auto it = r.text.find(id);
  if (it != r.text.end() && ParseNumber(it->second, &v)) return v;
  return 0.0;
}

std::string Long(int64_t v) { return std::to_string(v); }

// --- 110

void FactorText(ResampleDialogRecord& r) { r.text[163] = FormatNumber("%#.4f", r.factor); }

bool Smooth() { return ResampleSettings.rs_Algorithm == 2; }

// The smoothness choice 464 belongs to the smooth algorithm, the fade length controls 175 and 176
// to the splice one, so exactly one of the two groups is enabled.
void ShowAlgorithm(ResampleDialogRecord& r) {
  const bool smooth = Smooth();
  r.enabled[464] = smooth;
  r.enabled[175] = !smooth;
  r.enabled[176] = !smooth;
}

// Enables all value fields first and then greys those the mode cannot use, so nothing is left over
// from the previous mode. AcceptResampleDialog reads the enabled flags of the BPM fields, so a
// change here also changes which entries OK refuses.
void ApplyEnabling(ResampleDialogRecord& r) {
  for (int id : kValueFields) r.enabled[id] = true;
  switch (r.mode) {
    case 0:
      for (int id : {164, 166, 170, 177, 178}) r.enabled[id] = false;
      break;
    case 1: r.enabled[168] = false; break;
    case 2:
      for (int id : {166, 168, 170, 177, 178}) r.enabled[id] = false;
      break;
    case 3:
      for (int id : {164, 168}) r.enabled[id] = false;
      break;
    default: break;
  }
  // Only pitch shifting and time stretching have a choice of algorithm; plain resampling greys the
  // whole group.
  if (r.mode == 2 || r.mode == 3) {
    r.enabled[462] = r.enabled[463] = true;
    ShowAlgorithm(r);
  } else {
    for (int id : kAlgorithmControls) r.enabled[id] = false;
  }
  // Stretching is the one mode with no resampling step, so the filter choice has no effect there.
  // Pitch shifting keeps it, since it resamples the stretched sound back.
  r.enabled[466] = r.mode != 3;
  r.checked[462] = !Smooth();
  r.checked[463] = Smooth();
  r.checked[466] = ResampleSettings.rs_FilterTaps == 24;
  for (int i = 0; i < 4; ++i) r.checked[171 + i] = r.mode == i;
  r.text[464] = ResampleDialogRecord::kSmoothness[std::clamp(ResampleSettings.rs_Smoothness, 0, 4)];
}

// The new length, rate, duration and tempo both dialogs show for a factor
// in a mode (0 rate, 1 stretch, 2 pitch).
template <typename Record>
void RecomputeNewValues(Record& r) {
  // The length is scaled first for every mode; the pitch branch below puts the old one back, since
  // a pitch shift keeps length, rate and duration.
  r.lengthNew = Trunc(static_cast<double>(r.lengthOld) * r.factor);
  // Here the frame count and the rate grow together, so the duration stays. With 44100 frames at
  // 44100 and a factor of 0.5, 22050 frames at 22050 still last 1000 ms.
  if (r.mode == 0) {
    r.rateNew = Trunc(static_cast<double>(r.rateOld) * r.factor);
    r.durationNew = r.durationOld;
  } else if (r.mode == 2) {
    r.rateNew = r.rateOld;
    r.durationNew = r.durationOld;
    r.lengthNew = r.lengthOld;
  } else {
    // Modes 1 and 3 both end here: at an unchanged rate, more frames last longer in proportion.
    r.rateNew = r.rateOld;
    r.durationNew = Trunc(static_cast<double>(r.durationOld) * r.factor);
  }
  // A longer result is a slower one, so the tempo is divided by the factor: 120 BPM at 1.5 becomes
  // 80.
  r.bpmNew = r.bpmOld / r.factor;
  r.text[178] = FormatNumber("%3.3f", r.bpmNew);
  r.text[166] = Long(r.lengthNew);
  r.text[168] = Long(r.rateNew);
  r.text[170] = Long(r.durationNew);
}

void Recompute(ResampleDialogRecord& r) {
  RecomputeNewValues(r);
  // A factor of 0.5 gives +12 half steps and a factor of 2 gives -12. In the other two modes the
  // pitch is not tied to the factor and 0 is shown. LeaveResampleField holds the inverse of this
  // formula, and the two have to agree.
  r.halfSteps = (r.mode == 1 || r.mode == 2) ? -12.0 * std::log2(r.factor) : 0.0;
  r.text[164] = FormatNumber("%#.2f", r.halfSteps);
}

// A new factor from a conversion, clamped or not, written into 163.
void NewFactor(ResampleDialogRecord& r, double factor, bool clamp) {
  // A zero, negative or non-finite factor is dropped and the last one kept, because the factor is
  // later a divisor and the argument of a logarithm.
  if (!std::isfinite(factor) || factor <= 0.0) return;
  r.factor = factor;
  if (clamp) ClampResampleFactor(r, true);
  FactorText(r);
}

void StoreResample(ResampleDialogRecord& r) {
  TheSettings.ResaFaktor = r.factor;
  // A fade length of 0, which is also what an empty field reads as, is replaced by 1000 before it
  // is stored.
  if (r.fadeLength == 0) r.fadeLength = 1000;
  TheSettings.ResaDelta = r.fadeLength;
  TheSettings.ResaAlgorithmus = r.mode;
  ResampleSettings.rs_Factor = static_cast<float>(r.factor);
  ResampleSettings.rs_Mode = r.mode;
  // For pitch the ratio is the inverse of the length factor: a factor of 0.8 is stored as a ratio
  // of 1.25.
  ResampleSettings.rs_Ratio = static_cast<float>(r.mode == 2 ? 1.0 / r.factor : r.factor);
}

// --- 1563

void UpdatePresets(ChangeRateDialogRecord& r) {
  // Starts from "no preset" and is overwritten only by a match. The stored preset counts from 1,
  // while the table and the buttons from 476 on count from 0.
  TheResampleState.csrPreset = -3;
  for (int i = 0; i < 5; ++i) {
    const bool on = ChangeRateDialogRecord::kPresetRates[i] == TheResampleState.csrRate;
    r.checked[476 + i] = on;
    if (on) TheResampleState.csrPreset = i + 1;
  }
}

// --- 1559

void Dsp4Recompute(Dsp4DialogRecord& r) { RecomputeNewValues(r); }

// Sets the factor and its text but no derived field; unlike NewFactor it never clamps, so a value
// outside the range is caught only by AcceptDsp4Dialog.
void Dsp4Factor(Dsp4DialogRecord& r, double factor) {
  if (!std::isfinite(factor) || factor <= 0.0) return;
  r.factor = factor;
  r.text[163] = FormatNumber("%f", factor);
}

}  // namespace

// *value is written only on success, so a caller's default survives unreadable text.
bool ParseNumber(const std::string& text, double* value) {
  const std::optional<double> v = ReadLeadingDecimal(text);
  if (!v) return false;
  *value = *v;
  return true;
}

std::string FormatNumber(const char* format, double value) {
  char buffer[64];
  // Output longer than 63 characters is cut, not overrun. The format has to take exactly one
  // double.
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// --- 110

void OpenResampleDialog(ResampleDialogRecord& r, ProjektInfo* projekt) {
  r.projekt = projekt;
  r.lengthOld = GetSourceLength(projekt);
  r.rateOld = GetSourceRate(projekt);
  r.durationOld = Duration(r.lengthOld, r.rateOld);
  r.fadeLength = TheSettings.ResaDelta;
  r.halfSteps = 0.0;
  r.bpmOld = 120.0;
  // The first opening sets the defaults; later ones keep the choices of the last use. The flag
  // lives in TheResampleState, so the defaults return when that state is reset.
  if (!TheResampleState.resampleDialogOpened) {
    TheResampleState.resampleDialogOpened = true;
    ResampleSettings.rs_Smoothness = 2;
    ResampleSettings.rs_Algorithm = 1;
    ResampleSettings.rs_Factor = 1.1f;
    ResampleSettings.rs_Mode = 3;
    ResampleSettings.rs_FilterTaps = 0;
    r.fadeLength = 1000;
  }
  r.factor = ResampleSettings.rs_Factor;
  r.mode = ResampleSettings.rs_Mode;
  r.bpmNew = 120.0 / r.factor;
  // No real mode is 1000, so the settings cannot equal those of the last run, and the first
  // preview after opening is computed anew instead of replayed.
  LastResampleSettings.rs_Mode = 1000;
  if (r.fadeLength == 0) r.fadeLength = 1000;
  r.text[165] = Long(r.lengthOld);
  r.text[167] = Long(r.rateOld);
  r.text[169] = Long(r.durationOld);
  r.text[176] = Long(r.fadeLength);
  r.text[177] = FormatNumber("%3.3f", r.bpmOld);
  // Has to come before RefreshResampleDialog, which reads the factor back from this text. The
  // round trip also drops float noise: 1.1f is about 1.10000002 as a double and comes back as 1.1.
  FactorText(r);
  ApplyEnabling(r);
  RefreshResampleDialog(r);
}

namespace {

struct FactorRange {
  double low, high;
  const char *lowText, *highText;
};

// The limits depend on the mode and, for pitch and stretch, on the algorithm. A factor of 4 is
// thus fine with the smooth algorithm but refused once the splice one is chosen. The texts are
// what ClampResampleFactor writes for each bound.
FactorRange FactorRangeOf(const ResampleDialogRecord& r) {
  if (r.mode == 2 || r.mode == 3)
    return Smooth() ? FactorRange{0.2, 50.0, "0.2", "50.0"} : FactorRange{0.5, 2.0, "0.5", "2.0"};
  return {0.1, 10.0, "0.1", "10.0"};
}

// A typed factor the mode can run: read only when it is a number inside the
// mode's range.
bool TypedFactor(const ResampleDialogRecord& r, double* factor) {
  const FactorRange range = FactorRangeOf(r);
  double f = 0.0;
  // The record is const, so a missing field is looked up with count and at; it then reads as empty
  // text.
  if (!ParseNumber(r.text.count(163) ? r.text.at(163) : std::string(), &f) || f < range.low || f > range.high)
    return false;
  *factor = f;
  return true;
}

}  // namespace

// Pulls r.factor to the nearest bound of the current mode and algorithm; with writeText the field
// shows that bound too. A factor within the range changes nothing.
void ClampResampleFactor(ResampleDialogRecord& r, bool writeText) {
  const auto [low, high, lowText, highText] = FactorRangeOf(r);
  if (r.factor > high) {
    r.factor = high;
    if (writeText) r.text[163] = highText;
  } else if (r.factor < low) {
    r.factor = low;
    if (writeText) r.text[163] = lowText;
  }
}

void RefreshResampleDialog(ResampleDialogRecord& r) {
  // A factor typed outside the mode's range stays as typed, for OK to say:
  // pulled to the bound here, it would be run without a word.
  double f = 0.0;
  // On an unusable entry the factor and the derived fields keep their last good values.
  if (!TypedFactor(r, &f)) return;
  r.factor = f;
  Recompute(r);
}

namespace {

// The edits both dialogs read alike: the new length and duration ask a
// factor of the old ones, the old BPM sets the new one through the factor,
// and the new BPM asks the factor that gives it (0 keeps the old). The factor
// asked comes back; none where the edit asks none.
template <typename Record>
std::optional<double> LeaveCommonField(Record& r, int id) {
  switch (id) {
    case 166:
      // 66150 typed over an old length of 44100 asks for a factor of 1.5. With an empty source
      // there is nothing to divide by, and no factor is asked for.
      if (r.lengthOld > 0) return static_cast<double>(ReadInteger(r, 166)) / static_cast<double>(r.lengthOld);
      break;
    case 170:
      if (r.durationOld > 0) return static_cast<double>(ReadInteger(r, 170)) / static_cast<double>(r.durationOld);
      break;
    case 176: r.fadeLength = static_cast<int32_t>(ReadInteger(r, 176)); break;
    case 177: {
      double bpm = 0.0;
      if (!ParseNumber(r.text[177], &bpm)) break;
      r.bpmOld = bpm;
      // The old tempo does not touch the factor; only the new tempo shown follows it.
      r.bpmNew = bpm / r.factor;
      r.text[178] = FormatNumber("%3.3f", r.bpmNew);
      break;
    }
    case 178: {
      const double bpm = ReadDouble(r, 178);
      if (bpm == 0.0) {
        r.bpmNew = r.bpmOld;
        r.text[178] = FormatNumber("%3.3f", r.bpmOld);
        break;
      }
      r.bpmNew = bpm;
      // A faster tempo needs a shorter result: from 120 to 150 BPM the factor is 0.8.
      return r.bpmOld / bpm;
    }
    default: break;
  }
  return std::nullopt;
}

// Get Length: the marked range's length becomes the fade length.
template <typename Record>
void TakeRangeAsFade(Record& r) {
  if (!r.projekt) return;
  // The length comes from the project's marked range at the moment of the call; an empty range
  // leaves the fade length alone and tells the user.
  const int32_t length = r.projekt->pi_RangeInfo.ri_Right - r.projekt->pi_RangeInfo.ri_Left;
  if (length == 0) {
    MsgNoRangeMarked();
    return;
  }
  r.fadeLength = length;
  r.text[176] = Long(length);
}

}  // namespace

// Converts the field just left into a factor and its text. The new length, rate and duration are
// not recomputed here; they follow when RefreshResampleDialog runs.
void LeaveResampleField(ResampleDialogRecord& r, int id) {
  switch (id) {
    case 164: {
      double steps = 0.0;
      if (!ParseNumber(r.text[164], &steps)) return;
      r.halfSteps = steps;
      // Two to the power of -steps / 12: +12 gives 0.5, -12 gives 2. It is not clamped, so too
      // large a shift stays visible and OK refuses it with the range message.
      NewFactor(r, std::pow(std::pow(2.0, 1.0 / 12.0), -steps), false);
      break;
    }
    case 168:
      // Needs a known source rate to divide by; the result is clamped to the mode's range.
      if (r.rateOld > 0)
        NewFactor(r, (static_cast<double>(ReadInteger(r, 168)) + 0.5) / static_cast<double>(r.rateOld), true);
      break;
    default:
      // A factor from a tempo is taken as it is; from a length, clamped.
      if (const std::optional<double> f = LeaveCommonField(r, id)) NewFactor(r, *f, id != 178);
      break;
  }
}

// The mode has to be set first, since the factor's range and the recomputation depend on it.
// FactorText then replaces whatever was typed with the last accepted factor, which the refresh
// reads back. The mode goes into TheSettings at once, without waiting for OK.
void SetResampleMode(ResampleDialogRecord& r, int mode) {
  r.mode = mode;
  TheSettings.ResaAlgorithmus = mode;
  FactorText(r);
  RefreshResampleDialog(r);
  ApplyEnabling(r);
}

void SetResampleAlgorithm(ResampleDialogRecord& r, int algorithm) {
  // Any value but 2 counts as the splice algorithm, so the stored setting is only ever 1 or 2.
  ResampleSettings.rs_Algorithm = algorithm == 2 ? 2 : 1;
  if (r.mode != 1) ShowAlgorithm(r);
  r.checked[462] = !Smooth();
  r.checked[463] = Smooth();
}

void SetResampleSmoothness(ResampleDialogRecord& r, int index) {
  // The clamped value is used as an index into kSmoothness just below.
  ResampleSettings.rs_Smoothness = std::clamp(index, 0, 4);
  r.text[464] = ResampleDialogRecord::kSmoothness[ResampleSettings.rs_Smoothness];
}

void SetResampleFilter(ResampleDialogRecord& r, bool on) {
  ResampleSettings.rs_FilterTaps = on ? 24 : 0;
  r.checked[466] = on;
}

void GetResampleFadeLength(ResampleDialogRecord& r) { TakeRangeAsFade(r); }

void ResetResampleDialog(ResampleDialogRecord& r) {
  r.lengthOld = GetSourceLength(r.projekt);
  r.rateOld = GetSourceRate(r.projekt);
  r.durationOld = Duration(r.lengthOld, r.rateOld);
  r.factor = 1.0;
  r.text[163] = "1.0000";
  Recompute(r);
  // Recompute yields -12 x log2(1), which is negative zero and would be shown as "-0.00" in modes
  // 1 and 2; the plain zero and its text replace it.
  r.halfSteps = 0.0;
  r.text[164] = "0.00";
}

// Runs every check before it stores anything; on false the user has been told and the dialog can
// stay open. On true the settings are stored and *type, when given, receives the effect to run.
bool AcceptResampleDialog(ResampleDialogRecord& r, int* type) {
  const FactorRange range = FactorRangeOf(r);
  double f = 0.0;
  if (!NumberInRange(r.text[163], range.low, range.high, &f)) return false;
  // The BPM fields are greyed in the modes that do not use them: what they
  // hold then is nothing the user can correct, and never refused.
  for (const int id : {177, 178}) {
    double bpm = 0.0;
    if (r.Enabled(id) && !NumberInRange(r.text[id], 1.0, 1200.0, &bpm)) return false;
  }
  r.factor = f;
  r.fadeLength = static_cast<int32_t>(ReadInteger(r, 176));
  StoreResample(r);
  if (type) *type = ResampleModeType(r.mode);
  return true;
}

void PreviewResample(ResampleDialogRecord& r) {
  // What Preview plays is what OK would run: a factor OK refuses is said.
  const FactorRange range = FactorRangeOf(r);
  double f = 0.0;
  if (!NumberInRange(r.text[163], range.low, range.high, &f)) return;
  r.factor = f;
  r.fadeLength = static_cast<int32_t>(ReadInteger(r, 176));
  // Preview stores the settings just as OK does, because the comparison below works on the stored
  // record. They stay stored even if the dialog is then cancelled.
  StoreResample(r);
  Recompute(r);
  const int type = r.mode == 2 ? 16 : r.mode == 3 ? 15 : 17;
  // Unchanged settings let the last preview be played again without computing it a second time.
  if (ResampleSettingsUnchanged())
    ReplayPreview(type);
  else
    PreviewEffect(r.projekt, type, nullptr);
}

void PlayResampleOriginal(ResampleDialogRecord& r) {
  ProjektInfo* p = r.projekt;
  if (!p) return;
  // A virtual project is represented by the source of its first selected object; without such an
  // object, or without a source, nothing is played.
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    PlayListEntry* o = FindFirstSelectedObject(p);
    if (!o || !o->ple_Projekt) return;
    p = o->ple_Projekt;
  }
  TogglePlayProjekt(p, 0);
}

int RunResampleDialog(ProjektInfo* projekt) {
  // The record lives only for this call, so the dialog service must not hold on to it after
  // RunResample returns.
  ResampleDialogRecord r;
  OpenResampleDialog(r, projekt);
  return Service<EffectResampleDialogs>::Get().RunResample(r);
}

// --- 1563

void OpenChangeRateDialog(ChangeRateDialogRecord& r) {
  r.text[475] = Long(TheResampleState.csrRate);
  for (int q = 1; q <= 3; ++q) r.checked[470 + q] = TheResampleState.csrQuality == q;
  UpdatePresets(r);
  // Help has nothing to show.
  r.enabled[9] = false;
}

void TypeChangeRate(ChangeRateDialogRecord& r, const std::string& text) {
  r.text[475] = text;
  // The typed text is kept as it is while the number is limited to 32 bits. Text that is not a
  // number stores a rate of 0.
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  TheResampleState.csrRate = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  UpdatePresets(r);
}

void ChooseChangeRatePreset(ChangeRateDialogRecord& r, int index) {
  // The index counts from 0; one outside the table is ignored and the rate stays.
  if (index < 0 || index > 4) return;
  TheResampleState.csrRate = ChangeRateDialogRecord::kPresetRates[index];
  r.text[475] = Long(TheResampleState.csrRate);
  UpdatePresets(r);
}

void ChooseChangeRateQuality(ChangeRateDialogRecord& r, int quality) {
  TheResampleState.csrQuality = std::clamp(quality, 1, 3);
  for (int q = 1; q <= 3; ++q) r.checked[470 + q] = TheResampleState.csrQuality == q;
}

// --- 1559

void OpenDsp4Dialog(Dsp4DialogRecord& r, ProjektInfo* projekt) {
  r.projekt = projekt;
  // Works on the whole project's length, where the resample dialog takes the selection. Without a
  // project all old values are 0.
  r.lengthOld = projekt ? projekt->pi_Size : 0;
  r.rateOld = projekt ? GetProjektRate(projekt) : 0;
  r.factor = TheSettings.ResaFaktor;
  r.halfTones = 0;
  r.fadeLength = TheSettings.ResaDelta;
  r.mode = std::clamp(TheSettings.ResaAlgorithmus, 0, 3);
  r.bpmOld = 120.0;
  r.durationOld = Duration(r.lengthOld, r.rateOld);
  r.blockSize = TheResampleState.dsp4BlockSize;
  // Has to follow the mode, factor, old tempo and old duration set above, since it derives the new
  // values from them.
  Dsp4Recompute(r);
  r.text[163] = FormatNumber("%f", r.factor);
  r.text[164] = Long(0);
  r.text[165] = Long(r.lengthOld);
  r.text[167] = Long(r.rateOld);
  r.text[169] = Long(r.durationOld);
  r.text[176] = Long(r.fadeLength);
  r.text[177] = FormatNumber("%3.3f", r.bpmOld);
  r.text[329] = Long(r.blockSize);
  r.text[328] = Long(TheResampleState.dsp4Overlap);
  r.text[301] = FormatNumber("%f", TheResampleState.dsp4Phase);
  r.checked[327] = TheResampleState.dsp4FFTOn;
  for (int i = 0; i < 4; ++i) r.checked[171 + i] = r.mode == i;
}

void EditDsp4Field(Dsp4DialogRecord& r, int id) {
  switch (id) {
    case 163: {
      double f = 0.0;
      // A factor of 0 is ignored while typing because the new tempo is divided by it; the full
      // range check waits for OK.
      if (!ParseNumber(r.text[163], &f) || f == 0.0) return;
      r.factor = f;
      Dsp4Recompute(r);
      break;
    }
    case 164: {
      r.halfTones = static_cast<int32_t>(ReadInteger(r, 164));
      // In modes 1 and 3 the sign is turned, as a higher pitch there goes with a smaller factor:
      // +12 gives about 0.5, while in modes 0 and 2 it gives about 2.
      const int steps = (r.mode == 1 || r.mode == 3) ? -r.halfTones : r.halfTones;
      double f = 1.0;
      for (int i = 0; i < std::abs(steps); ++i) f *= steps > 0 ? 1.0594631 : 0.9438743076563968;
      Dsp4Factor(r, f);
      break;
    }
    case 168:
      if (r.rateOld > 0) Dsp4Factor(r, static_cast<double>(ReadInteger(r, 168)) / static_cast<double>(r.rateOld));
      break;
    case 329: {
      const auto size = static_cast<int32_t>(ReadInteger(r, 329));
      r.blockSize = size;
      TheResampleState.dsp4BlockSize = size;
      // The block size doubles as the vocoder quality, but only values 1 to 5 reach it; others
      // stay in the field until OK refuses them.
      if (size >= 1 && size <= 5) TheResampleState.dsp4Quality = size;
      break;
    }
    default:
      if (const std::optional<double> f = LeaveCommonField(r, id)) Dsp4Factor(r, *f);
      break;
  }
}

void SetDsp4Mode(Dsp4DialogRecord& r, int mode) {
  r.mode = std::clamp(mode, 0, 3);
  TheSettings.ResaAlgorithmus = r.mode;
  r.text[163] = FormatNumber("%f", r.factor);
  for (int i = 0; i < 4; ++i) r.checked[171 + i] = r.mode == i;
}

void GetDsp4FadeLength(Dsp4DialogRecord& r) { TakeRangeAsFade(r); }

// Checks the fields in turn and stops at the first bad one, with its range as the message. The
// limits match each other: 36 half tones are three octaves, a factor of 8 or 0.125.
bool AcceptDsp4Dialog(Dsp4DialogRecord& r) {
  double f = 0.0;
  if (!ParseNumber(r.text[163], &f) || f < 0.125 || f > 8.0) {
    RangeMessage(0.125, 8.0);
    return false;
  }
  // An empty half-tone field reads as 0 and passes, whereas an empty block size also reads as 0
  // and is refused below.
  const int64_t halfTones = ReadInteger(r, 164);
  if (halfTones < -36 || halfTones > 36) {
    RangeMessage(-36, 36);
    return false;
  }
  double bpmOld = 0.0, bpmNew = 0.0;
  if (!ParseNumber(r.text[177], &bpmOld) || !ParseNumber(r.text[178], &bpmNew) || bpmOld < 1.0 || bpmOld > 999.0 ||
      bpmNew < 1.0 || bpmNew > 999.0) {
    RangeMessage(1.0, 999.0);
    return false;
  }
  const int64_t block = ReadInteger(r, 329);
  if (block < 1 || block > 5) {
    RangeMessage(1, 5);
    return false;
  }
  r.factor = f;
  r.fadeLength = static_cast<int32_t>(ReadInteger(r, 176));
  TheResampleState.dsp4Overlap = static_cast<int32_t>(ReadInteger(r, 328));
  // An unreadable phase is no reason to refuse OK; the value stored earlier is kept.
  if (double phase = 0.0; ParseNumber(r.text[301], &phase)) TheResampleState.dsp4Phase = static_cast<float>(phase);
  TheResampleState.dsp4FFTOn = r.Checked(327);
  TheSettings.ResaFaktor = r.factor;
  TheSettings.ResaDelta = r.fadeLength;
  TheSettings.ResaAlgorithmus = r.mode;
  return true;
}
