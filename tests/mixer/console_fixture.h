/*
 * Lets tests drive the mixer console without a window and read back what it told one. ConsoleTest
 * installs a surface factory, Open selects the project and opens the console, and the console gets
 * its RecordingSurface from that factory. Calls from the console are recorded there, while tests
 * write shift, faderFrames and rect to play the user's side. Each opening makes a new surface, so
 * Surface() must be called again afterwards.
 */
#pragma once
// The mixer console opened headless over a surface that records what the
// window would be told: reports, repaints, meter fills, placement.
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "mixer/console.h"
#include "mixer/services/window.h"
#include "mixer/strips.h"
#include "tests/mixer/mixer_fixture.h"

struct FillCall {
  int32_t left, top, right, bottom;
  uint32_t colour;
};

class RecordingSurface final : public MixerSurface, public MeterFill {
 public:
  struct Report {
    int id, value, previous, right;
    bool operator==(const Report&) const = default;
  };
  std::vector<Report> reports;
  std::map<int, int> repaints;
  std::vector<FillCall> fills;
  bool shift = false, hasCanvas = true;
  std::map<int, MeterFrame> faderFrames;
  int32_t placedLeft = -1, placedTop = -1;
  int32_t rect[4] = {0, 0, 0, 0};
  void ControlChanged(int id) override { repaints[id]++; }
  void Reported(int id, int value, int previous, int right) override { reports.push_back({id, value, previous, right}); }
  bool ShiftHeld() override { return shift; }
  // A fader has a frame only if the test put one in faderFrames.
  bool FaderFrame(int id, MeterFrame* f) override {
    auto it = faderFrames.find(id);
    if (it == faderFrames.end()) return false;
    *f = it->second;
    return true;
  }
  // The surface is its own canvas; with hasCanvas off, null means there is nothing to draw on.
  MeterFill* BeginMeterFill() override { return hasCanvas ? this : nullptr; }
  void Fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) override { fills.push_back({l, t, r, b, c}); }
  bool NormalRect(int32_t* l, int32_t* t, int32_t* r, int32_t* b) override {
    *l = rect[0], *t = rect[1], *r = rect[2], *b = rect[3];
    return true;
  }
  // Keeps rect in step with the placement, as a window of 693 by 500 would report it.
  void Place(int32_t l, int32_t t) override {
    placedLeft = l, placedTop = t;
    rect[0] = l, rect[1] = t, rect[2] = l + 693, rect[3] = t + 500;
  }
};

// Makes the recording surfaces of the consoles opened (the last one kept).
struct RecordingSurfaces final : MixerSurfaces {
  RecordingSurface* last = nullptr;
  int made = 0;
  MixerSurface* MakeMixerSurface(MixerConsole*) override {
    made++;
    return last = new RecordingSurface;
  }
};

class ConsoleTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    Service<MixerSurfaces>::Install(&surfaces);
  }
  // The console open on the project (null: none).
  MixerConsole* Open(ProjektInfo* p) {
    MixerSetMixerProjekt(p);
    // The toggle would close an open console, so any previous one is closed first.
    if (TheMixerDlg) CloseMixerWindow();
    MixerToggleWindow();
    return TheMixerDlg;
  }
  RecordingSurface& Surface() { return *surfaces.last; }
  MixerControl* C(int id) { return TheMixerDlg->Control(id); }
  RecordingSurfaces surfaces;
};
