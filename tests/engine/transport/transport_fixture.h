#pragma once
// The transport's tests: a ramp project as the current project with a view
// of a chosen zoom, the play engine on the null device, and the transport
// window's rules standing in for the window (the engine shows its play
// state on them). The record dialog and the VIP multi-track recording are
// counted, not run.
#include <cmath>

#include "engine/services/recording.h"
#include "engine/services/transport.h"
#include "engine/transport/state.h"
#include "engine/transport/transport.h"
#include "model/project/viewsection.h"
#include "shell/services/recording.h"
#include "tests/engine/play_fixture.h"

class TransportTest : public PlayTest {
 protected:
  struct Shown final : EngineTransport {
    TransportRules* rules = nullptr;
    void ShowTransportPlayState(ProjektInfo* p) override {
      if (rules) rules->ShowPlayState(p);
    }
    void ShowTransportStopped() override {
      if (rules) rules->ShowStopped();
    }
  };
  struct Recording final : ShellRecording {
    int dialogs = 0;
    void RunRecordParameterDialog(ProjektInfo*) override { ++dialogs; }
    void WimData(const Message&) override {}
    void InitRecordUnits() override {}
    void StartMultiMonitor(ProjektInfo*, int32_t) override {}
  };
  struct MultiTrack final : EngineRecording {
    int starts = 0;
    void StartMultiTrackRecording(ProjektInfo*, int32_t, int) override { ++starts; }
    void StopMultiTrackRecording() override {}
  };

  void SetUp() override {
    PlayTest::SetUp();
    Service<EngineTransport>::Install(&shown);
    Service<ShellRecording>::Install(&recording);
    Service<EngineRecording>::Install(&multi);
    rules = std::make_unique<TransportRules>();
    shown.rules = rules.get();
    rules->Layout(250, 60);
  }
  void TearDown() override {
    shown.rules = nullptr;
    rules.reset();
    PlayTest::TearDown();
  }

  // A ramp project, current, its first track's active section showing
  // [start, end) over width pixels.
  ProjektInfo* Current(int32_t length, int32_t start, int32_t end, int32_t width) {
    ProjektInfo* p = MakeRamp(2, length);
    CurrentProjekt = p;
    for (int t = 0; t < 2; ++t) {
      ViewSection* vs = TrackSection(GetTrack(p, t), p->pi_ActiveDisplay);
      vs->vs_StartSample = start;
      vs->vs_EndSample = end;
      vs->vs_Width = width;
    }
    return p;
  }
  static ViewSection* Section(ProjektInfo* p) { return TrackSection(GetTrack(p, 0), p->pi_ActiveDisplay); }

  // Presses and releases button i in its middle.
  void Down(int i) {
    const HeaderButton& b = rules->Button(i);
    rules->LeftButtonDown(b.hb_X + b.hb_Width / 2, b.hb_Y + b.hb_Height / 2);
  }
  void Up() { rules->LeftButtonUp(); }
  int PressedButton() const {
    int pressed = -1;
    for (int i = 0; i < kTransportButtons; ++i)
      if (rules->IsPressed(i)) pressed = pressed == -1 ? i : -2;
    return pressed;
  }

  Shown shown;
  Recording recording;
  MultiTrack multi;
  std::unique_ptr<TransportRules> rules;
};
