/*
 * Drives single faders and knobs through mouse events and program calls and checks the value, the
 * report to the console surface, the repaint and the held state each one leaves. The mouse cases
 * are table rows whose events run in order on one control, so a later event starts from what the
 * earlier one left. Mouse reports carry the previous value, while program changes carry -1 in its
 * place. The held fader and knob are globals shared by the cases and are cleared before each. The
 * last test checks the drawing geometry on controls that belong to no console.
 */
#include "mixer/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/mixer/console_fixture.h"

namespace {

using ControlsTest = ConsoleTest;

// One mouse event on a control and what it must leave: the value and the
// report (previous -2: no report), and whether the control is held.
struct Event {
  char kind;  // d down, m move, u up, c double click, r right button
  int32_t x, y;
  // The marker -2 cannot be mistaken for a real report, since values start at 0 and a program
  // change reports -1.
  int value, previous;
  bool held;
};
// The start goes into the control's value and saved into the position a double click on the cap or
// knob middle returns to.
struct Case {
  const char* what;
  int id;
  int start, saved;
  std::vector<Event> events;
};

// A button release takes no position, so the coordinates in the 'u' rows have no effect. The right
// button goes to the knob function without asking for a fader.
void Apply(MixerControl* c, const Event& e) {
  const bool fader = c->fader;
  switch (e.kind) {
    case 'd': fader ? FaderButtonDown(c, e.x, e.y) : KnobButtonDown(c, e.x, e.y); break;
    case 'm': fader ? FaderMouseMove(c, e.x, e.y) : KnobMouseMove(c, e.x, e.y); break;
    case 'u': fader ? FaderButtonUp(c) : KnobButtonUp(c); break;
    case 'c': fader ? FaderDoubleClick(c, e.x, e.y) : KnobDoubleClick(c, e.x, e.y); break;
    case 'r': KnobRightButtonDown(c); break;
  }
}

TEST_F(ControlsTest, MouseEventsMoveTheControlsAndReportEachChange) {
  // A fader moves one step per pixel: from 101, dragging y from 10 to -10 would give 121 and stops
  // at 110. A knob adds both directions, so 5 right and 5 up turn 51 into 61. A move that stays at
  // the end still reports, with value and previous equal.
  const Case cases[] = {
      {"a click above the cap raises one step", 424, 60, 60, {{'d', 5, 10, 61, 60, true}, {'u', 5, 10, 61, -2, false}}},
      {"a click below the cap lowers one step", 424, 60, 60, {{'d', 5, 120, 59, 60, true}}},
      {"a drag of 20 pixels stops at the top", 424, 100, 100,
       {{'d', 5, 10, 101, 100, true}, {'m', 5, -10, 110, 101, true}, {'m', 5, -30, 110, 110, true}}},
      {"a double click on the cap alternates default and position", 424, 60, 60,
       {{'c', 5, 55, 90, 60, false}, {'c', 5, 25, 60, 90, false}}},
      {"within a step of the default it returns to the saved value", 424, 89, 50, {{'c', 5, 25, 50, 89, false}}},
      {"a double click above the cap is a click", 424, 60, 60, {{'c', 5, 0, 61, 60, true}}},
      {"a double click below the cap is a click", 424, 60, 60, {{'c', 5, 85, 59, 60, true}}},
      {"the master fader is never held", 439, 60, 60, {{'d', 5, 10, 61, 60, false}}},
      {"a knob click right of the middle turns up", 1024, 50, 50, {{'d', 17, 5, 51, 50, true}, {'u', 0, 0, 51, -2, false}}},
      {"a knob click on the middle turns down", 1024, 50, 50, {{'d', 16, 5, 49, 50, true}}},
      {"a diagonal drag turns twice as fast", 1032, 50, 50, {{'d', 17, 10, 51, 50, true}, {'m', 22, 5, 61, 51, true}}},
      {"an AUX knob is not held", 1008, 50, 50, {{'d', 17, 10, 51, 50, false}}},
      {"a knob's outer quarters take a double click as a click", 1024, 50, 50, {{'c', 7, 5, 49, 50, true}}},
      {"a knob's middle half alternates", 1008, 50, 50, {{'c', 16, 5, 0, 50, false}, {'c', 16, 5, 50, 0, false}}},
      {"a right click reports the value unchanged", 1008, 37, 37, {{'r', 0, 0, 37, 37, false}}},
      {"a turn past the top stays at the top", 1008, 199, 199, {{'d', 30, 0, 200, 199, false}, {'m', 60, -40, 200, 200, false}}},
  };
  Open(nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MixerControl* c = C(k.id);
    // Writing the fields directly sets the stage without a report or a repaint.
    c->m_Value = static_cast<int16_t>(k.start);
    c->m_Saved = static_cast<int16_t>(k.saved);
    // Several cases end with the button still down, and their hold must not leak into the next
    // case.
    HeldStripFader = HeldMixerKnob = nullptr;
    for (const Event& e : k.events) {
      Surface().reports.clear();
      Apply(c, e);
      EXPECT_EQ(c->m_Value, e.value);
      if (e.previous == -2) {
        EXPECT_TRUE(Surface().reports.empty());
      } else {
        ASSERT_FALSE(Surface().reports.empty());
        EXPECT_EQ(Surface().reports.front(),
                  (RecordingSurface::Report{k.id, e.value, e.previous, e.kind == 'r' ? 1 : 0}));
      }
      EXPECT_EQ(HeldStripFader == c || HeldMixerKnob == c, e.held);
    }
  }
}

TEST_F(ControlsTest, ProgramMovesReportWithoutAPreviousValueAndShowingReportsNothing) {
  Open(nullptr);
  MixerControl* c = C(1008);
  Surface().reports.clear();
  // Both ends are clamped: 500 steps stop at 200, and -4 becomes 0.
  StepBy(c, 500);
  SetValue(c, -4);
  EXPECT_EQ(Surface().reports, (std::vector<RecordingSurface::Report>{{1008, 200, -1, 0}, {1008, 0, -1, 0}}));
  Surface().repaints.clear();
  ShowValue(c, 0);
  // Showing the value the control already has does not repaint it.
  EXPECT_EQ(Surface().repaints[1008], 0);
  ShowValue(c, 70);
  EXPECT_EQ(c->m_Value, 70);
  EXPECT_EQ(Surface().repaints[1008], 1);
  EXPECT_EQ(Surface().reports.size(), 2u);
  // A control of a console that is not the open one reports nothing.
  MixerConsole other;
  MixerControl lone;
  InitControl(&lone, 1008, kKnobMax, 0, kColourAux, 5, &other);
  StepBy(&lone, 1);
  // The value still moves from 5 to 6; only the report is withheld.
  EXPECT_EQ(lone.m_Value, 6);
  EXPECT_EQ(Surface().reports.size(), 2u);
}

TEST_F(ControlsTest, CapAndPointerPlaces) {
  MixerControl f;
  InitControl(&f, 424, kFaderMax, 90, kColourEq, 0, nullptr);
  for (int v : {0, 37, 90, 110}) {
    f.m_Value = static_cast<int16_t>(v);
    // One pixel per step with the top at 110: value 90 puts the cap 20 pixels down.
    EXPECT_EQ(FaderCapTop(f), 110 - v);
  }
  MixerControl k;
  InitControl(&k, 1024, kKnobMax, 100, kColourPan, 0, nullptr);
  // The pointer runs from lower left over the top to lower right. At 100, here both the middle and
  // the default, it is grey instead of white.
  const struct {
    int value, x, y;
  } ends[] = {{0, 10, 22}, {100, 15, 6}, {200, 19, 22}};
  for (const auto& e : ends) {
    k.m_Value = static_cast<int16_t>(e.value);
    const KnobPointer p = KnobPointerOf(k);
    EXPECT_EQ(p.x, e.x) << e.value;
    EXPECT_EQ(p.y, e.y) << e.value;
    EXPECT_EQ(p.colour, e.value == 100 ? MixerRgb(128, 128, 128) : MixerRgb(255, 255, 255));
  }
  EXPECT_EQ(KnobFaceBitmap(kColourAux), 247);
  EXPECT_EQ(KnobFaceBitmap(kColourPan), 242);
  EXPECT_EQ(KnobFaceBitmap(kColourDynamics), 250);
  EXPECT_EQ(KnobFaceBitmap(kColourEcho), 251);
  EXPECT_EQ(KnobFaceBitmap(kColourEq), 249);
  // A colour that is none of the five groups has no bitmap and gives 0.
  EXPECT_EQ(KnobFaceBitmap(MixerRgb(1, 2, 3)), 0);
}

}  // namespace
