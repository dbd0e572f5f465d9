// Automation while playing: touch writing, the strips following the curves,
// the values sent to and received from the control peers.
#include "mixer/automation_play.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/services/mixer.h"
#include "mixer/automation.h"
#include "mixer/fader_law.h"
#include "mixer/services/control.h"
#include "tests/mixer/console_fixture.h"

namespace {

constexpr int32_t B = 1000;  // samples per buffer

struct Sent {
  std::vector<std::string> log;
};

struct FakeControl final : MixerControlMessages {
  Sent* sent = nullptr;
  void CmSendTime(int32_t ms) override { sent->log.push_back("time " + std::to_string(ms)); }
  void CmSendParameter(int32_t channel, int32_t id, int32_t value) override {
    sent->log.push_back(std::to_string(channel) + ":" + std::to_string(id) + "=" + std::to_string(value));
  }
  void CmSendSync(uint32_t sub, int32_t value) override {
    sent->log.push_back("sync " + std::to_string(sub) + " " + std::to_string(value));
  }
};

class AutomationPlayTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    control.sent = &sent;
    Service<MixerControlMessages>::Install(&control);
    vip = Vip();
    vip->pi_Size = 100000;
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags |= TRK_SHOWVOLUME | TRK_SHOWPAN;
    t0 = GetTrack(vip, 0);
    unit = &PlayUnits[0];
    unit->pu_Projekt = vip;
    unit->pu_Master = 1;
    unit->pu_SamplesPerBuffer = B;
    unit->pu_WindowStart = 0;
    unit->pu_WindowEnd = vip->pi_Size;
    PlaySpeed = 1.0;
  }
  FakeControl control;
  Sent sent;
  ProjektInfo* vip = nullptr;
  SampleInfo* t0 = nullptr;
  PlayUnit* unit = nullptr;
};

TEST_F(AutomationPlayTest, AHeldValueLeavesItsFirstAndLastPointsAndAWrapRestartsAtTheWindowStart) {
  const int32_t changes = vip->pi_Changes;
  int32_t p0 = 10000;
  EXPECT_TRUE(WriteAutomationPoint(unit, vip, t0, 500, p0 - B, p0, 0, false));
  for (int i = 1; i <= 6; i++, p0 += B) WriteAutomationPoint(unit, vip, t0, 500, p0, p0 + B, 0, false);
  EXPECT_EQ(CurvePoints(t0, 0), (Points{"10000=500", "16000=500"}));
  // A move replaces what lay in the buffer's stretch.
  MixerInsertAutomationPoint(t0, 16500, 9, 0, 0, 1);
  WriteAutomationPoint(unit, vip, t0, 700, p0, p0 + B, 0, false);
  EXPECT_EQ(CurvePoints(t0, 0), (Points{"10000=500", "16000=500", "17000=700"}));
  // One run raises the VIP's change counter once.
  EXPECT_EQ(vip->pi_Changes, changes + 1);

  // Loop wrap: the window start to the new position is replaced by two
  // points carrying the held value.
  unit->pu_WindowStart = 5000;
  unit->pu_WindowEnd = 18000;
  MixerInsertAutomationPoint(t0, 5200, 1, 0, 0, 1);
  EXPECT_TRUE(WriteAutomationPoint(unit, vip, t0, 300, 18000, 5500, 0, true));
  EXPECT_EQ(CurvePoints(t0, 0), (Points{"5000=300", "5500=300", "10000=500", "16000=500", "17000=700"}));

  // A jump that is no wrap, a wrap at half speed and one that lands outside
  // the window write nothing.
  EXPECT_FALSE(WriteAutomationPoint(unit, vip, t0, 1, 30000, 60000, 0, false));
  EXPECT_FALSE(WriteAutomationPoint(unit, vip, t0, 1, 18000, 20000, 0, true));
  PlaySpeed = 0.5;
  EXPECT_FALSE(WriteAutomationPoint(unit, vip, t0, 1, 18000, 5500, 0, true));
  // A curve that is not active receives nothing.
  PlaySpeed = 1.0;
  EXPECT_FALSE(WriteAutomationPoint(unit, vip, t0, 1, 20000, 21000, 3, false));
  EXPECT_TRUE(CurvePoints(t0, 3).empty());
  // A new run raises it again.
  MixerResetAutomationSendState(vip);
  WriteAutomationPoint(unit, vip, t0, 800, 40000, 41000, 0, false);
  EXPECT_EQ(vip->pi_Changes, changes + 2);
}

// Buffers come back unevenly on a busy machine: early, late, several at
// once. Each step forwards is the stretch just played; a step back that is no
// restart of the loop (a late buffer's end) writes and deletes nothing.
TEST_F(AutomationPlayTest, UnevenStepsKeepTheCurveBeforeTheHeldStretchAndOnlyAWrapRestartsIt) {
  unit->pu_WindowStart = 0;
  unit->pu_WindowEnd = 90000;
  for (int32_t at : {2000, 5000, 8000}) MixerInsertAutomationPoint(t0, at, at, 0, 0, 1);
  const int32_t steps[] = {B, B * 5 / 2, B / 4, B, 3 * B, B * 3 / 10, B};
  int32_t p0 = 10000;
  for (int32_t step : steps) {
    SCOPED_TRACE(step);
    EXPECT_TRUE(WriteAutomationPoint(unit, vip, t0, 400, p0, p0 + step, 0, false));
    p0 += step;
  }
  const Points written = {"2000=2000", "5000=5000", "8000=8000", "11000=400", "19050=400"};
  EXPECT_EQ(CurvePoints(t0, 0), written);
  for (int32_t back : {1, B - 70, 3 * B, p0 - 1}) {
    SCOPED_TRACE(back);
    EXPECT_FALSE(WriteAutomationPoint(unit, vip, t0, 600, p0, p0 - back, 0, false));
  }
  EXPECT_EQ(CurvePoints(t0, 0), written);
  // The loop's end passed: only then does the window start take the value.
  unit->pu_WindowEnd = p0;
  EXPECT_TRUE(WriteAutomationPoint(unit, vip, t0, 600, p0, 3000, 0, true));
  EXPECT_EQ(CurvePoints(t0, 0), (Points{"0=600", "3000=600", "5000=5000", "8000=8000", "11000=400",
                                        "19050=400"}));
}

// The render writes a held pan knob stretch by stretch; a late buffer that
// shows the strips an earlier position changes nothing of the curve and does
// not move the held knob.
TEST_F(AutomationPlayTest, AHeldPanKnobWritesThePanCurveStretchByStretchAndALateBufferLeavesIt) {
  Open(vip);
  MixerControl* knob0 = C(kStripIds[0].pan);
  t0->si_Mix.mt_Flags |= MT_AUTOREAD;
  const std::string before = "1000=" + std::to_string(PanPercentToValue(50));
  MixerInsertAutomationPoint(t0, 1000, PanPercentToValue(50), 0, 1, 1);
  // Not held: the knob follows the curve, and the render writes nothing.
  FollowAutomation(unit, 4000);
  EXPECT_EQ(knob0->m_Value, PanValueToPercent(EvalPanCurve(vip, t0, 4000)));
  WriteHeldAutomation(unit, 8000, 8000 + B, false);
  EXPECT_EQ(CurvePoints(t0, 1), (Points{before}));
  const int32_t played = EvalPanCurve(vip, t0, 8000);
  HeldMixerKnob = knob0;
  knob0->m_Value = 150;
  for (int32_t at = 8000; at < 11000; at += B) WriteHeldAutomation(unit, at, at + B, false);
  FollowAutomation(unit, 5000);
  FollowAutomation(unit, 4500);  // the late one
  EXPECT_EQ(knob0->m_Value, 150);
  HeldMixerKnob = nullptr;
  const std::string held = std::to_string(PanPercentToValue(150));
  // The curve up to the hold's start stays as it played: a point at 8000
  // carries its value there.
  EXPECT_EQ(CurvePoints(t0, 1), (Points{before, "8000=" + std::to_string(played), "9000=" + held, "11000=" + held}));
  EXPECT_TRUE(CurvePoints(t0, 0).empty());
}

TEST_F(AutomationPlayTest, StripsFollowTheCurvesAtThePositionAndAHeldFaderWritesBothCurvesOfAGang) {
  Open(vip);
  MixerControl* fader0 = C(kStripIds[0].fader);
  MixerControl* fader1 = C(kStripIds[1].fader);
  MixerControl* fader2 = C(kStripIds[2].fader);
  GetTrack(vip, 0)->si_Mix.mt_Flags |= MT_AUTOREAD;
  GetTrack(vip, 1)->si_Mix.mt_Flags |= MT_AUTOREAD;
  // Track 2 shows its curve but does not read automation.
  MixerInsertAutomationPoint(GetTrack(vip, 2), 20000, FaderToVolume(40), 0, 0, 1);
  MixerInsertAutomationPoint(t0, 20000, FaderToVolume(50), 0, 0, 1);
  const int16_t before2 = fader2->m_Value;
  FollowAutomation(unit, 20000);
  EXPECT_EQ(fader0->m_Value, VolumeToFader(EvalVolumeCurve(vip, t0, 20000)));
  EXPECT_NE(fader0->m_Value, 90);
  EXPECT_EQ(fader2->m_Value, before2);
  EXPECT_EQ(LastWritePos, 20000);

  // Ganged: the held fader and its partner write their curves; the partner
  // does not follow meanwhile.
  t0->si_Mix.mt_Flags |= MT_LINK;
  HeldStripFader = fader0;
  fader0->m_Value = 80;
  fader1->m_Value = 70;
  WriteHeldAutomation(unit, 20000, 20000 + B, false);
  FollowAutomation(unit, 20000 + B);
  EXPECT_EQ(CurvePoints(t0, 0), (Points{"20000=" + std::to_string(FaderToVolume(50)),
                                        "21000=" + std::to_string(FaderToVolume(80))}));
  EXPECT_EQ(CurvePoints(GetTrack(vip, 1), 0), (Points{"20000=" + std::to_string(GetTrack(vip, 1)->si_Volume),
                                                      "21000=" + std::to_string(FaderToVolume(70))}));
  EXPECT_EQ(fader0->m_Value, 80);
  EXPECT_EQ(fader1->m_Value, 70);
  // Not reading: neither follows nor writes, even held.
  HeldStripFader = fader2;
  WriteHeldAutomation(unit, 20000 + B, 20000 + 2 * B, false);
  FollowAutomation(unit, 20000 + 2 * B);
  EXPECT_EQ(CurvePoints(GetTrack(vip, 2), 0).size(), 1u);
  HeldStripFader = nullptr;
  // The mixer showing another project follows nothing.
  unit->pu_Projekt = Vip();
  FollowAutomation(unit, 50000);
  EXPECT_EQ(LastWritePos, 20000 + 2 * B);
}

TEST_F(AutomationPlayTest, ChangedControllerValuesGoToThePeersAfterTheClockStereoOnBothChannels) {
  SampleInfo* t1 = GetTrack(vip, 1);
  t0->si_Automation[2].as_Flags = AS_ACTIVE;
  t0->si_Automation[2].as_ParamId = 3000;
  t1->si_Automation[7].as_Flags = AS_ACTIVE;
  t1->si_Automation[7].as_ParamId = 16002;
  t1->si_Channels = 2;
  MixerInsertAutomationPoint(t0, 50000, 5000, 0, 2, 1);

  // Send off: nothing goes and nothing counts as sent.
  AutomationLinkFlags = 0;
  MixerResetAutomationSendState(vip);
  MixerSendAutomationValues(vip, 0, 0);
  EXPECT_TRUE(sent.log.empty());
  EXPECT_EQ(t0->si_Automation[2].as_LastSent, -10000);

  // The first buffer after the preload: every curve off its anchor (curve
  // 7's anchor is 0; give it a point so it is off too).
  AutomationLinkFlags = AUTOLINK_SEND;
  MixerInsertAutomationPoint(t1, 0, 100, 0, 7, 1);
  MixerResetAutomationSendState(vip);
  MixerSendAutomationValues(vip, 25000, 567);
  const int32_t c0 = EvalCurve(vip, t0, 25000, 2);
  const int32_t c1 = EvalCurve(vip, t1, 25000, 7);
  EXPECT_EQ(sent.log, (std::vector<std::string>{"time 567", "0:3000=" + std::to_string(c0 + 32768),
                                                "2:16002=" + std::to_string(c1 + 32768),
                                                "3:16002=" + std::to_string(c1 + 32768)}));
  // Unchanged: nothing, not even the clock.
  sent.log.clear();
  MixerSendAutomationValues(vip, 25000, 600);
  EXPECT_TRUE(sent.log.empty());
  // Inactive curves are never sent.
  t0->si_Automation[2].as_Flags = AS_SHOWN;
  MixerSendAutomationValues(vip, 40000, 700);
  ASSERT_EQ(sent.log.size(), 3u);  // the clock and track 1's two channels
  EXPECT_EQ(sent.log[1].substr(0, 2), "2:");
  EXPECT_EQ(sent.log[2].substr(0, 2), "3:");
}

TEST_F(AutomationPlayTest, ReceivedValuesAreWrittenOnlyForAKnownTrackIdAndPosition) {
  CurrentProjekt = vip;
  unit->pu_State = PU_STATE_PLAYING;
  ASSERT_EQ(GetMasterPlayUnit(vip), unit);
  SampleInfo* t3 = GetTrack(vip, 3);
  t3->si_Automation[4].as_Flags = AS_ACTIVE;
  t3->si_Automation[4].as_ParamId = 15001;
  t3->si_Automation[5].as_Flags = AS_ACTIVE;
  t3->si_Automation[5].as_ParamId = 15001;  // a second curve of the id: only the first takes it
  const struct {
    const char* what;
    uint32_t link;
    int32_t track, id, value, time, previous;
    bool written;
  } rows[] = {
      {"receive off", AUTOLINK_SEND, 3, 15001, 7, 2000, 1000, false},
      {"unknown id", AUTOLINK_RECEIVE, 3, 15002, 7, 2000, 1000, false},
      {"no such track", AUTOLINK_RECEIVE, 8, 15001, 7, 2000, 1000, false},
      {"negative track", AUTOLINK_RECEIVE, -1, 15001, 7, 2000, 1000, false},
      {"position past the end", AUTOLINK_RECEIVE, 3, 15001, 7, 100001, 99500, false},
      {"negative position", AUTOLINK_RECEIVE, 3, 15001, 7, 500, -500, false},
      {"written", AUTOLINK_RECEIVE, 3, 15001, 7, 2000, 1000, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    AutomationLinkFlags = row.link;
    MixerReceiveAutomationValue(row.track, row.id, row.value, row.time, row.previous);
    EXPECT_EQ(CurvePoints(t3, 4).size(), row.written ? 1u : 0u);
  }
  EXPECT_EQ(CurvePoints(t3, 4), (Points{"2000=7"}));
  EXPECT_TRUE(CurvePoints(t3, 5).empty());
  // Values are held to the curve's range.
  MixerReceiveAutomationValue(3, 15001, 99999, 3000, 2000);
  EXPECT_EQ(CurvePoints(t3, 4).back(), "3000=32767");
  // Through the engine's call, as the control area makes it.
  ReceiveAutomationValue(3, 15001, -99999, 4000, 3000);
  EXPECT_EQ(CurvePoints(t3, 4).back(), "4000=-32768");
}

TEST_F(AutomationPlayTest, TheLinkSwitchesStartWithSendAndTellThePeers) {
  EXPECT_EQ(AutomationLinkFlags, AUTOLINK_SEND);
  // A peer mirroring them sends nothing back.
  SetAutomationReceiveSwitch(true);
  EXPECT_EQ(AutomationLinkFlags, AUTOLINK_SEND | AUTOLINK_RECEIVE);
  SetAutomationSendSwitch(false);
  EXPECT_EQ(AutomationLinkFlags, AUTOLINK_RECEIVE);
  EXPECT_TRUE(sent.log.empty());
}

}  // namespace
