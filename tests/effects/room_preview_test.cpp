// The room simulation's Preview button: a blank choice refused, a new
// preview computed and played, replayed as it stands while the settings and
// the choice are unchanged, computed anew once they change.
#include <gtest/gtest.h>

#include <algorithm>

#include "edit/install.h"
#include "effects/convolution_dialogs.h"
#include "effects/install.h"
#include "engine/playcontrol.h"
#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "model/project/reserved_projekts.h"
#include "tests/edit/sample_values.h"
#include "tests/engine/play_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

using sample_values::Read;
using sample_values::Values;

class RoomPreviewTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    InstallEdit();
    InstallSampleEdit();
    InstallEffects();
    TheSettings.PreViewTime = 4;
  }
  void TearDown() override {
    StopPlay();
    RunUntilClosed();
    PlayTest::TearDown();
  }
  ProjektInfo* Make(const char* name, int32_t frames) {
    ProjektInfo* p = ProjektBuilder(name).Length(frames).Folder("/tmp/").Make();
    Values v(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) v[i] = (i * 37) % 20000 - 10000;
    sample_values::Fill(GetTrack(p, 0), v);
    return p;
  }
};

TEST_F(RoomPreviewTest, RoomPreviewReplaysWhileNothingChanged) {
  ProjektInfo* p = Make("TARGET.RAP", 3000);
  Make("IMP.RAP", 200);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = 2000;
  RoomSimDialogRecord r = OpenRoomSimRecord(p);
  // A blank choice: 208, no preview.
  r.selected = 0;
  ui->shown.clear();
  PreviewRoomSim(r);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].id, 208);
  EXPECT_EQ(GetPreviewProjekt(), nullptr);

  r.selected = static_cast<int>(std::find(r.entries.begin(), r.entries.end(), "IMP.RAP") - r.entries.begin());
  PreviewRoomSim(r);
  ProjektInfo* preview = GetPreviewProjekt();
  ASSERT_NE(preview, nullptr);
  const Values made = Read(GetTrack(preview, 0));
  // Marked by hand: an unchanged Preview plays it as it is, a changed one
  // computes it anew.
  Values marked = made;
  marked[0] = 12345;
  sample_values::Fill(GetTrack(preview, 0), marked);
  StopPlay();
  RunUntilClosed();
  PreviewRoomSim(r);
  EXPECT_EQ(IsPlaying, 1);
  ASSERT_NE(GetPreviewProjekt(), nullptr);
  EXPECT_EQ(Read(GetTrack(GetPreviewProjekt(), 0))[0], 12345);
  StopPlay();
  RunUntilClosed();
  r.settings.rsm_Db = -20;
  PreviewRoomSim(r);
  ASSERT_NE(GetPreviewProjekt(), nullptr);
  EXPECT_NE(Read(GetTrack(GetPreviewProjekt(), 0))[0], 12345);
  StopPlay();
}

// "Play Original" on a VIP plays the source of its first selected object;
// "Play" the impulse chosen; each press again stops.
TEST_F(RoomPreviewTest, PlayOriginalOfAVipPlaysItsFirstObjectsSource) {
  ProjektInfo* source = Make("TAKE.RAP", 3000);
  ProjektInfo* impulse = Make("IMP.RAP", 200);
  ProjektInfo* vip = CreateNewVIP(1, 2);
  ASSERT_NE(vip, nullptr);
  vip->pi_Rate = 44100;
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  o->ple_Projekt = source;
  o->ple_Sample = LockSample(GetTrack(source, 0));
  o->ple_StartSample = 100;
  o->ple_EndSample = 2000;
  o->ple_EndPosition = 1900;
  o->ple_Flags = PLE_SELECTED;
  InsertObjectSorted(o, GetTrack(vip, 0));
  RoomSimDialogRecord r = OpenRoomSimRecord(vip);
  PlayRoomOriginal(r);
  EXPECT_TRUE(EngineIsProjektPlaying(source));
  EXPECT_FALSE(EngineIsProjektPlaying(vip));
  PlayRoomOriginal(r);
  EXPECT_EQ(IsPlaying, 0);
  RunUntilClosed();
  r.selected = static_cast<int>(std::find(r.entries.begin(), r.entries.end(), "IMP.RAP") - r.entries.begin());
  PlayRoomImpulse(r);
  EXPECT_TRUE(EngineIsProjektPlaying(impulse));
}

// An impulse cut to its longest warns once while the dialog is open: not
// again on the next preview nor on the run of its OK; the next opening
// warns anew.
TEST_F(RoomPreviewTest, ACutImpulseWarnsOncePerOpening) {
  ProjektInfo* p = Make("TARGET.RAP", 3000);
  ProjektInfo* impulse = Make("LONG.RAP", kMaxRoomImpulse + 20);
  Select(p, 0, 200);
  const auto warnings = [&] {
    const std::vector<int> ids = ui->Ids();
    return std::count(ids.begin(), ids.end(), 314);
  };
  for (int opening = 1; opening <= 2; ++opening) {
    RoomSimDialogRecord r = OpenRoomSimRecord(p);
    r.selected = static_cast<int>(std::find(r.entries.begin(), r.entries.end(), "LONG.RAP") - r.entries.begin());
    PreviewRoomSim(r);
    StopPlay();
    RunUntilClosed();
    r.settings.rsm_Db = static_cast<int16_t>(-3 * opening);
    PreviewRoomSim(r);
    StopPlay();
    RunUntilClosed();
    ASSERT_EQ(RoomSimProcess(p, impulse, 0, 200), 1);
    EXPECT_EQ(warnings(), opening);
  }
}

}  // namespace
