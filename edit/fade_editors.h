#pragma once
// The fade editors of VIP objects without windows: "Crossfade Parameter"
// (dialog 1543), which gives the selected objects a crossfade length and both
// curves as they are edited, and the "Object Editor" (dialog 1556), which sets
// the curves, removes fades and resets the volume; the crossfade commands;
// the preview ramps both windows draw. The curve values being edited are
// shared by both dialogs and kept between them. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

constexpr int FADECURVE_EXP = 100;
constexpr int FADECURVE_LINEAR = 0;
constexpr int FADECURVE_LOG = -100;

// The curves being edited (shared by both dialogs, kept between runs).
extern int16_t EditFadeInCurve;
extern int16_t EditFadeOutCurve;

// A preview ramp: curve parameter, start and end value.
struct FadeRamp {
  int16_t fr_Curve;
  int32_t fr_Start;
  int32_t fr_End;
};
FadeRamp FadeInPreviewRamp();   // 0 to 2147483647 with EditFadeInCurve
FadeRamp FadeOutPreviewRamp();  // 2147483647 to 0 with EditFadeOutCurve

// The ramp's values over `steps` steps: the first is the start (a, the
// start value shifted right by 4), then the value after each step. The
// increment starts at the straight slope scaled by (curve + 100) / 100 and
// changes evenly so the ramp ends near the end value; integer arithmetic.
std::vector<int32_t> FadeRampValues(const FadeRamp& ramp, int steps);
// The pixel row of a ramp value over a preview of 150 pixels ending at base.
inline int FadeRampRow(int32_t value, int base) { return base - value / 894784; }

// A polyline of a preview: a move to the first point, then lines.
struct PreviewCurve {
  std::vector<std::pair<int, int>> points;
};
// The two previews in the dialog's client coordinates: the frame rectangle
// (left, top, right, bottom) and the curves drawn in it.
struct FadePreview {
  int left, top, right, bottom;
  std::vector<PreviewCurve> curves;
};
// Crossfade: both ramps over 360 steps from x 20 (fade-out first), base 350.
FadePreview CrossfadePreview();
// Object Editor: fade-in over 170 steps from x 20, fade-out over 190 from
// x 190, base 370.
FadePreview ObjectFadePreview();

// For every selected object: both edited curves, the fade-in length and
// the crossfade mark; each fade-in kept within the object (0..length -
// fade-out). Gives the length.
int32_t ApplyCrossfadeToSelection(ProjektInfo* projekt, int32_t length);
// VIPs only. On: every selected object that is not first on its track is
// marked as a crossfade (state cleared, hotspot at its fade-in end when it
// has one). Off: every selected object loses the mark and its fade-in (and
// its hotspot when it sat at the fade-in's end), then the project is redrawn.
void CrossfadeOn(ProjektInfo* projekt);
void CrossfadeOff(ProjektInfo* projekt);
// Whether CrossfadeOn would mark an object that is not marked so already.
bool CrossfadeOnChangesSomething(ProjektInfo* projekt);
// The commands "Crossfade on" and "Crossfade off": as above, and a change
// of any object counts once with one undo level.
void CrossfadeOnCommand(ProjektInfo* projekt);
void CrossfadeOffCommand(ProjektInfo* projekt);
// The curves of the first selected object (tracks in order) become the
// edited ones; none selected: they stay. Set writes them into every
// selected object.
void GetSelectedFadeCurves(ProjektInfo* projekt);
void SetSelectedFadeCurves(ProjektInfo* projekt);
// The renderer's hook for a fade with a curve: it shapes nothing, so such a
// fade plays linear.
void ApplyObjectFadeCurve(int32_t bufferPosition, PlayListEntry* object, PlayListEntry* neighbour,
                          SampleInfo* track, int32_t* fadeCurveState);

// The curve controls both dialogs share: a curve per side, its scroll bar
// position (curve + 100 on an inverted 0..200 fader) and its field's text.
class FadeCurveControls {
 public:
  virtual ~FadeCurveControls() = default;
  int Curve(bool fadeIn) const { return fadeIn ? EditFadeInCurve : EditFadeOutCurve; }
  int ScrollPosition(bool fadeIn) const { return Curve(fadeIn) + 100; }
  std::string CurveText(bool fadeIn) const { return std::to_string(Curve(fadeIn)); }
  // The scroll bar moved to position (0..200).
  void Scrolled(bool fadeIn, int position);
  // The field changed: its integer value, kept within -100..100 (the scroll
  // bar shows no more and an object stores 8 bits); a text without a number
  // counts as 0.
  void CurveFieldChanged(bool fadeIn, const std::string& text);
  // "Exp.", "Linear", "Log.".
  void Preset(bool fadeIn, int curve);

 protected:
  void SetCurve(bool fadeIn, int curve);
  virtual void CurvesChanged() {}
};

// Dialog 1543. Every change of a curve or of the length is applied to the
// selected objects at once; what was applied stays however the dialog
// closes.
class CrossfadeEditor : public FadeCurveControls {
 public:
  CrossfadeEditor(ProjektInfo* projekt, int32_t length);
  // The dialog closed (any way): one change and one undo level when an
  // object differs from the state at the start.
  void Close();
  ProjektInfo* Projekt() const { return projekt_; }
  int32_t Length() const { return length_; }
  // Field 205 grouped samples, 206 milliseconds, 207 SMPTE, 211 bars.
  std::string LengthText(int field) const;
  // Leaving a length field: its text read back in its unit, applied.
  void LeaveLengthField(int field, const std::string& text);
  // Get Range: the selection's length (61266 without one).
  void GetRange();
  // Global Set and Get: the curves and the length as "CrossFadeTime".
  void SetGlobal();
  void GetGlobal();
  void CrossfadeOnButton();
  void CrossfadeOffButton();

 private:
  void Apply();
  void CurvesChanged() override { Apply(); }
  ProjektInfo* projekt_;
  int32_t length_;
  std::vector<std::string> before_;
};

// Dialog 1556. No Fade In, No Fade Out and 0 dB act at once; OK writes the
// curves into the selected objects.
class ObjectEditor : public FadeCurveControls {
 public:
  explicit ObjectEditor(ProjektInfo* projekt) : projekt_(projekt) {}
  ProjektInfo* Projekt() const { return projekt_; }
  void NoFadeIn();
  void NoFadeOut();
  void VolumeTo0dB();
  void SetGlobal();
  void GetGlobal();
  void Ok();

 private:
  void Act(void (*change)(PlayListEntry*));
  ProjektInfo* projekt_;
};

// Edit > Crossfade on a VIP: the first selected object with a fade-in gives
// the curves and length (else the settings do), applied before the dialog
// shows; redrawn after it.
void RunCrossfadeDialog(ProjektInfo* projekt);
// The same dialog from "CrossFadeLength" and the edited curves; nothing
// applied before it shows, nothing redrawn after.
void RunCrossfadeParameterDialog(ProjektInfo* projekt);
namespace edit {
// Object > Object Editor, and a left click with the right button held in a
// VIP's window (the views reach it through view/services/mouse_work.h).
void RunObjectEditor(ProjektInfo* projekt);
}  // namespace edit

// Control ids shared by both dialogs.
constexpr int kFadeInField = 143, kFadeInScroll = 140, kFadeInExp = 141, kFadeInLinear = 142, kFadeInLog = 145;
constexpr int kFadeOutField = 149, kFadeOutScroll = 146, kFadeOutExp = 147, kFadeOutLinear = 148, kFadeOutLog = 151;
constexpr int kLengthSamples = 205, kLengthMs = 206, kLengthSmpte = 207, kLengthBars = 211;
