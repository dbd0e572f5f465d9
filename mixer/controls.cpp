/*
 * Holds the value logic of the mixer's faders and knobs: a mouse press or a program call works out
 * a new value, reports it to the owning window and asks for a redraw. A press stores the pointer
 * position in g_controls, and each later move adds the distance from that position and stores it
 * anew, so the press has to come before the moves. That state is shared by all controls, which
 * allows one fader drag and one knob drag at a time.
 */
#include "mixer/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mixer/console.h"
#include "model/state/state.h"

namespace {

struct ControlState {
  MixerControl* heldFader = nullptr;
  MixerControl* heldKnob = nullptr;
  int32_t faderX = 0, faderY = 0, knobX = 0, knobY = 0;
};
ControlState g_controls;
void ResetControlState() { g_controls = ControlState{}; }
const bool kRegistered = RegisterStateReset(&ResetControlState);

int16_t Clamp(const MixerControl& c, int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, 0, c.m_Max)); }

// A control whose console is not the open mixer window keeps its new value but tells nobody.
bool Reports(const MixerControl& c) { return TheMixerDlg && TheMixerDlg == c.m_Owner; }

void Report(MixerControl* c, int32_t previous, int rightClick) {
  if (Reports(*c)) TheMixerDlg->OnControl(c->m_Id, c->m_Value, previous, rightClick);
}

void Invalidate(const MixerControl& c) {
  if (c.m_Owner && c.m_Owner->surface) c.m_Owner->surface->ControlChanged(c.m_Id);
}

bool IsStripFader(int32_t id) { return id == 424 || (id >= 432 && id <= 438); }
bool IsHeldKnob(int32_t id) { return (id >= 1024 && id <= 1046) || (id >= 1053 && id <= 1061); }

// A value within one step of the default is not remembered, because the first press of a double
// click already moves the control by one. With default 100 and m_Saved 150, the press takes 100 to
// 101 and the double click then returns to 150.
void RememberAway(MixerControl* c) {
  if (std::abs(c->m_Value - c->m_Default) > 1) c->m_Saved = c->m_Value;
}

// Default, or back to the remembered value when standing within one step of it.
void Alternate(MixerControl* c) {
  const int32_t before = c->m_Value;
  c->m_Value = std::abs(c->m_Value - c->m_Default) > 1 ? c->m_Default : c->m_Saved;
  Report(c, before, 0);
  Invalidate(*c);
}

}  // namespace

MixerControl*& HeldStripFader = g_controls.heldFader;
MixerControl*& HeldMixerKnob = g_controls.heldKnob;

void InitControl(MixerControl* c, int32_t id, int16_t max, int16_t def, uint32_t colour, int32_t value,
                 MixerConsole* owner) {
  c->m_Id = id;
  c->m_Max = max;
  c->m_Default = def;
  c->m_Colour = colour;
  c->m_Value = c->m_Saved = static_cast<int16_t>(value);
  c->m_Owner = owner;
  c->fader = max == kFaderMax;
}

void StepBy(MixerControl* c, int32_t delta) {
  c->m_Value = Clamp(*c, c->m_Value + delta);
  // The -1 marks the move as not the user's. OnControl then leaves the linked partner alone, which
  // keeps two linked controls from moving each other without end.
  Report(c, -1, 0);
  Invalidate(*c);
}

void SetValue(MixerControl* c, int32_t value) {
  c->m_Value = Clamp(*c, value);
  Report(c, -1, 0);
  Invalidate(*c);
}

void ShowValue(MixerControl* c, int32_t value) {
  if (value == c->m_Value) return;
  // Stored without a clamp; FaderCapTop and KnobPointerOf clamp when the picture is placed.
  c->m_Value = static_cast<int16_t>(value);
  Invalidate(*c);
}

void FaderButtonDown(MixerControl* c, int32_t x, int32_t y) {
  g_controls.faderX = x;
  g_controls.faderY = y;
  RememberAway(c);
  if (IsStripFader(c->m_Id)) HeldStripFader = c;
  const int32_t before = c->m_Value;
  c->m_Value = Clamp(*c, 122 - y > c->m_Value ? c->m_Value + 1 : c->m_Value - 1);
  Report(c, before, 0);
  Invalidate(*c);
}

void FaderMouseMove(MixerControl* c, int32_t x, int32_t y) {
  const int32_t before = c->m_Value;
  const int32_t v = c->m_Value + (g_controls.faderY - y);
  // The position follows the pointer even where the value is clamped, so turning back after
  // running past an end moves the value at once.
  g_controls.faderX = x;
  g_controls.faderY = y;
  c->m_Value = Clamp(*c, v);
  Report(c, before, 0);
  Invalidate(*c);
}

void FaderButtonUp(MixerControl* c) {
  HeldStripFader = nullptr;
  if (TheMixerDlg) OnStripFaderReleased(c->m_Id);
}

void FaderDoubleClick(MixerControl* c, int32_t x, int32_t y) {
  if (y < 110 - c->m_Value || y > 140 - c->m_Value) {
    FaderButtonDown(c, x, y);
    return;
  }
  Alternate(c);
}

void KnobButtonDown(MixerControl* c, int32_t x, int32_t y) {
  g_controls.knobX = x;
  g_controls.knobY = y;
  RememberAway(c);
  if (IsHeldKnob(c->m_Id)) HeldMixerKnob = c;
  const int32_t before = c->m_Value;
  c->m_Value = Clamp(*c, x > c->clientWidth / 2 ? c->m_Value + 1 : c->m_Value - 1);
  Report(c, before, 0);
  Invalidate(*c);
}

void KnobMouseMove(MixerControl* c, int32_t x, int32_t y) {
  const int32_t before = c->m_Value;
  const int32_t v = c->m_Value + (g_controls.knobY - y) + (x - g_controls.knobX);
  g_controls.knobX = x;
  g_controls.knobY = y;
  c->m_Value = Clamp(*c, v);
  Report(c, before, 0);
  Invalidate(*c);
}

void KnobButtonUp(MixerControl* c) {
  HeldMixerKnob = nullptr;
  if (Reports(*c)) OnMixerKnobReleased(c->m_Id);
}

void KnobDoubleClick(MixerControl* c, int32_t x, int32_t y) {
  // The middle half alternates, x 8 to 24 at a width of 32; outside it the second click is one
  // more step.
  if (x < c->clientWidth / 4 || x > c->clientWidth * 3 / 4) {
    KnobButtonDown(c, x, y);
    return;
  }
  Alternate(c);
}

// With the current value as previous, the report counts as the user's but carries a difference of
// zero.
void KnobRightButtonDown(MixerControl* c) { Report(c, c->m_Value, 1); }

int32_t FaderCapTop(const MixerControl& c) { return 110 - std::clamp<int32_t>(c.m_Value, 0, c.m_Max); }

bool AtDefault(const MixerControl& c) { return c.m_Value == c.m_Default; }

int KnobFaceBitmap(uint32_t colour) {
  switch (colour) {
    case kColourAux: return 247;
    case kColourPan: return 242;
    case kColourDynamics: return 250;
    case kColourEcho: return 251;
    case kColourEq: return 249;
    default: return 0;
  }
}

KnobPointer KnobPointerOf(const MixerControl& c) {
  const double v = std::clamp<int32_t>(c.m_Value, 0, c.m_Max);
  // The pointer sweeps 300 degrees, starting 30 degrees past the bottom, on a radius of 9 around
  // (15, 15). Value 100 of 200 gives 180 degrees and the point (15, 6), straight up.
  const double a = (v / c.m_Max * 300 + 30) * 0.017453333;
  return {static_cast<int32_t>(std::trunc(15 - 9 * std::sin(a))), static_cast<int32_t>(std::trunc(15 + 9 * std::cos(a))),
          AtDefault(c) ? MixerRgb(128, 128, 128) : MixerRgb(255, 255, 255)};
}
