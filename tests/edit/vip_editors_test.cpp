// The VIP object editors' rules without windows: Setup for new VIP, the
// Object Manager, object names, the draw modes, the fade editors with their
// previews and crossfade commands, the Take Manager and original positions.
// A scripted stand-in plays the user at each window.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>

#include "edit/commands.h"
#include "edit/fade_editors.h"
#include "edit/new_vip_setup.h"
#include "edit/object_manager.h"
#include "edit/services/vip_editors.h"
#include "edit/take_manager.h"
#include "model/base/samplebase.h"
#include "model/project/ranges.h"
#include "model/project/undo.h"
#include "view/mouse.h"
#include "tests/edit/edit_fixture.h"

namespace {

// Stands in for the windows by handing each call to a function the test sets. That function runs
// in the middle of the command, so a test can look at the objects before OK or Cancel is answered.
// Its return value is the answer: true for OK, false for Cancel.
struct ScriptedEditors final : VipEditorDialogs {
  std::function<void(ObjectManager&)> manager;
  std::function<bool(std::string&)> name;
  std::function<bool(DrawModeSwitches&)> drawMode;
  std::function<bool(CrossfadeEditor&)> crossfade;
  std::function<bool(ObjectEditor&)> editor;
  std::function<bool(TakeManager&)> takes;
  void RunObjectManager(ObjectManager& m) override {
    // The Object Manager has no OK or Cancel to report, so an unset script just returns.
    if (manager) manager(m);
  }
  // Calling an empty std::function throws, so it is tested first. A window without a script
  // therefore answers as Cancel.
  bool RunObjectName(std::string& n) override { return name && name(n); }
  bool RunObjectDrawMode(DrawModeSwitches& s) override { return drawMode && drawMode(s); }
  bool RunCrossfade(CrossfadeEditor& e) override { return crossfade && crossfade(e); }
  bool RunObjectEditor(ObjectEditor& e) override { return editor && editor(e); }
  bool RunTakeManager(TakeManager& m) override { return takes && takes(m); }
};

class VipEditorsTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    // The service is given the address of a fixture member, so it is valid just as long as the
    // fixture.
    Service<VipEditorDialogs>::Install(&editors);
  }
  // Tests compare this with an earlier reading, since the fixture may have left undo levels of its
  // own.
  int Levels() const { return vip->pi_UndoList.count; }
  ScriptedEditors editors;
};

TEST(NewVipSetupTest, LayoutClicksSwitchTheNameAndCustomCountsPromptOutside0To1024) {
  NewVipDialogRecord r;
  // Type and layout are separate numberings: type 4 is layout 0, and layout 9 comes back as type
  // 10.
  r.type = 4;
  r.name = "new.vip";
  r.startMode = 2;
  r.tracks = 1;
  NewVipSetup s(r);
  EXPECT_EQ(s.Layout(), 0);
  EXPECT_EQ(s.unit, 2);
  EXPECT_EQ(s.stereoCount, "16");
  s.ClickLayout(3);  // "&4 Tracks", Mono (L & R)
  EXPECT_EQ(s.name, "NEW_LR.VIP");
  s.ClickLayout(4);  // "4 Tracks", Stereo
  EXPECT_EQ(s.name, "NEW.VIP");
  s.name = "Song.vip";
  // The clicks swap the two default names for one another, but a name the user typed is left
  // alone.
  s.ClickLayout(3);
  EXPECT_EQ(s.name, "Song.vip");

  // One above the upper limit. Leaving the field returns a prompt that names the field; an empty
  // result means the value was accepted.
  s.monoCount = "1025";
  auto prompt = s.LeaveCustomField(kNewVipMonoCountField);
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->field, kNewVipMonoCountField);
  EXPECT_EQ(prompt->prompt, "Please enter an integer between 0 and 1024.");
  s.monoCount = "x";
  // Accept checks the counts again, so text that was not caught on leaving the field still stops
  // OK.
  EXPECT_EQ(s.Accept(r)->prompt, "Please enter an integer.");
  s.monoCount = "24";
  EXPECT_FALSE(s.LeaveCustomField(kNewVipMonoCountField));
  // Leaving the field with a valid count also selects the custom layout, which is what makes the
  // record take 24 tracks.
  EXPECT_EQ(s.Layout(), 9);
  EXPECT_FALSE(s.Accept(r));
  EXPECT_EQ(r.type, 10);
  EXPECT_EQ(r.tracks, 24);
  EXPECT_EQ(r.name, "Song.vip");
}

TEST_F(VipEditorsTest, ObjectManagerListsByPositionSearchesAndSelectsWithoutAChange) {
  // The objects are placed out of order, so the list has to sort by position and then track
  // instead of following creation.
  PlayListEntry* b = Place(1, 500, 900, "Vocal take");
  PlayListEntry* a = Place(0, 500, 800, "drums");
  PlayListEntry* c = Place(0, 100, 400, "bass");
  ObjectManager m(vip);
  ASSERT_EQ(m.Lines().size(), 3u);
  EXPECT_EQ(m.Lines()[0].object, c);
  EXPECT_EQ(m.Lines()[1].object, a);  // track 1 before track 2 at the same position
  EXPECT_EQ(m.Lines()[2].object, b);
  EXPECT_EQ(m.Lines()[0].text, "00:00:00\tSRC.RAP\tbass");
  a->ple_Flags |= PLE_SELECTED;
  // The result holds one flag per line in list order. "vocal" matches "Vocal take" whatever the
  // case, and the earlier selection of the drums object is dropped.
  EXPECT_EQ(m.Search("vocal"), (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(a->ple_Flags & PLE_SELECTED);
  EXPECT_TRUE(b->ple_Flags & PLE_SELECTED);
  m.SelectionChanged({true, true, false});
  EXPECT_TRUE(c->ple_Flags & PLE_SELECTED);
  EXPECT_FALSE(b->ple_Flags & PLE_SELECTED);
  EXPECT_EQ(vip->pi_Changes, 0);
}

TEST_F(VipEditorsTest, ObjectNameCancelKeepsNamesOkRenamesTheSelectedAndAlwaysMakesALevel) {
  PlayListEntry* a = Place(0, 0, 100, "a", 1000, PLE_SELECTED);
  PlayListEntry* b = Place(1, 0, 100, "b");
  editors.name = [](std::string& n) {
    // The window opens with the fixed text "Object", not with the name of the selected object.
    EXPECT_EQ(n, "Object");
    return false;
  };
  const int levels = Levels();
  RenameObjects(vip);
  EXPECT_STREQ(a->ple_Name, "a");
  // Cancel must leave before an undo level is made.
  EXPECT_EQ(Levels(), levels);
  editors.name = [](std::string& n) {
    n = "Guitar";
    return true;
  };
  RenameObjects(vip);
  EXPECT_STREQ(a->ple_Name, "Guitar");
  EXPECT_STREQ(b->ple_Name, "b");
  EXPECT_EQ(Levels(), levels + 1);
  // Clearing the flags deselects the object. The script stays in place, so the next run is
  // answered with OK again.
  a->ple_Flags = 0;
  RenameObjects(vip);  // nothing selected: still a level
  EXPECT_EQ(Levels(), levels + 2);
  // The two runs ended with OK count, including the one that renamed nothing; the cancelled one
  // does not.
  EXPECT_EQ(vip->pi_Changes, 2);
}

TEST_F(VipEditorsTest, DrawModeDialogRoundTripsBothWordsKeepsTheSlotsBitAndTakesTheActiveMode) {
  TheSettings.ObjectDef1 = 0x1FFF;
  TheSettings.ObjectDef2 = 0x1100 | WINFLAG_CHANGEMOUSE | WINFLAG_METERS;
  vip->pi_DisplayMode = 1;
  DrawModeSwitches seen;
  editors.drawMode = [&](DrawModeSwitches& s) {
    // The switches belong to the command that is running, so they are copied out to be looked at
    // afterwards.
    seen = s;
    return true;
  };
  EditVIPDisplayMode(vip);
  // OK without an edit must give the same words back, which shows that turning them into switches
  // and back loses no bit.
  EXPECT_EQ(TheSettings.ObjectDef1, 0x1FFFu);
  EXPECT_EQ(TheSettings.ObjectDef2, 0x1100u | WINFLAG_CHANGEMOUSE | WINFLAG_METERS);
  EXPECT_EQ(seen.active, 1);
  editors.drawMode = [](DrawModeSwitches& s) {
    for (int i = 0; i < kDrawModeSwitches; ++i) s.mode[0][i] = false;
    s.mode[1][9] = false;  // "Change Mouse" of draw mode 2
    s.active = 0;          // the "Active" button 134
    return true;
  };
  EditVIPDisplayMode(vip);
  // With the switches of the first mode off, this bit is what remains of 0x1FFF: no switch stands
  // for it, so it is carried over.
  EXPECT_EQ(TheSettings.ObjectDef1, WINFLAG_SLOTS);
  // Just the Change Mouse bit is gone; the neighbouring bits of the same word survive.
  EXPECT_EQ(TheSettings.ObjectDef2, 0x1100u | WINFLAG_METERS);
  EXPECT_EQ(vip->pi_DisplayMode, 0);
  // Ties the switch index to the check box number that the dialog uses.
  EXPECT_EQ(kDrawModeIds[1][9], 245);
}

TEST(FadeRampTest, PreviewRowsOfTheObjectEditorsCurves) {
  const struct {
    int16_t curve;
    int row85;
  } cases[] = {{0, 295}, {100, 258}, {-100, 333}};
  for (const auto& c : cases) {
    EditFadeInCurve = c.curve;
    EditFadeOutCurve = c.curve;
    const std::vector<int32_t> in = FadeRampValues(FadeInPreviewRamp(), 170);
    // 170 steps have 171 values, because both ends are included.
    ASSERT_EQ(in.size(), 171u);
    EXPECT_EQ(FadeRampRow(in[0], 370), 370);
    // Index 85 is halfway. The straight line is at row 295, 75 rows above the base row 370; curve
    // 100 raises that to 112 rows and curve -100 lowers it to 37.
    EXPECT_EQ(FadeRampRow(in[85], 370), c.row85) << c.curve;
    // The fade-out is the mirror image in time.
    const std::vector<int32_t> out = FadeRampValues(FadeOutPreviewRamp(), 190);
    // The fade-out has 190 steps, so its middle is index 95, where it meets the same row as the
    // fade-in.
    EXPECT_EQ(FadeRampRow(out[95], 370), c.row85) << c.curve;
  }
  EditFadeInCurve = 0;
  const FadePreview p = ObjectFadePreview();
  ASSERT_EQ(p.curves.size(), 2u);
  EXPECT_EQ(p.curves[0].points.front(), std::make_pair(20, 370));
  // Columns 20 to 189 are 170 in number, and the second curve goes on to column 379.
  EXPECT_EQ(p.curves[0].points.back().first, 189);
  EXPECT_EQ(p.curves[1].points.back().first, 379);
  EXPECT_EQ(CrossfadePreview().curves[1].points.back().first, 379);
  // The curves are globals and would otherwise leak into later tests.
  EditFadeOutCurve = 0;
}

TEST_F(VipEditorsTest, CrossfadeDialogAppliesAtOnceCancelKeepsItAndCountsOneChange) {
  PlayListEntry* first = Place(0, 0, 44100, "a", 1000, PLE_SELECTED);
  PlayListEntry* second = Place(0, 44100, 88200, "b", 1000, PLE_SELECTED);
  // 100 ms at 44100 Hz are 4410 samples, the fade-in expected below.
  TheSettings.CrossFadeTime = 100;
  TheSettings.CrossFadeLinLogIn = 50;
  const int levels = Levels();
  editors.crossfade = [&](CrossfadeEditor& e) {
    // The crossfade has been applied by the time the window appears, so this holds before the user
    // does anything.
    EXPECT_EQ(second->ple_FadeIn, 4410);  // before OK
    EXPECT_TRUE(first->ple_Flags & PLE_CROSSFADE);
    e.CurveFieldChanged(true, "250");  // clamped
    EXPECT_EQ(second->ple_FadeInCurve, 100);
    ApplyCrossfadeToSelection(vip, -44100);  // a negative length
    // A negative length is treated as zero instead of giving a negative fade.
    EXPECT_EQ(second->ple_FadeIn, 0);
    e.LeaveLengthField(kLengthSamples, "22.050");
    EXPECT_EQ(e.LengthText(kLengthSamples), "22.050");
    // Stores the length as the global setting: 22050 samples at 44100 Hz are 500 ms.
    e.SetGlobal();
    e.GetRange();  // no range marked: nothing changes
    EXPECT_EQ(ui->shown.back().id, 61266);
    EXPECT_EQ(e.Length(), 22050);
    return false;  // Cancel
  };
  RunCrossfadeDialog(vip);
  EXPECT_EQ(TheSettings.CrossFadeTime, 500);
  // Cancel closes the window but leaves the last applied length on the object. The whole session
  // makes one undo level and one change.
  EXPECT_EQ(second->ple_FadeIn, 22050);
  EXPECT_EQ(vip->pi_Changes, 1);
  EXPECT_EQ(Levels(), levels + 1);

  // "Crossfade on" skips the first object of the track.
  first->ple_Flags &= ~PLE_CROSSFADE;
  second->ple_Flags &= ~PLE_CROSSFADE;
  EXPECT_TRUE(CrossfadeOnChangesSomething(vip));
  CrossfadeOnCommand(vip);
  EXPECT_FALSE(first->ple_Flags & PLE_CROSSFADE);
  EXPECT_TRUE(second->ple_Flags & PLE_CROSSFADE);
  // Switching on also puts the hotspot at the end of the fade-in.
  EXPECT_EQ(second->ple_Hotspot, 22050);
  EXPECT_EQ(vip->pi_Changes, 2);
  EXPECT_FALSE(CrossfadeOnChangesSomething(vip));  // what greys the command
  CrossfadeOnCommand(vip);  // nothing changes: no count
  EXPECT_EQ(vip->pi_Changes, 2);
  // This hotspot is deliberately not at the end of the fade-in, so switching off must leave it
  // alone, unlike the second object's.
  first->ple_Hotspot = 7;
  first->ple_FadeIn = 22050;
  CrossfadeOffCommand(vip);
  EXPECT_EQ(second->ple_Hotspot, 0);  // it sat at the fade-in's end
  EXPECT_EQ(first->ple_Hotspot, 7);
  EXPECT_EQ(second->ple_FadeIn, 0);
  EXPECT_EQ(vip->pi_Changes, 3);
  // The dialog, the effective Crossfade on and Crossfade off make one level each; the repeated
  // Crossfade on made none.
  EXPECT_EQ(Levels(), levels + 3);
}

TEST_F(VipEditorsTest, ObjectEditorButtonsActAtOnceAndOkWritesTheCurves) {
  PlayListEntry* a = Place(0, 0, 44100, "a", 1000, PLE_SELECTED);
  a->ple_FadeIn = 100;
  a->ple_Volume = 5;
  a->ple_FadeInCurve = 40;
  const int levels = Levels();
  editors.editor = [&](ObjectEditor& e) {
    // Opening the editor loads the selected object's curve into the global that the controls work
    // on.
    EXPECT_EQ(EditFadeInCurve, 40);
    e.NoFadeIn();
    EXPECT_EQ(a->ple_FadeIn, 0);
    e.VolumeTo0dB();
    EXPECT_EQ(a->ple_Volume, 0xFFFFu);
    // False picks the fade-out and true the fade-in. Unlike the two buttons before it, the curve
    // is checked on the object after OK.
    e.Preset(false, FADECURVE_LOG);
    return true;
  };
  edit::RunObjectEditor(vip);
  EXPECT_EQ(a->ple_FadeOutCurve, -100);
  // No Fade In, the volume button and OK are three separate steps, each with its own undo level.
  EXPECT_EQ(vip->pi_Changes, 3);
  EXPECT_EQ(Levels(), levels + 3);
  ASSERT_TRUE(EditUndo(vip));
}

// The views' chord: a left click while the right button is held opens the
// editor over the selected objects; a physical project's opens none.
TEST_F(VipEditorsTest, ALeftClickWithTheRightButtonHeldOpensTheObjectEditor) {
  PlayListEntry* a = Place(0, 0, 44100, "a", 1000, PLE_SELECTED);
  PlayListEntry* b = Place(1, 0, 44100, "b");
  TheSettings.MouseMode = 0;
  int runs = 0;
  editors.editor = [&](ObjectEditor& e) {
    ++runs;
    EXPECT_EQ(e.Projekt(), vip);
    e.Preset(true, FADECURVE_LOG);
    return true;
  };
  // The flag in a left-button message tells that the right button is down at that moment.
  ProjektLButtonDown(vip, 10, 10, MK_RIGHTBUTTON);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(a->ple_FadeInCurve, -100);
  // The second object is not selected, so the preset passes it by.
  EXPECT_EQ(b->ple_FadeInCurve, 0);
  EXPECT_EQ(vip->pi_Changes, 1);
  ProjektLButtonDown(source, 10, 10, MK_RIGHTBUTTON);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(source->pi_Changes, 0);
}

class TakeManagerTest : public VipEditorsTest {
 protected:
  // Adds a take to a physical project. start and end are samples in that project, while org is the
  // position it was recorded at, so it covers org to org + (end - start). org has 64 bits to allow
  // positions past the 32-bit range. A time of 0 means none is known.
  PlayListEntry* Take(ProjektInfo* p, int32_t start, int32_t end, int64_t org, int orgTrack, const char* name,
                      int32_t time = 0) {
    EntryDescriptor d{start, end, 0, 0, name};
    PlayListEntry* r = NewRangeEntry(p, &d);
    // The descriptor does not carry the recording data, so it is set on the finished entry.
    r->ple_OrgPosition = org;
    r->ple_OrgTrack = orgTrack;
    r->ple_TakeTime = time;
    return r;
  }
};

TEST_F(TakeManagerTest, ListsCoveringTakesSortedByPositionAndTheirRecordedTime) {
  PlayListEntry* o = Place(0, 10000, 20000, "Take1", 1000, PLE_SELECTED);
  o->ple_OrgTrack = 0;
  // This take covers 5000 to 35000 and the next 1000 to 31000, so both contain the object. They
  // are added latest first to make the sort visible. The short one ends at 5000.
  Take(source, 0, 30000, 5000, 0, "late", 0);
  Take(source, 0, 30000, 1000, 0, "early", 86400 * 365);
  Take(source, 0, 5000, 0, 0, "short");  // does not cover the object
  const char* tz = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = tz ? tz : "";
  // The list shows local time, so the zone is fixed to get a predictable text. tzset makes the C
  // library read the variable again, and the same is needed after restoring it.
  setenv("TZ", "UTC", 1);
  tzset();
  TheSettings.ObjectReplaceFlags = kTakeMatchTime | kTakeSortPosition;
  TakeManager m(vip);
  m.FillTakeList();
  ASSERT_EQ(m.Rows().size(), 2u);
  EXPECT_EQ(m.Rows()[0].columns[0], "early");
  // 86400 * 365 seconds are exactly one year after the epoch, since 1970 was no leap year.
  EXPECT_EQ(m.Rows()[0].columns[3], "Fri Jan  1 00:00:00 1971");
  EXPECT_EQ(m.Rows()[1].columns[3], "");
  EXPECT_EQ(m.ColumnTitle(1), "\xC2\xABPosition");
  if (tz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  PlayListEntry big{};
  // Cut to 32 bits this position would be 0 and the take would seem to cover the object, so the
  // comparison must be made in 64 bits.
  big.ple_OrgPosition = int64_t{1} << 32;
  big.ple_StartSample = 0;
  big.ple_EndSample = 10;
  PlayListEntry obj{};
  obj.ple_Position = 0;
  obj.ple_EndPosition = 5;
  EXPECT_EQ(TakeCoversObject(&obj, &big), 0);
}

TEST_F(TakeManagerTest, ReplaceRePointsAStereoPairAndCancelAfterTwoReplacesRestoresEverything) {
  ProjektInfo* other = MakePhysical("OTHER.RAP", 2, 100000);
  ProjektInfo* third = MakePhysical("THIRD.RAP", 2, 100000);
  PlayListEntry* left = Place(0, 10000, 20000, "Take left", 1000, PLE_SELECTED);
  PlayListEntry* right = Place(1, 10000, 20000, "Take right", 1000);
  // The shared group makes the two a stereo pair: just the left one is selected, yet the right one
  // has to follow each replacement.
  left->ple_Group = right->ple_Group = 7;
  // Reference point for the use counts, which must be back at these values after Cancel.
  const int users[2] = {GetTrack(source, 0)->si_Users, GetTrack(source, 1)->si_Users};
  PlayListEntry* t1 = Take(other, 2000, 40000, 9000, 0, "Take5");
  PlayListEntry* t2 = Take(third, 0, 40000, 10000, 0, "Take6");
  TheSettings.ObjectReplaceFlags = kTakeMatchTime;
  TakeManager m(vip);
  m.FillTakeList();
  ASSERT_EQ(m.Rows().size(), 2u);
  m.ChooseRow(0);
  ASSERT_EQ(m.Replace(), 1);
  // The object starts 1000 samples after the take's recording position of 9000, and the take
  // begins at sample 2000 of its project, so 2000 + 1000.
  EXPECT_EQ(left->ple_StartSample, 3000);
  EXPECT_EQ(left->ple_Sample, GetTrack(other, 0));
  EXPECT_EQ(right->ple_Sample, GetTrack(other, 1));
  EXPECT_EQ(right->ple_Projekt, other);
  EXPECT_EQ(right->ple_StartSample, 3000);
  EXPECT_STREQ(left->ple_Name, "Take5");
  // A replacement changes what is played, not the object's length or place in the VIP.
  EXPECT_EQ(left->ple_EndPosition - left->ple_Position, 10000);
  m.ChooseRow(1);
  ASSERT_EQ(m.Replace(), 1);
  EXPECT_EQ(right->ple_Sample, GetTrack(third, 1));
  // The second replacement must release the tracks that the first one took up.
  EXPECT_EQ(GetTrack(other, 0)->si_Users, 0);
  (void)t1;
  (void)t2;
  // Cancel goes back to the state before the first replacement, not just before the last one.
  m.Cancel();
  EXPECT_EQ(left->ple_Sample, GetTrack(source, 0));
  EXPECT_EQ(right->ple_Sample, GetTrack(source, 1));
  EXPECT_EQ(left->ple_StartSample, 1000);
  EXPECT_STREQ(left->ple_Name, "Take left");
  EXPECT_STREQ(right->ple_Name, "Take right");
  EXPECT_EQ(GetTrack(source, 0)->si_Users, users[0]);
  EXPECT_EQ(GetTrack(source, 1)->si_Users, users[1]);
  EXPECT_EQ(GetTrack(third, 0)->si_Users + GetTrack(third, 1)->si_Users, 0);
  EXPECT_EQ(vip->pi_Changes, 0);
}

TEST_F(TakeManagerTest, ReplaceRefusesWithoutATakeAStereoTakeOnAMonoTrackAndOkCountsOnce) {
  // One track holding both channels, in contrast to the fixture's pair of mono tracks.
  ProjektInfo* stereo = ProjektBuilder("ST.RAP").Tracks(1).Length(100000).Storage(MEM_RAM | MEM_STEREO).Folder("/tmp/").Make();
  ASSERT_NE(stereo, nullptr);
  PlayListEntry* o = Place(0, 10000, 20000, "obj", 1000, PLE_SELECTED);
  Take(stereo, 0, 40000, 0, 0, "Take9");
  Take(source, 0, 40000, 0, 0, "Take8");
  TheSettings.ObjectReplaceFlags = 0;
  const int levels = Levels();
  editors.takes = [&](TakeManager& m) {
    // No row has been chosen yet, so Replace refuses with a message and returns 0.
    EXPECT_EQ(m.Replace(), 0);
    EXPECT_EQ(ui->shown.back().text, "No Selected Region!");
    m.FillTakeList();
    EXPECT_EQ(m.Rows().size(), 2u);
    // Row 1 is the stereo take, although it was added first. A mono track cannot play it, and the
    // object keeps its source.
    m.ChooseRow(1);
    EXPECT_EQ(m.Replace(), 0);
    EXPECT_EQ(ui->shown.back().id, 61423);
    EXPECT_EQ(o->ple_Projekt, source);
    m.ChooseRow(0);
    EXPECT_EQ(m.Replace(), 1);
    return true;
  };
  RunTakeManager(vip);
  EXPECT_EQ(o->ple_StartSample, 10000);  // the take from 0 recorded at 0
  // The two refusals leave no trace; the one replacement is counted when OK ends the window.
  EXPECT_EQ(vip->pi_Changes, 1);
  EXPECT_EQ(Levels(), levels + 1);
}

TEST_F(TakeManagerTest, ObjectsMoveToTheirOriginalPositionsUnlessTheyHaveNoneOrItIsOutOfReach) {
  PlayListEntry* a = Place(0, 1000, 2000, "a", 1000, PLE_SELECTED);
  PlayListEntry* b = Place(0, 3000, 4000, "b", 1000, PLE_SELECTED);
  PlayListEntry* none = Place(1, 5000, 6000, "none", 1000, PLE_SELECTED);
  PlayListEntry* far = Place(2, 7000, 8000, "far", 1000, PLE_SELECTED);
  // The object "none" is left out here, so it has no original track and must stay in place.
  a->ple_OrgTrack = b->ple_OrgTrack = far->ple_OrgTrack = 0;
  a->ple_OrgPosition = 9000;
  b->ple_OrgPosition = 500;
  // One more than the largest 32-bit position, so the object cannot be placed there.
  far->ple_OrgPosition = int64_t{1} << 31;
  // Saves the starting state first, so that the undo below has something to return to.
  CreateUndoProjekt(vip);
  const int levels = Levels();
  MoveObjectsToOriginalPosition(vip);
  // The two objects swap order, so the move must also re-sort the track. Their lengths stay 1000.
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"b@500-1500", "a@9000-10000"}));
  EXPECT_EQ(none->ple_Position, 5000);
  EXPECT_EQ(far->ple_Position, 7000);
  EXPECT_EQ(Levels(), levels + 1);
  ASSERT_TRUE(EditUndo(vip));
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"a@1000-2000", "b@3000-4000"}));
  SetObjectsOriginalPosition(vip);
  // Fetched from the list again, so the check does not rest on a pointer taken before the undo.
  PlayListEntry* n = FirstEntry<PlayListEntry>(&GetTrack(vip, 1)->si_Objects.list);
  EXPECT_EQ(n->ple_OrgTrack, 1);
  EXPECT_EQ(n->ple_OrgPosition, 5000);
}

}  // namespace

namespace {

TEST_F(TakeManagerTest, StatisticLaysTheTakesOutVerboseOnTracksOfTheirOwnBriefSharingThem) {
  ProjektInfo* mono = MakePhysical("MONO.RAP", 1, 100000);
  Place(0, 10000, 20000, "obj", 1000, PLE_SELECTED);
  Take(source, 0, 30000, 0, 0, "Take1", 100);
  // Covers 5000 to 20000 and so overlaps the first take; its project has one track where the
  // others have two.
  Take(mono, 0, 15000, 5000, 2, "Take2", 200);
  Take(source, 0, 20000, 40000, 1, "Take3", 300);  // after Take2 ends
  TheSettings.ObjectReplaceFlags = kTakeSortPosition;
  TakeManager m(vip);
  m.FillTakeList();
  ASSERT_EQ(m.Rows().size(), 3u);
  ProjektInfo* verbose = m.Statistic(false);
  ASSERT_NE(verbose, nullptr);
  EXPECT_EQ(verbose->pi_Name, "Statistic.VIP");
  // Each take gets tracks of its own: 2 + 1 + 2. Take2 is therefore on track 2 and Take3 on tracks
  // 3 and 4.
  EXPECT_EQ(verbose->pi_Tracks.count, 5);
  PlayListEntry* second = FirstEntry<PlayListEntry>(&GetTrack(verbose, 2)->si_Objects.list);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->ple_Name, "Take2");
  EXPECT_EQ(second->ple_Position, 5000);
  EXPECT_EQ(second->ple_OrgTrack, 2);
  EXPECT_EQ(second->ple_TakeTime, 200);
  ASSERT_NE(FirstEntry<PlayListEntry>(&GetTrack(verbose, 4)->si_Objects.list), nullptr);
  // Brief: Take2 overlaps Take1 and moves on by its two tracks; Take3 starts
  // after Take2 ends and shares its track.
  ProjektInfo* brief = m.Statistic(true);
  ASSERT_NE(brief, nullptr);
  // Take1 is on tracks 0 and 1, Take2 on 2, and Take3 on 2 and 3, which makes four.
  EXPECT_EQ(brief->pi_Tracks.count, 4);
  EXPECT_EQ(GetTrack(brief, 2)->si_Objects.count, 2);
  // More than 998 tracks in all: nothing is made.
  for (int i = 0; i < 997; ++i) Take(mono, 0, 15000, 5000, 0, "TakeN");
  // The takes now need 5 + 997 = 1002 tracks.
  m.FillTakeList();
  const int vips = TheSampleBase->sb_PLProjekts.count;
  EXPECT_EQ(m.Statistic(false), nullptr);
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, vips);
}

}  // namespace

namespace {

// The road through the VIP's command chain: a split, Edit > Crossfade on
// the two pieces, the Object Editor's No Fade In, Object to Original
// Position; every step undone and redone.
TEST_F(VipEditorsTest, CrossfadeNoFadeInAndOriginalPositionThroughTheCommandsUndoneAndRedone) {
  PlayListEntry* o = Place(0, 10000, 50000, "rec");
  o->ple_OrgTrack = 0;
  o->ple_OrgPosition = 2000;
  CreateUndoProjekt(vip);
  CommandTable table{"document"};
  edit::FillEditCommands(vip, table);
  const CommandChain chain{&table};
  // Describes the track as text, so that states can be compared after undo and redo without
  // holding pointers to objects.
  auto state = [&] {
    Strings s;
    for (auto* x = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list); x; x = NextEntry(x))
      s.push_back(std::to_string(x->ple_Position) + "-" + std::to_string(x->ple_EndPosition) + " in" +
                  std::to_string(x->ple_FadeIn) + ((x->ple_Flags & PLE_CROSSFADE) ? " x" : ""));
    return s;
  };
  // An empty range at 30000 marks the place where the object is to be split.
  Select(30000, 30000, 0, 0);
  ASSERT_TRUE(RouteCommand(chain, 32940));
  ASSERT_TRUE(RouteCommand(chain, 32942));  // split
  Select(0, 100000, 0, 0);
  ASSERT_TRUE(RouteCommand(chain, 32940));  // both pieces selected
  // The first snapshot is taken after the split, so the undo loop stops there and does not join
  // the pieces again.
  std::vector<Strings> states{state()};
  TheSettings.CrossFadeTime = 100;
  editors.crossfade = [](CrossfadeEditor& e) {
    e.CrossfadeOnButton();
    return true;
  };
  ASSERT_TRUE(RouteCommand(chain, 32921));
  states.push_back(state());
  EXPECT_EQ(states.back(), (Strings{"10000-30000 in4410 x", "30000-50000 in4410 x"}));
  editors.editor = [](ObjectEditor& e) {
    e.NoFadeIn();
    // Cancel is answered on purpose: the removed fade-in stays and is still a step that can be
    // undone.
    return false;
  };
  ASSERT_TRUE(RouteCommand(chain, 32973));
  states.push_back(state());
  EXPECT_EQ(states.back(), (Strings{"10000-30000 in0 x", "30000-50000 in0 x"}));
  ASSERT_TRUE(RouteCommand(chain, 33395));
  // The left piece returns to 2000. The right one began 20000 samples later in the recording, so
  // it lands at 22000.
  states.push_back(state());
  // The right piece's original position followed its split.
  EXPECT_EQ(states.back(), (Strings{"2000-22000 in0 x", "22000-42000 in0 x"}));
  // Walks back from the last state; each undo must land on the snapshot before it. The loop after
  // it replays the same steps forwards.
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(RouteCommand(chain, 32968));
    EXPECT_EQ(state(), states[i - 1]) << i;
  }
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(RouteCommand(chain, 32969));
    EXPECT_EQ(state(), states[i]) << i;
  }
}

}  // namespace

namespace {

TEST_F(TakeManagerTest, OriginalTracksMatchByTheTrackAnObjectPlaysAndTracksCorrespondByIndex) {
  ProjektInfo* mono = MakePhysical("MONO.RAP", 1, 100000);
  ProjektInfo* other = MakePhysical("OTHER.RAP", 2, 100000);
  PlayListEntry* left = Place(0, 0, 100, "l");    // plays source track 0
  PlayListEntry* right = Place(1, 0, 100, "r");   // plays source track 1
  PlayListEntry take{};
  const struct {
    PlayListEntry* object;
    int32_t objectTrack, takeTrack;
    int same;
  } cases[] = {{left, 3, 3, 1}, {left, 4, 3, 0}, {right, 4, 3, 1}, {right, 3, 3, 0}, {left, -1, -1, 0}, {right, 4, -1, 0}};
  for (const auto& c : cases) {
    c.object->ple_OrgTrack = c.objectTrack;
    take.ple_OrgTrack = c.takeTrack;
    EXPECT_EQ(SameOriginalTrack(c.object, &take), c.same) << c.object->ple_Name << c.objectTrack << c.takeTrack;
  }
  EXPECT_EQ(FindCorrespondingTrack(other, source, GetTrack(source, 1)), GetTrack(other, 1));
  EXPECT_EQ(FindCorrespondingTrack(other, source, GetTrack(mono, 0)), nullptr);  // not one of the old project's
  // The old track has index 1, but this project has a single track, so that one is used.
  EXPECT_EQ(FindCorrespondingTrack(mono, source, GetTrack(source, 1)), GetTrack(mono, 0));
  EXPECT_EQ(FindCorrespondingTrack(other, mono, GetTrack(mono, 0)), GetTrack(other, 0));
}

}  // namespace
