#pragma once
// Synchronisation tests: a ramp project at 44100 Hz made current, the play
// engine on the null audio device, the sync area installed and the null
// MIDI backend looping its outputs back into its inputs on the simulated
// clock, the main frame's queue window receiving what arrives.
#include <bit>
#include <cstdlib>

#include "engine/services/transport.h"
#include "engine/sync/install.h"
#include "engine/sync/state.h"
#include "engine/sync/sync.h"
#include "engine/sync/sync_dialog.h"
#include "platform/midi/midi.h"
#include "platform/midi/null_midi.h"
#include "platform/midi/timecode.h"
#include "tests/engine/play_fixture.h"

class SyncTest : public PlayTest {
 protected:
  static constexpr int32_t kRate = 44100;

  void SetUp() override {
    setenv("TESSAROVEN_MIDI", "null", 1);
    PlayTest::SetUp();
    ShutdownMidi();
    InstallSync();
    // 2000 ms of buffers: the clock input preloads 3000 ms, time code 4000.
    TheSettings.RamBuffer = 22050;
    TheSettings.BufferNumber = 4;
  }
  void TearDown() override {
    ShutdownMidi();
    PlayTest::TearDown();
  }

  // A stereo ramp of `seconds`, current.
  ProjektInfo* Current(int32_t seconds) {
    ProjektInfo* p = MakeRamp(2, seconds * kRate);
    CurrentProjekt = p;
    return p;
  }

  // The dialog as a user leaves it: the boxes given checked, OK.
  bool Confirm(ProjektInfo* p, std::initializer_list<int> boxes, const std::string& velocity = "100") {
    SyncDialogRules d(p);
    d.Paint();
    for (int b = 0; b < kSyncChecks; ++b)
      if (d.Checked(b)) d.OnCheck(b, false);
    for (int b : boxes) d.OnCheck(b, true);
    d.OnVelocityText(velocity);
    return d.OnOK();
  }

  std::string Status(int pane) const { return ui->LastStatus(pane); }
  bool EverShown(int pane, const std::string& text) const {
    for (const auto& s : ui->shown)
      if (s.kind == ScriptedUi::Shown::Status && s.pane == pane && s.text == text) return true;
    return false;
  }

  static int64_t Now() { return MsgClockNowNs(); }
};
