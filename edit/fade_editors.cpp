/*
 * Edits the fades, fade curves and crossfade marks of a VIP's selected objects for two dialogs and
 * a few commands. The curves being edited sit in two globals; the crossfade editor writes them and
 * its length into the objects at each change, while the object editor holds the curves back until
 * OK. Undo rests on comparing snapshots from FadeState, so a snapshot has to be taken before the
 * first write. The preview functions turn the same two curves into points and touch no object.
 */
#include "edit/fade_editors.h"

#include "edit/time_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "edit/services/vip_editors.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "view/formats.h"
#include "view/redraw.h"

int16_t EditFadeInCurve = 0;
int16_t EditFadeOutCurve = 0;

namespace {

void ResetFadeEditors() {
  EditFadeInCurve = 0;
  EditFadeOutCurve = 0;
}
const bool kRegistered = RegisterStateReset(&ResetFadeEditors);

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

// Calls f with the track and the object. The next entry is read only after f returns, so f must
// not unlink or free the object it is given; p must not be null.
template <typename F>
void ForSelected(ProjektInfo* p, F f) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) f(t, o);
}

PlayListEntry* FirstSelected(ProjektInfo* p) {
  PlayListEntry* first = nullptr;
  ForSelected(p, [&](SampleInfo*, PlayListEntry* o) {
    if (!first) first = o;
  });
  return first;
}

// What the fade editors may change of every object, to tell afterwards
// whether anything changed.
std::vector<std::string> FadeState(ProjektInfo* p) {
  // Holds one string per object, selected or not. A field that an editor starts to change must be
  // added here too, or a change of it alone would pass for no change.
  std::vector<std::string> state;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      state.push_back(std::to_string(o->ple_FadeIn) + "," + std::to_string(o->ple_FadeOut) + "," +
                      std::to_string(o->ple_FadeInCurve) + "," + std::to_string(o->ple_FadeOutCurve) + "," +
                      std::to_string(o->ple_Flags & PLE_CROSSFADE) + "," + std::to_string(o->ple_Hotspot) + "," +
                      std::to_string(o->ple_Volume) + "," + std::to_string(o->ple_FadeCurveState));
  return state;
}

// One change and one undo level when an object differs from before.
void CountIfChanged(ProjektInfo* p, const std::vector<std::string>& before) {
  if (FadeState(p) == before) return;
  p->pi_Changes++;
  CreateUndoProjekt(p);
}

int32_t Truncated(double v) {
  // The tests are negated so that NaN enters this branch as well and gives 0; values at or beyond
  // the int32_t limits saturate, since casting an out-of-range double is undefined.
  if (!(v > INT32_MIN) || !(v < INT32_MAX)) return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
  return static_cast<int32_t>(v);
}

int32_t MsToSamples(const ProjektInfo* p, double ms) { return Truncated(p->pi_Rate * ms * 0.001); }

// The settings' curves, kept within what the controls show.
void LoadGlobalCurves() {
  EditFadeInCurve = static_cast<int16_t>(std::clamp<int>(TheSettings.CrossFadeLinLogIn, -100, 100));
  EditFadeOutCurve = static_cast<int16_t>(std::clamp<int>(TheSettings.CrossFadeLinLogOut, -100, 100));
}

void StoreGlobalCurves() {
  TheSettings.CrossFadeLinLogIn = EditFadeInCurve;
  TheSettings.CrossFadeLinLogOut = EditFadeOutCurve;
}

FadePreview Preview(int top, int base, int inSteps, int inX, int outSteps, int outX, bool outFirst) {
  FadePreview preview{20, top, 380, base, {}};
  auto curve = [base](const FadeRamp& ramp, int steps, int x) {
    PreviewCurve c;
    const std::vector<int32_t> v = FadeRampValues(ramp, steps);
    // The start value and the value after the first step share column x, so the curve opens with a
    // vertical piece; 360 steps from x 20 end at column 379. Steps must be above 0, as v is empty
    // otherwise.
    c.points.emplace_back(x, FadeRampRow(v[0], base));
    for (int i = 1; i < static_cast<int>(v.size()); ++i) c.points.emplace_back(x + i - 1, FadeRampRow(v[i], base));
    return c;
  };
  PreviewCurve in = curve(FadeInPreviewRamp(), inSteps, inX), out = curve(FadeOutPreviewRamp(), outSteps, outX);
  if (outFirst) preview.curves = {out, in};
  else preview.curves = {in, out};
  return preview;
}

}  // namespace

FadeRamp FadeInPreviewRamp() { return {EditFadeInCurve, 0, 2147483647}; }
FadeRamp FadeOutPreviewRamp() { return {EditFadeOutCurve, 2147483647, 0}; }

std::vector<int32_t> FadeRampValues(const FadeRamp& r, int steps) {
  std::vector<int32_t> values;
  if (steps <= 0) return values;
  // Turning the sign for a falling ramp makes a positive curve keep both ramps above the straight
  // line: the rising one starts steep, the falling one starts flat.
  const int64_t c = r.fr_End >= r.fr_Start ? r.fr_Curve : -r.fr_Curve;
  const int64_t a = r.fr_Start >> 4, b = r.fr_End >> 4;
  const int64_t d = (b - a) / steps;
  // The increment starts at s and moves by k per step, so that its average stays close to d. From
  // 0 to 1600 in 10 steps, b is 100 and d is 10: curve 0 ends at 100, while curve 100 starts with
  // s 20 and k -2 and ends at 110. The miss is about d - s, so it shrinks with more steps.
  int64_t s = d * (c + 100) / 100;
  const int64_t k = 2 * (d - s) / steps;
  int64_t v = a;
  values.push_back(static_cast<int32_t>(v));
  for (int i = 0; i < steps; ++i) {
    v += s;
    s += k;
    values.push_back(static_cast<int32_t>(v));
  }
  return values;
}

FadePreview CrossfadePreview() { return Preview(200, 350, 360, 20, 360, 20, true); }
FadePreview ObjectFadePreview() { return Preview(220, 370, 170, 20, 190, 190, false); }

int32_t ApplyCrossfadeToSelection(ProjektInfo* p, int32_t length) {
  if (!p) return length;
  ForSelected(p, [&](SampleInfo*, PlayListEntry* o) {
    o->ple_FadeInCurve = static_cast<int8_t>(EditFadeInCurve);
    o->ple_FadeOutCurve = static_cast<int8_t>(EditFadeOutCurve);
    // A typed length may be negative or longer than the object; the fade-in
    // never reaches into the fade-out.
    const int64_t room = std::max<int64_t>(0, static_cast<int64_t>(o->ple_EndPosition) - o->ple_Position - o->ple_FadeOut);
    // An object of 1000 samples with a fade-out of 300 and a length of 900 gets a fade-in of 700.
    // The room is held at 0 or more because std::clamp needs an upper bound not below the lower
    // one.
    o->ple_FadeIn = static_cast<int32_t>(std::clamp<int64_t>(length, 0, room));
    o->ple_Flags |= PLE_CROSSFADE;
  });
  return length;
}

void CrossfadeOn(ProjektInfo* p) {
  if (!IsVip(p)) return;
  ForSelected(p, [&](SampleInfo* t, PlayListEntry* o) {
    if (o == FirstEntry<PlayListEntry>(&t->si_Objects.list)) return;
    o->ple_Flags |= PLE_CROSSFADE;
    o->ple_FadeCurveState = 0;
    if (o->ple_FadeIn != 0) o->ple_Hotspot = o->ple_FadeIn;
  });
}

bool CrossfadeOnChangesSomething(ProjektInfo* p) {
  if (!IsVip(p)) return false;
  bool changes = false;
  ForSelected(p, [&](SampleInfo* t, PlayListEntry* o) {
    if (o == FirstEntry<PlayListEntry>(&t->si_Objects.list)) return;
    // Mirrors the three writes in CrossfadeOn; a change there has to be made here too, or the
    // answer no longer fits.
    changes = changes || !(o->ple_Flags & PLE_CROSSFADE) || o->ple_FadeCurveState != 0 ||
              (o->ple_FadeIn != 0 && o->ple_Hotspot != o->ple_FadeIn);
  });
  return changes;
}

void CrossfadeOff(ProjektInfo* p) {
  if (!IsVip(p)) return;
  ForSelected(p, [&](SampleInfo*, PlayListEntry* o) {
    o->ple_Flags &= ~PLE_CROSSFADE;
    // Has to come before the fade-in is cleared, as it needs the old value: hotspot and fade-in
    // both at 500 give hotspot 0, while a hotspot at 200 stays.
    if (o->ple_Hotspot == o->ple_FadeIn) o->ple_Hotspot = 0;
    o->ple_FadeIn = 0;
  });
  RedrawProjekt(p);
}

void CrossfadeOnCommand(ProjektInfo* p) {
  if (!IsVip(p)) return;
  const auto before = FadeState(p);
  CrossfadeOn(p);
  CountIfChanged(p, before);
}

void CrossfadeOffCommand(ProjektInfo* p) {
  if (!IsVip(p)) return;
  const auto before = FadeState(p);
  CrossfadeOff(p);
  CountIfChanged(p, before);
}

void GetSelectedFadeCurves(ProjektInfo* p) {
  if (PlayListEntry* o = p ? FirstSelected(p) : nullptr) {
    EditFadeInCurve = o->ple_FadeInCurve;
    EditFadeOutCurve = o->ple_FadeOutCurve;
  }
}

void SetSelectedFadeCurves(ProjektInfo* p) {
  if (!p) return;
  ForSelected(p, [](SampleInfo*, PlayListEntry* o) {
    o->ple_FadeInCurve = static_cast<int8_t>(EditFadeInCurve);
    o->ple_FadeOutCurve = static_cast<int8_t>(EditFadeOutCurve);
  });
}

void ApplyObjectFadeCurve(int32_t, PlayListEntry*, PlayListEntry*, SampleInfo*, int32_t*) {}

// Scrolled, CurveFieldChanged and Preset end here. CrossfadeEditor overrides CurvesChanged to
// write to the objects at once; ObjectEditor keeps the empty one, so its curves wait for Ok.
void FadeCurveControls::SetCurve(bool fadeIn, int curve) {
  (fadeIn ? EditFadeInCurve : EditFadeOutCurve) = static_cast<int16_t>(std::clamp(curve, -100, 100));
  CurvesChanged();
}

void FadeCurveControls::Scrolled(bool fadeIn, int position) { SetCurve(fadeIn, std::clamp(position, 0, 200) - 100); }

void FadeCurveControls::CurveFieldChanged(bool fadeIn, const std::string& text) {
  // The first clamp brings the long into int range before the cast; SetCurve then narrows it
  // further, so a typed 5000 becomes 1000 and then 100.
  SetCurve(fadeIn, static_cast<int>(std::clamp<long>(std::strtol(text.c_str(), nullptr, 10), -1000, 1000)));
}

void FadeCurveControls::Preset(bool fadeIn, int curve) { SetCurve(fadeIn, curve); }

CrossfadeEditor::CrossfadeEditor(ProjektInfo* p, int32_t length)
    : projekt_(p), length_(length), before_(FadeState(p)) {}

void CrossfadeEditor::Close() {
  if (IsVip(projekt_)) CountIfChanged(projekt_, before_);
  before_ = FadeState(projekt_);
}

std::string CrossfadeEditor::LengthText(int field) const {
  switch (field) {
    case kLengthSamples: return FormatGroupedNumber(length_);
    case kLengthMs: return FormatMilliseconds(projekt_, length_);
    case kLengthSmpte: return FormatSMPTE(projekt_, length_);
    default: return FormatBarsBeats(projekt_, length_, 0);
  }
}

void CrossfadeEditor::LeaveLengthField(int field, const std::string& text) {
  const std::string t = text.substr(0, 19);
  switch (field) {
    case kLengthSamples: length_ = edit::DigitTextToLong(t); break;
    case kLengthMs: length_ = edit::MsTextToSamples(projekt_, t); break;
    case kLengthSmpte: length_ = edit::SmpteTextToSamples(projekt_, t); break;
    case kLengthBars: length_ = edit::BarsTextToSamples(projekt_, t, 1); break;
    default: return;
  }
  Apply();
}

void CrossfadeEditor::GetRange() {
  const RangeInfo& r = projekt_->pi_RangeInfo;
  if (r.ri_Left >= r.ri_Right) {
    MsgNoRangeMarked();
    return;
  }
  length_ = r.ri_Right - r.ri_Left;
  Apply();
}

void CrossfadeEditor::SetGlobal() {
  StoreGlobalCurves();
  // The product is 64-bit because a length above 2147483 samples times 1000 no longer fits 32
  // bits. Fractions are lost both ways: at rate 44100, 300 samples are stored as 6 ms and
  // GetGlobal brings back 264. Without a rate the stored time stays as it was.
  if (projekt_->pi_Rate > 0)
    TheSettings.CrossFadeTime = static_cast<int32_t>(static_cast<int64_t>(length_) * 1000 / projekt_->pi_Rate);
}

void CrossfadeEditor::GetGlobal() {
  LoadGlobalCurves();
  length_ = MsToSamples(projekt_, TheSettings.CrossFadeTime);
  Apply();
}

void CrossfadeEditor::CrossfadeOnButton() {
  CrossfadeOn(projekt_);
  ApplyCrossfadeToSelection(projekt_, length_);
}

void CrossfadeEditor::CrossfadeOffButton() { CrossfadeOff(projekt_); }

void CrossfadeEditor::Apply() { ApplyCrossfadeToSelection(projekt_, length_); }

void ObjectEditor::NoFadeIn() {
  Act([](PlayListEntry* o) { o->ple_FadeIn = 0; });
}

void ObjectEditor::NoFadeOut() {
  Act([](PlayListEntry* o) { o->ple_FadeOut = 0; });
}

void ObjectEditor::VolumeTo0dB() {
  Act([](PlayListEntry* o) { o->ple_Volume = 0xFFFF; });
}

// Each button's own undo level; a change of an object counts too.
void ObjectEditor::Act(void (*change)(PlayListEntry*)) {
  const auto before = FadeState(projekt_);
  ForSelected(projekt_, [change](SampleInfo*, PlayListEntry* o) { change(o); });
  // Unlike CountIfChanged, only the change count depends on a difference; the undo level and the
  // redraw follow even when no object is selected.
  if (FadeState(projekt_) != before) projekt_->pi_Changes++;
  CreateUndoProjekt(projekt_);
  RedrawProjekt(projekt_);
}

void ObjectEditor::SetGlobal() { StoreGlobalCurves(); }

void ObjectEditor::GetGlobal() { LoadGlobalCurves(); }

void ObjectEditor::Ok() {
  const auto before = FadeState(projekt_);
  SetSelectedFadeCurves(projekt_);
  CountIfChanged(projekt_, before);
}

void RunCrossfadeDialog(ProjektInfo* p) {
  if (!IsVip(p)) return;
  int32_t length = 0;
  PlayListEntry* faded = nullptr;
  ForSelected(p, [&](SampleInfo*, PlayListEntry* o) {
    if (!faded && o->ple_FadeIn != 0) faded = o;
  });
  if (faded) {
    EditFadeInCurve = faded->ple_FadeInCurve;
    EditFadeOutCurve = faded->ple_FadeOutCurve;
    length = faded->ple_FadeIn;
  } else {
    LoadGlobalCurves();
    length = MsToSamples(p, TheSettings.CrossFadeTime);
  }
  // The editor takes its snapshot on construction, so it must exist before the lengths are
  // applied; otherwise what is applied on opening would be missing from the comparison in Close.
  CrossfadeEditor editor(p, length);
  ApplyCrossfadeToSelection(p, length);
  VipEditors().RunCrossfade(editor);
  RedrawProjekt(p);
  editor.Close();
}

void RunCrossfadeParameterDialog(ProjektInfo* p) {
  if (!IsVip(p)) return;
  CrossfadeEditor editor(p, TheSettings.CrossFadeLength);
  VipEditors().RunCrossfade(editor);
  editor.Close();
}

void edit::RunObjectEditor(ProjektInfo* p) {
  if (!IsVip(p)) return;
  GetSelectedFadeCurves(p);
  ObjectEditor editor(p);
  // When this gives false the objects keep their curves, but the edited values stay in the globals
  // and whatever the buttons did remains.
  if (VipEditors().RunObjectEditor(editor)) editor.Ok();
}
