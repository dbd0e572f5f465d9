// The room simulation's and the convolution's dialog rules without a window:
// setup files, presets and matching, the impulse lists, and the runners
// through the dispatcher with a scripted dialog.
#include "effects/convolution_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "effects/convolution_setup.h"
#include "effects/services/dialogs.h"
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/project/reserved_projekts.h"
#include "tests/effects/effect_fixture.h"

namespace {

using namespace effect_test;

// Each override stores the record as the runner handed it over and only then lets the script
// change it. With no script set the answer is false, the same as a cancelled dialog, so a test can
// look at what a dialog would have shown without applying anything.
struct ScriptedRoomDialogs final : EffectRoomDialogs {
  std::function<bool(RoomSimDialogRecord&)> room;
  std::function<bool(ConvolutionDialogRecord&)> convolution;
  RoomSimDialogRecord seenRoom;
  ConvolutionDialogRecord seenConvolution;
  bool RunRoomSim(RoomSimDialogRecord& r) override {
    seenRoom = r;
    return room && room(r);
  }
  bool RunConvolution(ConvolutionDialogRecord& r) override {
    seenConvolution = r;
    return convolution && convolution(r);
  }
};

class ConvolutionDialogTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    // The installed pointer refers to a member of this fixture, so it holds only while the test
    // object lives; each test installs its own.
    Service<EffectRoomDialogs>::Install(&dialogs);
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    const std::string path = TempDir() + name;
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a loader opens the path.
    std::ofstream(path) << text;
    return path;
  }
  ScriptedRoomDialogs dialogs;
};

TEST_F(ConvolutionDialogTest, SetupFilesRoundTripAndHoldTheirValues) {
  // The percentages all differ from each other and from the default of 50 for rsm_Orig, so a value
  // saved under the wrong key or not read back would show.
  RoomSimSettings r;
  r.rsm_Db = -12;
  r.rsm_Orig = 33;
  r.rsm_Late = 44;
  r.rsm_HighDamp = 55;
  r.rsm_LowDamp = 66;
  r.rsm_Length = 77;
  r.rsm_Early = 88;
  r.rsm_DrawMode = 2;
  r.rsm_Quality = 2;
  const std::string rms = TempDir() + "ROOM.RMS";
  ASSERT_EQ(effects::SaveRoomSimSetup(rms, r), 1);
  const RoomSimSettings back = effects::LoadRoomSimSetup(rms);
  EXPECT_EQ(back.rsm_Db, -12);
  EXPECT_EQ(back.rsm_Orig, 33);
  EXPECT_EQ(back.rsm_Late, 44);
  EXPECT_EQ(back.rsm_HighDamp, 55);
  EXPECT_EQ(back.rsm_LowDamp, 66);
  EXPECT_EQ(back.rsm_Length, 77);
  EXPECT_EQ(back.rsm_Early, 88);
  EXPECT_EQ(back.rsm_DrawMode, 2);
  EXPECT_EQ(back.rsm_Quality, 2);

  ConvolutionSettings c;
  c.cv_Db = 7;
  c.cv_Orig = 91;
  const std::string cvl = TempDir() + "CONV.CVL";
  ASSERT_EQ(effects::SaveConvolutionSetup(cvl, c), 1);
  EXPECT_EQ(effects::LoadConvolutionSetup(cvl).cv_Db, 7);
  EXPECT_EQ(effects::LoadConvolutionSetup(cvl).cv_Orig, 91);

  // No "Reverb" section: the defaults (Db -5), the preset matched.
  const RoomSimSettings none = effects::LoadRoomSimSetup(WriteText("NONE.RMS", "[Other]\ndb=3\n"));
  EXPECT_EQ(none.rsm_Db, -5);
  EXPECT_EQ(none.rsm_Orig, 50);
  EXPECT_EQ(none.rsm_Length, 100);
  // Huge, negative and non-numeric values are held to the dialog's ranges.
  const RoomSimSettings odd = effects::LoadRoomSimSetup(WriteText(
      "ODD.RMS", "[Reverb]\ndb=500\nhighfreqdamp=99999999999\norig=-5\nlenght=2\nfrefl=abc\ndBlinvslog=7\nQuality=-1\n"));
  // Values past an end go to that end: 500 becomes 20 and -5 becomes 0.
  EXPECT_EQ(odd.rsm_Db, 20);
  EXPECT_EQ(odd.rsm_Orig, 0);
  // 99999999999 does not fit in 32 bits, so the test asks only that the result lies in 0 to 100,
  // not which value it is. The non-numeric frefl below is treated the same way.
  EXPECT_GE(odd.rsm_HighDamp, 0);
  EXPECT_LE(odd.rsm_HighDamp, 100);
  // The length has a lower end of 5, not 0, so 2 is raised to 5.
  EXPECT_EQ(odd.rsm_Length, 5);
  EXPECT_GE(odd.rsm_Early, 0);
  EXPECT_LE(odd.rsm_Early, 100);
  EXPECT_EQ(odd.rsm_DrawMode, 2);
  // Quality counts from 1, so -1 is held to 1, whereas the draw mode above is cut from 7 to 2.
  EXPECT_EQ(odd.rsm_Quality, 1);
  const ConvolutionSettings conv = effects::LoadConvolutionSetup(WriteText("ODD.CVL", "[Convolution]\ndb=-300\n"));
  EXPECT_EQ(conv.cv_Db, -40);
  // A section that lacks a key still gives that key's default, here 50, next to the held -40.
  EXPECT_EQ(conv.cv_Orig, 50);
}

TEST_F(ConvolutionDialogTest, PresetsAndMatching) {
  RoomSimSettings r;
  // 316 is a button id and 2 the preset's number. Matching works back from the values to the
  // number, and RoomSimPresetButton from the number to the id.
  ASSERT_TRUE(effects::ApplyRoomSimPreset(316, r));
  EXPECT_EQ(r.rsm_Db, -5);
  EXPECT_EQ(r.rsm_Length, 40);
  EXPECT_EQ(r.rsm_Preset, 2);
  EXPECT_EQ(effects::MatchRoomSimPreset(r), 2);
  EXPECT_EQ(effects::RoomSimPresetButton(2), 316);
  // 327 sets every value, yet is never matched; 326 sets nothing.
  ASSERT_TRUE(effects::ApplyRoomSimPreset(327, r));
  EXPECT_EQ(r.rsm_HighDamp, 0);
  EXPECT_EQ(r.rsm_LowDamp, 0);
  EXPECT_EQ(r.rsm_Preset, 0);
  EXPECT_FALSE(effects::ApplyRoomSimPreset(326, r));
  // r still carries the values of 327, since 326 returned false; with rsm_Orig moved to 51 as
  // well, no preset fits and the match is 0.
  r.rsm_Orig = 51;
  EXPECT_EQ(effects::MatchRoomSimPreset(r), 0);

  ConvolutionSettings c;
  ASSERT_TRUE(effects::ApplyConvolutionPreset(317, c));
  EXPECT_EQ(c.cv_Preset, 3);
  EXPECT_EQ(c.cv_Orig, 55);
  // A convolution preset also fills the hall values, not just the level and the dry share.
  EXPECT_EQ(c.hall[4], 30);
  ASSERT_TRUE(effects::ApplyConvolutionPreset(327, c));
  EXPECT_EQ(c.cv_Preset, 0);
  EXPECT_EQ(effects::MatchConvolutionPreset(c), 0);
}

TEST_F(ConvolutionDialogTest, ListsNeverOfferTheProjectOrThePreview) {
  ProjektInfo* p = Make("TARGET.RAP", 1, 100);
  Make("rev_3.rap", 1, 100);
  Make("OTHER.RAP", 1, 100);
  Make("Preview", 1, 100);
  // The wanted rev_1.rap is not open, so a blank entry leads the list. OTHER.RAP comes before
  // rev_3.rap although it was made later, so the order is not that of creation.
  const std::vector<std::string> room = effects::ImpulseEntries(p, "rev_1.rap", true);
  EXPECT_EQ(room, (std::vector<std::string>{" ", "OTHER.RAP", "rev_3.rap"}));
  const std::vector<std::string> conv = effects::ImpulseEntries(p, "OTHER.RAP", false);
  // Here the wanted impulse is open: it takes the first place and no blank is added.
  EXPECT_EQ(conv, (std::vector<std::string>{"OTHER.RAP", "rev_3.rap"}));
  // Asking for the project itself counts as not found, so the blank leads again.
  EXPECT_EQ(effects::ImpulseEntries(p, "TARGET.RAP", false)[0], " ");
  // The data folder's impulse files are opened; the missing ones are
  // skipped without a word.
  const std::string rap = TempDir() + "RAP/";
  std::filesystem::create_directories(rap);
  ProjektInfo* shipped = Make("rev_7.rap", 1, 50);
  shipped->pi_Directory = rap;
  ASSERT_EQ(SaveProjekt(shipped), 1);
  // The saved project is closed so that only OpenRoomImpulses can bring it back; the next check
  // proves that it is gone first.
  CloseProjektWindow(shipped);
  ASSERT_EQ(FindProjekt("rev_7.rap", 1), nullptr);
  ui->shown.clear();
  // The call gets the parent folder, and the file lies in RAP/ below it.
  effects::OpenRoomImpulses(TempDir());
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_NE(FindProjekt("rev_7.rap", 1), nullptr);
}

TEST_F(ConvolutionDialogTest, RunnersApplyThroughTheDispatcher) {
  ProjektInfo* p = Make("TARGET.RAP", 1, 3000);
  ProjektInfo* imp = Make("IMP.RAP", 1, 200);
  Select(p, 100, 2000);
  TheSettings.UndoFunctionFlags = 0;
  const Values before = Read(GetTrack(p, 0));

  dialogs.convolution = [](ConvolutionDialogRecord& r) {
    // The index is looked up by name, because an entry's place depends on which impulse was wanted
    // last.
    r.selected = static_cast<int>(std::find(r.entries.begin(), r.entries.end(), "IMP.RAP") - r.entries.begin());
    r.settings.cv_Orig = 100;
    r.settings.cv_Db = -40;
    return true;
  };
  EXPECT_EQ(ApplyEffect(p, FX_CONVOLUTION), 1);
  EXPECT_EQ(ConvolutionImpulseName(), "IMP.RAP");
  const Values after = Read(GetTrack(p, 0));
  EXPECT_NE(after, before);
  // The selection starts at frame 100, so the hundred samples before it must stay as they were.
  EXPECT_EQ(Values(after.begin(), after.begin() + 100), Values(before.begin(), before.begin() + 100));
  EXPECT_EQ(TheConvolutionSettings().cv_Orig, 100);
  // The next opening lists the chosen impulse first.
  dialogs.convolution = nullptr;
  // Without a script the dialog answers false and the effect returns 0, but the record was already
  // stored, so its list can be checked.
  EXPECT_EQ(ApplyEffect(p, FX_CONVOLUTION), 0);
  EXPECT_EQ(dialogs.seenConvolution.entries.at(0), "IMP.RAP");

  // The room: a blank choice is refused with 208, nothing changed.
  sample_values::Fill(GetTrack(p, 0), before);
  dialogs.room = [](RoomSimDialogRecord& r) {
    // Entry 0 is the blank one here, since no room impulse has been chosen yet.
    r.selected = 0;
    return true;
  };
  ui->shown.clear();
  EXPECT_EQ(ApplyEffect(p, FX_ROOMSIM), 0);
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().id, 208);
  EXPECT_EQ(Read(GetTrack(p, 0)), before);
  // With an impulse and Create Copy: the copy grows the project.
  dialogs.room = [](RoomSimDialogRecord& r) {
    r.selected = static_cast<int>(std::find(r.entries.begin(), r.entries.end(), "IMP.RAP") - r.entries.begin());
    r.createCopy = true;
    r.settings.rsm_Quality = 2;
    r.settings.rsm_Length = 60;
    return true;
  };
  // The size before the copy is 3000; the selection from 100 to 2000 adds 1900 frames, giving
  // 4900, so no reverb tail is added to the length.
  const int32_t size = p->pi_Size;
  EXPECT_EQ(ApplyEffect(p, FX_ROOMSIM), 1);
  EXPECT_TRUE(GetCreateCopyBit(FX_ROOMSIM));
  EXPECT_EQ(p->pi_Size, size + 1900);
  const Values grown = Read(GetTrack(p, 0));
  // The original 3000 samples stay untouched and the copy lies after them.
  EXPECT_EQ(Values(grown.begin(), grown.begin() + 3000), before);
  // The appended part must differ from the selected source, which shows that the copy was
  // processed and not merely duplicated.
  EXPECT_NE(Values(grown.begin() + 3000, grown.end()), Values(before.begin() + 100, before.begin() + 2000));
  // The next opening shows the length as it was left.
  dialogs.room = nullptr;
  EXPECT_EQ(ApplyEffect(p, FX_ROOMSIM), 0);
  EXPECT_EQ(dialogs.seenRoom.settings.rsm_Length, 60);
  (void)imp;
}

// An 8-bit project is refused before the dialog, with the message of the
// other effects that need 16 bits; nothing is changed.
TEST_F(ConvolutionDialogTest, AnEightBitProjectIsRefusedBeforeTheDialog) {
  ProjektInfo* p = Make("EIGHT.RAP", 1, 3000, false, 8);
  Make("IMP.RAP", 1, 200);
  Select(p, 100, 2000);
  const Values before = Read(GetTrack(p, 0));
  int opened = 0;
  // The script would accept the dialog with a valid impulse, so a check made too late would show
  // both in the counter and in the track.
  dialogs.convolution = [&opened](ConvolutionDialogRecord& r) {
    ++opened;
    r.selected = static_cast<int>(std::find(r.entries.begin(), r.entries.end(), "IMP.RAP") - r.entries.begin());
    return true;
  };
  ui->shown.clear();
  EXPECT_EQ(ApplyEffect(p, FX_CONVOLUTION), 0);
  EXPECT_EQ(opened, 0);
  // The whole list of ids is compared, so a second message would fail as well.
  EXPECT_EQ(ui->Ids(), std::vector<int>{61417});
  EXPECT_EQ(Read(GetTrack(p, 0)), before);
}

}  // namespace
