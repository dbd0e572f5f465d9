#pragma once
// The mixer window's faders (0..110) and knobs (0..200) without drawing:
// value, maximum, default and remembered value, the mouse rules that move
// them, the reports they send to the window that owns them, and the places
// their pictures are drawn at. ui thread.
#include <cstdint>

struct MixerConsole;

constexpr int16_t kFaderMax = 110;
constexpr int16_t kKnobMax = 200;

// Colour classes, 0x00BBGGRR.
constexpr uint32_t MixerRgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t kColourAux = MixerRgb(128, 0, 0);
constexpr uint32_t kColourPan = MixerRgb(0, 0, 128);
constexpr uint32_t kColourDynamics = MixerRgb(128, 0, 128);
constexpr uint32_t kColourEcho = MixerRgb(0, 128, 128);
constexpr uint32_t kColourEq = MixerRgb(0, 0, 255);

struct MixerControl {
  int32_t m_Id = 0;
  int16_t m_Max = 0;
  int16_t m_Value = 0;
  int16_t m_Default = 0;
  int16_t m_Saved = 0;
  uint32_t m_Colour = 0;
  MixerConsole* m_Owner = nullptr;
  bool fader = false;
  int32_t clientWidth = 32;  // knobs: the halves and quarters a click is judged by
};

// The fader of a strip held with the left button, and the pan or EQ knob
// held; the automation writes their values instead of moving them.
extern MixerControl*& HeldStripFader;
extern MixerControl*& HeldMixerKnob;

void InitControl(MixerControl* c, int32_t id, int16_t max, int16_t def, uint32_t colour, int32_t value,
                 MixerConsole* owner);
// Moves with a report whose previous value is -1 (never linked on).
void StepBy(MixerControl* c, int32_t delta);
void SetValue(MixerControl* c, int32_t value);
// Shows a value the records hold already: no report.
void ShowValue(MixerControl* c, int32_t value);

// Mouse work in client pixels.
void FaderButtonDown(MixerControl* c, int32_t x, int32_t y);
void FaderMouseMove(MixerControl* c, int32_t x, int32_t y);
void FaderButtonUp(MixerControl* c);
void FaderDoubleClick(MixerControl* c, int32_t x, int32_t y);
void KnobButtonDown(MixerControl* c, int32_t x, int32_t y);
void KnobMouseMove(MixerControl* c, int32_t x, int32_t y);
void KnobButtonUp(MixerControl* c);
void KnobDoubleClick(MixerControl* c, int32_t x, int32_t y);
void KnobRightButtonDown(MixerControl* c);

// Drawing places: the cap's top (its left is 4), whether the default face
// shows, the knob's face picture (0: none) and its pointer.
int32_t FaderCapTop(const MixerControl& c);
bool AtDefault(const MixerControl& c);
constexpr int kFaderTrackBitmap = 227, kFaderCapBitmap = 228, kFaderCapDefaultBitmap = 229;
int KnobFaceBitmap(uint32_t colour);
struct KnobPointer {
  int32_t x, y;
  uint32_t colour;
};
KnobPointer KnobPointerOf(const MixerControl& c);
