/*
 * Checks how the program's settings and display font are loaded from an INI-style text profile and
 * which entries a save puts back. A typical test writes profile text, calls Start to reset the
 * model and load it, changes TheSettings or DisplayFont, calls ShutDown to save, then examines the
 * file or starts again. The fixture points the environment at a temporary tree before anything is
 * loaded, so these steps work on throwaway files. TheSettings, DisplayFont and DisplayFontAtStart
 * are shared globals, which is why Start has to come before edits and ShutDown after them.
 */
#include "shell/settings_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/state/state.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "tests/support/small_disk.h"
#include "tests/support/core_fixture.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the lifetime of the object and puts the earlier state back on
// destruction. Nested objects for the same name must be destroyed in reverse order for the first
// value to return.
class EnvVar {
 public:
  // A copy would restore the variable a second time, possibly after someone else has set it again.
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;
  EnvVar(const char* name, const std::string& value) : name_(name) {
    // The old value has to be fetched before setenv replaces it.
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // Copied into a string because the pointer from getenv may become invalid once the variable is
    // changed.
    if (old) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  // Tells a variable that was unset from one that was set to an empty string; the destructor
  // removes the first and restores the second.
  bool had_ = false;
};

// Pins the screen size so that the transport's default rectangle is predictable: with a width of
// 250 and a height of 60 it starts at 1280 - 250 = 1030 and 1024 - 60 = 964.
class SmallScreenUi : public ScriptedUi {
 public:
  ScreenSize GetScreenSize() override { return {1280, 1024}; }
};

// At namespace scope so that lambdas without captures can read them. SetUp clears all three, so a
// test begins with the windows closed.
bool gTimeDisplayOpen = false;
bool gTransportOpen = false;
bool gMixerOpen = false;

// Every test has its own home, config and data folders, so the profile and
// the path defaults are its own.
class SettingsProfileTest : public CoreTest {
 protected:
  // The environment is redirected before CoreTest::SetUp, so the base fixture already runs with
  // the temporary folders. A failed assertion here ends SetUp, and GoogleTest then skips the test
  // body but still calls TearDown.
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "tess-settings-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's writable buffer, and
    // tmpl holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl + "/";
    home_.emplace("HOME", root_ + "home");
    config_.emplace("XDG_CONFIG_HOME", root_ + "config");
    data_.emplace("XDG_DATA_HOME", root_ + "data");
    // Never touch the real profile.
    ASSERT_EQ(ProgramProfilePath().rfind(root_, 0), 0u);
    CoreTest::SetUp();
    // Destroys the present UI before the new one is constructed; assignment alone would build the
    // new one while the old still exists.
    ui.reset();
    ui = std::make_unique<SmallScreenUi>();
    DisplayFont = FontRecord{};
    DisplayFontAtStart = FontRecord{};
    gTimeDisplayOpen = gTransportOpen = gMixerOpen = false;
  }
  void TearDown() override {
    // The queries outlive a test unless they are cleared, and the next test would then inherit its
    // window states in the Flags word.
    SetTimeDisplayOpenQuery(nullptr);
    SetTransportOpenQuery(nullptr);
    SetMixerOpenQuery(nullptr);
    DisplayFont = FontRecord{};
    DisplayFontAtStart = FontRecord{};
    CoreTest::TearDown();
    // Resetting each optional runs the EnvVar destructor, in the reverse order of SetUp. The
    // folder tree goes last, when nothing in the fixture needs it.
    data_.reset();
    config_.reset();
    home_.reset();
    fs::remove_all(root_);
  }

  std::string Home() const { return root_ + "home/"; }

  // Replaces the whole profile, since opening an ofstream truncates. The temporary stream closes
  // at the end of the statement, so the text is on file before the caller goes on. The folder is
  // created first because a fresh root has no config folder.
  void WriteProfile(const std::string& text) {
    fs::create_directories(ConfigDirectory());
    std::ofstream(ProgramProfilePath(), std::ios::binary) << text;
  }
  // Gives an empty string when there is no profile: the stream fails to open and nothing is
  // copied.
  std::string ReadProfile() const {
    std::ifstream in(ProgramProfilePath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The program's start: the global record, then the settings, then the
  // font copy.
  void Start() {
    // Clears what an earlier Start or the test itself left in memory, so values seen after a
    // second Start must have come from the file. The assertion below returns from Start only, not
    // from the calling test.
    ResetModelState();
    ASSERT_EQ(InitSampleBase(), 1);
    // Cleared before loading because a profile with Height=0 leaves the other font fields alone;
    // old values would otherwise show through.
    DisplayFont = FontRecord{};
    LoadSettings("Font", &DisplayFont);
    // Must follow the load: this copy is the baseline against which ShutDown's save finds changed
    // font fields.
    DisplayFontAtStart = DisplayFont;
  }
  // Passes on the result of the save: the tests expect 1 on success and 0 when the profile could
  // not be written.
  int ShutDown() { return SaveSettings("Font", &DisplayFont, &DisplayFontAtStart); }

  // "Section/Key=value" for every entry of the profile, in file order.
  std::vector<std::string> Entries() const {
    // Walks the lines and remembers the latest section header. For "[Paths]" the bracket is found
    // at index 6, so 5 characters from index 1 give "Paths". Comment lines are not filtered out
    // and would appear as entries.
    std::vector<std::string> out;
    std::istringstream in(ReadProfile());
    std::string line, section;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      if (line.front() == '[')
        section = line.substr(1, line.find(']') - 1);
      else
        out.push_back(section + "/" + line);
    }
    return out;
  }

 private:
  std::string root_;
  std::optional<EnvVar> home_, config_, data_;
};

// The order matters, because tests compare it with Entries() as a whole vector. The rectangles are
// 210 by 64, 250 by 60 and twice 640 by 480.
const std::vector<std::string> kAlwaysWritten = {
    "Factors/TimeWindowLeft=10",         "Factors/TimeWindowTop=10",
    "Factors/TimeWindowRight=220",       "Factors/TimeWindowBottom=74",
    "Factors/TransportWindowLeft=1030",  "Factors/TransportWindowTop=964",
    "Factors/TransportWindowRight=1280", "Factors/TransportWindowBottom=1024",
    "Factors/MixerWindowLeft=10",        "Factors/MixerWindowTop=10",
    "Factors/MixerWindowRight=650",      "Factors/MixerWindowBottom=490",
    "Factors/SmallMixerWindowLeft=10",   "Factors/SmallMixerWindowTop=10",
    "Factors/SmallMixerWindowRight=650", "Factors/SmallMixerWindowBottom=490",
    "Factors/ScrubbingMode=1",
};

// No profile is written first, so the load finds no file at all and has to fall back to its
// defaults everywhere.
TEST_F(SettingsProfileTest, EmptyProfileGivesEveryDefault) {
  Start();
  const Settings& s = TheSettings;
  // Font.
  EXPECT_EQ(DisplayFont.Height, -12);
  EXPECT_EQ(DisplayFont.Weight, 400);
  EXPECT_EQ(DisplayFont.Italic, 0);
  EXPECT_EQ(DisplayFont.Underline, 0);
  EXPECT_EQ(DisplayFont.PitchAndFamily, 0);
  EXPECT_EQ(DisplayFont.FaceName, "Arial");
  // Window rectangles; the transport sits in the screen's lower right corner.
  EXPECT_EQ((std::vector<int>{s.TimeWindowLeft, s.TimeWindowTop, s.TimeWindowRight, s.TimeWindowBottom}),
            (std::vector<int>{10, 10, 220, 74}));
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // inside the braces. Comparing vectors also prints the whole group when one value differs.
  EXPECT_EQ((std::vector<int>{s.TransportWindowLeft, s.TransportWindowTop, s.TransportWindowRight,
                              s.TransportWindowBottom}),
            (std::vector<int>{1030, 964, 1280, 1024}));
  EXPECT_EQ((std::vector<int>{s.MixerWindowLeft, s.MixerWindowTop, s.MixerWindowRight, s.MixerWindowBottom,
                              s.SmallMixerWindowLeft, s.SmallMixerWindowTop, s.SmallMixerWindowRight,
                              s.SmallMixerWindowBottom}),
            (std::vector<int>{10, 10, 650, 490, 10, 10, 650, 490}));
  EXPECT_EQ(s.ScrubbingMode, 1);
  // Effects.
  EXPECT_EQ((std::vector<int>{s.FadeStartFaktor, s.FadeEndFaktor, s.MixStartFaktor, s.MixEndFaktor,
                              s.ResaAlgorithmus, s.ResaDelta, s.V8OnCardD, s.HallAnteil, s.HallDecay,
                              s.HallRaum, s.EchoDelay, s.EchoDecay, s.LowPassCenter, s.HighPassCenter,
                              s.BandPassCenter, s.BandPassWidth, s.PassSelect}),
            (std::vector<int>{100, 100, 0, 0, 0, 0, 0, 80, 100, 100, 300, 80, 4000, 1000, 2000, 1000, 0}));
  EXPECT_EQ(s.NormFaktor, 100.0f);
  EXPECT_EQ(s.ResaFaktor, 1.0);
  // Special.
  EXPECT_EQ(s.ObjectDef1, 5747u);
  EXPECT_EQ(s.ObjectDef2, 4098u);
  EXPECT_EQ(s.MouseMode, 0);
  EXPECT_EQ(s.MouseModeP, 0);
  EXPECT_EQ(s.MaxBlockNumber, 15);
  // The sample base has to take over the loaded MaxBlockNumber, here the default of 15.
  EXPECT_EQ(TheSampleBase->sb_PageLimit, 15);
  EXPECT_EQ((std::vector<int>{s.RecordDevice, s.PlayDevice, s.AuxDevice1, s.AuxDevice2, s.MidiInDevice,
                              s.MidiOutDevice}),
            (std::vector<int>(6, 0)));
  // Crossfades, buffers, undo, words, CD.
  EXPECT_EQ((std::vector<int>{s.CrossFadeLength, s.CrossFadeTime, s.CrossFadeLinLogIn, s.CrossFadeLinLogOut,
                              s.PreViewTime, s.RamBuffer, s.TestBuffer, s.StudioBuffer, s.RecordBuffer,
                              s.RealtimeBuffer, s.BufferNumber, s.RecordWhilePlayOffset, s.UndoLevels,
                              s.CDPauseInSamples, s.StartPauseSamples, s.PreRollSamples, s.Spurenzahl,
                              s.GridType}),
            (std::vector<int>{1000, 35, 0, 0, 4, 4000, 4000, 8000, 8000, 8000, 6, 0, 10, 0, 88200, 88200, 2,
                              0}));
  EXPECT_EQ(s.UndoFlags, 1u);
  EXPECT_EQ(s.UndoFunctionFlags, 0xFFFFFFFFu);
  // The tool window bits 0x80000, 0x100000 and 0x2000000 are clear in this default, so a save with
  // the windows closed leaves the word unchanged.
  EXPECT_EQ(s.Flags, 0x400A980u);
  EXPECT_EQ(s.Flags2, 0u);
  EXPECT_EQ(s.ObjectReplaceFlags, 64u);
  EXPECT_EQ(s.NewVipFlags, 0x1088u);
  // Colours.
  EXPECT_EQ((std::vector<uint32_t>{s.ForeGround, s.RubberBands, s.PanoramaRubberBands, s.BackGround, s.Grid,
                                   s.Window, s.TimeWindowFont, s.TimeWindowBack, s.OsciGridColor,
                                   s.OsciWaveColor, s.OsciBackColor}),
            (std::vector<uint32_t>{0, 65535, 16776960, 12632256, 0, 12632256, 0, 12632256, 0xC0C0C0,
                                   0xFF00, 0}));
  // Paths in their Linux forms.
  EXPECT_EQ(s.ImportDirectory, Home());
  EXPECT_EQ(s.TimeWindowFontName, "Arial");
  EXPECT_EQ(s.HDDirectory, Home() + "Tessaroven/HDP/");
  EXPECT_EQ(s.AltHDDirectory, Home() + "Tessaroven/VIP/");
  EXPECT_EQ(s.VipDirectory, Home() + "Tessaroven/VIP/");
  EXPECT_EQ(s.RamDirectory, Home() + "Tessaroven/RAP/");
  EXPECT_EQ(s.AltRamDirectory, Home() + "Tessaroven/RAP/");
  EXPECT_EQ(s.SessionDirectory, DataDirectory());
  EXPECT_EQ(s.MidiProjectName, "*.mid;*.avi;*.wav");
  EXPECT_EQ(s.MidiDirectoryName, "");
  EXPECT_EQ(s.OutputProjectName, "*.hdp");
  EXPECT_EQ(s.OutputDirectoryName, "");
  EXPECT_EQ(s.ExternalProgramName1, Home());
  EXPECT_EQ(s.ExternalProgramName2, Home());
  EXPECT_EQ(s.CDAudioFileName, "");
  // Record and Sync.
  EXPECT_EQ((std::vector<int>{s.RecordHD, s.RecordRate, s.RecordMono, s.Record8Bit}),
            (std::vector<int>{0, 44100, 0, 0}));
  EXPECT_EQ(s.DitherBits, 0.5f);
  EXPECT_EQ(s.DitherFlags, 1u);
  EXPECT_EQ(s.SyncFX, 0.0);
  EXPECT_EQ(s.SyncFX2, 0.0);
  EXPECT_EQ((std::vector<int>{s.SyncSMPTEOffset, s.SyncOutBPM, s.SyncPreRollFrames, s.SyncBPM,
                              s.SyncSMPTEType, s.SyncMidiIn, s.SyncMidiOut, s.SyncSMPTEIn, s.SyncSMPTEOut,
                              s.SyncMediaIn}),
            (std::vector<int>{0, 0, 0, 0, 4, 0, 0, 0, 0, 0}));
  // Side effects of loading.
  EXPECT_EQ(s.SyncFlags, 0x1000u);
  EXPECT_EQ(s.RecordName, "NEW1.HDP");
  EXPECT_EQ(s.RecordVipName, "NEW.VIP");

  // Nothing changed: only the rectangles and the scrubbing mode are written.
  ASSERT_EQ(ShutDown(), 1);
  // Equality of the full list also proves that no unchanged key slipped into the file.
  EXPECT_EQ(Entries(), kAlwaysWritten);
}

TEST_F(SettingsProfileTest, ARunThatChangesThreeSettingsWritesThoseThree) {
  Start();
  TheSettings.EchoDelay = 500;
  TheSettings.NormFaktor = 50.5f;
  TheSettings.HDDirectory = "/data/My HD/";
  // An open transport sets bit 0x100000 in Flags during the save, so Flags becomes a fourth
  // changed key beside the three assigned above.
  SetTransportOpenQuery([] { return true; });
  ASSERT_EQ(ShutDown(), 1);

  // New keys follow the fixed block in the saver's own order, not in the order of assignment:
  // NormFaktor comes before EchoDelay although it was set later. Real numbers are written with six
  // decimals.
  std::vector<std::string> expected = kAlwaysWritten;
  expected.insert(expected.end(), {
                                      "Factors/NormFaktor=50.500000",
                                      "Factors/EchoDelay=500",
                                      "Factors/Flags=" + std::to_string(0x400A980 | 0x100000),
                                      "Paths/HDDirectory=/data/My HD/",
                                  });
  EXPECT_EQ(Entries(), expected);

  // The next run reads them back.
  Start();
  EXPECT_EQ(TheSettings.EchoDelay, 500);
  EXPECT_EQ(TheSettings.NormFaktor, 50.5f);
  EXPECT_EQ(TheSettings.HDDirectory, "/data/My HD/");
  EXPECT_EQ(TheSettings.Flags & FLAGS_TRANSPORT_OPEN, FLAGS_TRANSPORT_OPEN);
}

// One row of the load table: a profile text and the checks to run on the settings it produces.
struct LoadCase {
  const char* what;
  // Null asks the loop to build a profile with a 400-character path, which is awkward to spell as
  // a literal.
  const char* profile;
  std::function<void(const Settings&)> check;
};

TEST_F(SettingsProfileTest, ProfileTextsGiveTheExpectedValues) {
  // In the Flags rows the bits of 0xC are dropped and those of 0x980 are set: 15 becomes 3 | 0x980
  // = 0x983, and -1 becomes 0xFFFFFFF3. Text that does not scan gives the plain default instead.
  const LoadCase cases[] = {
      {"odd spacing and case", "  [ factors ]\n  echodelay =  450  \n[SPECIAL]\nMOUSEMODE\t=\t3\n",
       [](const Settings& s) {
         // Section and key names match whatever their case, and blanks or tabs around names, the
         // equals sign and values are dropped.
         EXPECT_EQ(s.EchoDelay, 450);
         EXPECT_EQ(s.MouseMode, 3);
       }},
      {"duplicate keys: the first counts", "[Factors]\nEchoDecay=10\nEchoDecay=20\n",
       [](const Settings& s) { EXPECT_EQ(s.EchoDecay, 10); }},
      {"a key in the wrong section is not read", "[Special]\nEchoDelay=1\n[Paths]\nMouseMode=9\n",
       [](const Settings& s) {
         // 300 and 0 are the defaults, so neither misplaced key was picked up.
         EXPECT_EQ(s.EchoDelay, 300);
         EXPECT_EQ(s.MouseMode, 0);
       }},
      {"comments", "[Factors]\n;EchoDelay=1\n# HallRaum=2\nHallAnteil=3\n",
       [](const Settings& s) {
         EXPECT_EQ(s.EchoDelay, 300);
         EXPECT_EQ(s.HallRaum, 100);
         EXPECT_EQ(s.HallAnteil, 3);
       }},
      {"Flags with the record modes set", "[Factors]\nFlags=15\n",
       [](const Settings& s) { EXPECT_EQ(s.Flags, 0x3u | 0x980u); }},
      {"Flags with all bits", "[Factors]\nFlags=-1\n",
       [](const Settings& s) { EXPECT_EQ(s.Flags, 0xFFFFFFF3u); }},
      {"Flags that does not scan", "[Factors]\nFlags=none\n",
       [](const Settings& s) { EXPECT_EQ(s.Flags, 0x400A980u); }},
      {"real text written with six decimals", "[Factors]\nNormFaktor=100.000000\nResaFaktor=0.250000\n",
       [](const Settings& s) {
         EXPECT_EQ(s.NormFaktor, 100.0f);
         // 0.25 lies within the permitted 0.1 to 50 and passes unchanged. The next rows hold 1000
         // to 50 and 0 to 0.1, while nan falls back to 1.0, since NaN compares false with both
         // limits and cannot simply be clamped.
         EXPECT_EQ(s.ResaFaktor, 0.25);
       }},
      {"resampling factor held to the dialog's range", "[Factors]\nResaFaktor=1000\n",
       [](const Settings& s) { EXPECT_EQ(s.ResaFaktor, 50.0); }},
      {"resampling factor that is no number", "[Factors]\nResaFaktor=nan\n",
       [](const Settings& s) { EXPECT_EQ(s.ResaFaktor, 1.0); }},
      {"resampling factor of 0", "[Factors]\nResaFaktor=0\n", [](const Settings& s) { EXPECT_EQ(s.ResaFaktor, 0.1); }},
      {"numbers that do not scan keep the default", "[Factors]\nNormFaktor=x\nCrossFadeTime=\nEchoDelay=abc\n",
       [](const Settings& s) {
         EXPECT_EQ(s.NormFaktor, 100.0f);
         // An empty value counts as unreadable, not as 0. A leading number is enough, though: the
         // next row reads "1200 samples" as 1200.
         EXPECT_EQ(s.CrossFadeTime, 35);
         EXPECT_EQ(s.EchoDelay, 300);
       }},
      {"a number followed by text", "[Factors]\nCrossFadeLength=1200 samples\n",
       [](const Settings& s) { EXPECT_EQ(s.CrossFadeLength, 1200); }},
      {"font name of the time display: its first word", "[Paths]\nTimeWindowFontName=Courier New\n",
       [](const Settings& s) { EXPECT_EQ(s.TimeWindowFontName, "Courier"); }},
      {"empty font name of the time display", "[Paths]\nTimeWindowFontName=\n",
       [](const Settings& s) { EXPECT_EQ(s.TimeWindowFontName, "Arial"); }},
      {"long paths are kept whole", nullptr,
       [](const Settings& s) { EXPECT_EQ(s.SessionDirectory, "/" + std::string(400, 's') + "/"); }},
      {"a 16-bit rectangle value out of range", "[Factors]\nTimeWindowRight=70000\nMixerWindowLeft=-70000\n",
       [](const Settings& s) {
         // Values are held at the 16-bit limits instead of wrapping; cutting 70000 to 16 bits
         // would give 4464.
         EXPECT_EQ(s.TimeWindowRight, 32767);
         EXPECT_EQ(s.MixerWindowLeft, -32768);
       }},
      {"colour with a leading blank", "[Colors]\nBackGround= 255\n",
       [](const Settings& s) { EXPECT_EQ(s.BackGround, 255u); }},
      {"oscillograph colours are read back", "[Colors]\nOsciGridColor=1\nOsciWaveColor=2\nOsciBackColor=3\n",
       [](const Settings& s) {
         // Three different values, so that two colours read into each other's fields would be
         // noticed.
         EXPECT_EQ(s.OsciGridColor, 1u);
         EXPECT_EQ(s.OsciWaveColor, 2u);
         EXPECT_EQ(s.OsciBackColor, 3u);
       }},
      {"the sync word starts fresh", "[Sync]\nSyncFlags=7\nSyncFX=1.5\nSyncMediaIn=3\n",
       [](const Settings& s) {
         // The 7 in the file is ignored, while the other keys of the same section are still read.
         EXPECT_EQ(s.SyncFlags, 0x1000u);
         EXPECT_EQ(s.SyncFX, 1.5);
         EXPECT_EQ(s.SyncMediaIn, 3);
       }},
      {"record values", "[Record]\nHD=1\nSamplingrate=48000\nMono=1\n8bit=1\n",
       [](const Settings& s) {
         // The keys HD, Samplingrate, Mono and 8bit differ from the names of the fields they fill.
         EXPECT_EQ((std::vector<int>{s.RecordHD, s.RecordRate, s.RecordMono, s.Record8Bit}),
                   (std::vector<int>{1, 48000, 1, 1}));
       }},
  };
  // Each row replaces the profile and starts again, so rows do not depend on one another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteProfile(c.profile ? c.profile : "[Paths]\nSessionDirectory=/" + std::string(400, 's') + "/\n");
    Start();
    c.check(TheSettings);
  }
}

// Out-of-range numbers are limited in memory, but that correction is not a change by the user and
// must leave the text in the file alone.
TEST_F(SettingsProfileTest, SizesAndCountsAreClampedAndNotWrittenBack) {
  const struct {
    const char* key;
    const char* value;
    // A pointer to member lets a row name the field its key should fill; it works for int fields
    // only.
    int Settings::*field;
    // The products stay within int: 192000 * 600 is 115200000.
    int expected;
  } cases[] = {
      {"BufferNumber", "1", &Settings::BufferNumber, 2},
      {"BufferNumber", "11", &Settings::BufferNumber, 10},
      {"BufferNumber", "10", &Settings::BufferNumber, 10},
      {"RamBuffer", "0", &Settings::RamBuffer, 20},
      {"RamBuffer", "70000", &Settings::RamBuffer, 65536},
      {"TestBuffer", "-5", &Settings::TestBuffer, 20},
      {"StudioBuffer", "300000", &Settings::StudioBuffer, 262144},
      {"RecordBuffer", "19", &Settings::RecordBuffer, 20},
      {"RealtimeBuffer", "0", &Settings::RealtimeBuffer, 20},
      {"UndoLevels", "0", &Settings::UndoLevels, 1},
      {"UndoLevels", "1000", &Settings::UndoLevels, 100},
      {"CDPauseInSamples", "2147483647", &Settings::CDPauseInSamples, 192000 * 600},
      {"CDPauseInSamples", "-1", &Settings::CDPauseInSamples, 0},
      {"StartPauseSamples", "2147483647", &Settings::StartPauseSamples, 192000 * 600},
      {"PreRollSamples", "-2147483648", &Settings::PreRollSamples, 0},
      {"PreRollSamples", "2147483647", &Settings::PreRollSamples, 192000 * 100},
      {"RecordWhilePlayOffset", "2147483647", &Settings::RecordWhilePlayOffset, 192000 * 600},
      {"CrossFadeTime", "2147483647", &Settings::CrossFadeTime, 600000},
      {"CrossFadeLength", "-7", &Settings::CrossFadeLength, 0},
      {"PreViewTime", "0", &Settings::PreViewTime, 1},
      {"PreViewTime", "61", &Settings::PreViewTime, 60},
      {"Spurenzahl", "99", &Settings::Spurenzahl, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const std::string profile = std::string("[Factors]\n") + c.key + "=" + c.value + "\n";
    WriteProfile(profile);
    Start();
    EXPECT_EQ(TheSettings.*c.field, c.expected);
    ASSERT_EQ(ShutDown(), 1);
    // The profile began with this key, so it is still the first entry, ahead of the rectangles
    // added by the save. RamBuffer=0, for example, must still read 0 here although memory holds
    // 20.
    EXPECT_EQ(Entries().at(0), std::string("Factors/") + c.key + "=" + c.value);
  }

  // The lower limit is 2, and the sample base must get the limited value too. Deduction turns the
  // literals into const char*, so the pairs share one type despite their different text lengths.
  for (const auto& [text, limit] : {std::pair{"0", 2}, std::pair{"-3", 2}, std::pair{"40", 40}}) {
    WriteProfile(std::string("[Special]\nMaxBlockNumber=") + text + "\n");
    Start();
    EXPECT_EQ(TheSettings.MaxBlockNumber, limit) << text;
    EXPECT_EQ(TheSampleBase->sb_PageLimit, limit) << text;
  }
}

// The save compares memory with what was loaded, not with the file. EchoDelay was loaded as 500
// and is still 500, so the foreign 700 stays; HallRaum went from 90 to 120, so 120 replaces the
// foreign 95.
TEST_F(SettingsProfileTest, EditsMadeWhileRunningSurviveShutDown) {
  WriteProfile("[Factors]\nEchoDelay=500\nHallRaum=90\n");
  Start();
  // Another program edits the file while we run.
  WriteProfile(
      "; edited by hand\n[Factors]\nEchoDelay=700\nHallRaum=95\n[Tip]\nFilePos=12\n");
  TheSettings.HallRaum = 120;  // we change one of them ourselves
  TheSettings.MaxBlockNumber = 99;  // never written
  ASSERT_EQ(ShutDown(), 1);

  const std::string text = ReadProfile();
  // rfind with position 0 tests for a prefix. It also shows that the comment line and the order of
  // the keys are kept.
  EXPECT_EQ(text.rfind("; edited by hand\n[Factors]\nEchoDelay=700\nHallRaum=120\n", 0), 0u) << text;
  // A section outside the settings passes through the save untouched.
  EXPECT_NE(text.find("[Tip]\nFilePos=12\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("MaxBlockNumber"), std::string::npos) << text;
}

// The window bits are recomputed from the queries at save time: 0x80000 for the time display,
// 0x100000 for the transport and 0x2000000 for the mixer. Row two opens the first and last and
// gives 0x608A980; row three finds two stale bits and clears them.
TEST_F(SettingsProfileTest, ToolWindowBitsFollowTheWindows) {
  const struct {
    bool time, transport, mixer;
    uint32_t inFile;
    std::optional<uint32_t> written;  // nothing: "Flags" not written
  } cases[] = {
      {false, false, false, 0x400A980, std::nullopt},
      {true, false, true, 0x400A980, 0x400A980 | 0x80000 | 0x2000000},
      {false, false, false, 0x400A980 | 0x80000 | 0x100000, 0x400A980},
      {true, true, true, 0x400A980 | 0x80000 | 0x100000 | 0x2000000, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inFile);
    WriteProfile("[Factors]\nFlags=" + std::to_string(c.inFile) + "\n");
    Start();
    // Set before ShutDown, which is when the queries are asked.
    gTimeDisplayOpen = c.time;
    gTransportOpen = c.transport;
    gMixerOpen = c.mixer;
    SetTimeDisplayOpenQuery([] { return gTimeDisplayOpen; });
    SetTransportOpenQuery([] { return gTransportOpen; });
    SetMixerOpenQuery([] { return gMixerOpen; });
    // The transport's query may store its rectangle before it is written.
    ASSERT_EQ(ShutDown(), 1);
    IniFile ini(ReadProfile());
    const auto flags = ini.Get("Factors", "Flags");
    ASSERT_TRUE(flags.has_value());
    // Where no write is expected the file must still hold the number it started with. The cast
    // brings the scanned number to the unsigned type of the table.
    EXPECT_EQ(static_cast<uint32_t>(*ScanProfileLong(*flags)), c.written.value_or(c.inFile));
  }
}

TEST_F(SettingsProfileTest, FontKeys) {
  // Height 0: the other keys are neither read nor written.
  WriteProfile("[Font]\nHeight=0\nWeight=700\nFontName=Courier\n");
  Start();
  EXPECT_EQ(DisplayFont.Height, 0);
  // 0 comes from the cleared record in Start, neither from the file's 700 nor from the usual
  // default of 400.
  EXPECT_EQ(DisplayFont.Weight, 0);
  EXPECT_EQ(DisplayFont.FaceName, "");
  // Changes made while Height is 0 must not reach the file.
  DisplayFont.Weight = 300;
  DisplayFont.FaceName = "Other";
  ASSERT_EQ(ShutDown(), 1);
  EXPECT_EQ(ReadProfile().rfind("[Font]\nHeight=0\nWeight=700\nFontName=Courier\n", 0), 0u);

  // A chosen font: only the keys that changed are written; a family name
  // with blanks is kept whole.
  WriteProfile("[Font]\nHeight=-16\nWeight=700\nFontName=DejaVu Sans Mono Condensed Bold Oblique\n");
  Start();
  EXPECT_EQ(DisplayFont.Height, -16);
  EXPECT_EQ(DisplayFont.Weight, 700);
  EXPECT_EQ(DisplayFont.FaceName, "DejaVu Sans Mono Condensed Bold Oblique");
  // Height already has a line and is replaced there; Italic has none and is added at the end of
  // the section.
  DisplayFont.Height = -20;
  DisplayFont.Italic = 1;
  ASSERT_EQ(ShutDown(), 1);
  EXPECT_EQ(ReadProfile().rfind(
                "[Font]\nHeight=-20\nWeight=700\nFontName=DejaVu Sans Mono Condensed Bold Oblique\nItalic=1\n", 0),
            0u);
  // After a successful save the baseline matches what was written, so a further save would find no
  // font change.
  EXPECT_EQ(DisplayFontAtStart.Height, -20);
  EXPECT_EQ(DisplayFontAtStart.Italic, 1);
}

TEST_F(SettingsProfileTest, FontKeysOutsideTheirRangesAreHeldToThemAndNotWrittenBack) {
  const struct {
    const char* keys;
    // Height is limited in both directions, weight from 0 upwards, and the last three values to 0
    // to 255. The third row is within all limits and must pass unchanged.
    int32_t height, weight;
    int italic, underline, pitch;
  } rows[] = {
      {"Height=-2147483648\nWeight=99999\nItalic=300\nUnderline=-1\nPitchAndFamily=999\n",
       -kMaxFontHeight, kMaxFontWeight, 255, 0, 255},
      {"Height=2147483647\nWeight=-5\nItalic=1\nUnderline=256\nPitchAndFamily=-7\n", kMaxFontHeight, 0,
       1, 255, 0},
      {"Height=-13\nWeight=700\nItalic=0\nUnderline=1\nPitchAndFamily=34\n", -13, 700, 0, 1, 34},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.keys);
    const std::string text = std::string("[Font]\n") + row.keys + "FontName=Courier\n";
    WriteProfile(text);
    Start();
    EXPECT_EQ(DisplayFont.Height, row.height);
    EXPECT_EQ(DisplayFont.Weight, row.weight);
    EXPECT_EQ(DisplayFont.Italic, row.italic);
    EXPECT_EQ(DisplayFont.Underline, row.underline);
    EXPECT_EQ(DisplayFont.PitchAndFamily, row.pitch);
    // Start copied the font after it was limited, so record and baseline agree and the save has
    // nothing to write for it.
    ASSERT_EQ(ShutDown(), 1);
    EXPECT_EQ(ReadProfile().rfind(text, 0), 0u) << "what the user wrote stays as it was";
  }
}

// The values differ from the defaults, since an unchanged setting would not be written, and they
// lie within the load limits, so clamping cannot alter them: Spurenzahl 7 is under 10 and
// ResaFaktor 0.125 above 0.1.
TEST_F(SettingsProfileTest, EveryKindOfValueSurvivesARoundTrip) {
  Start();
  Settings& s = TheSettings;
  s.TransportWindowLeft = -5;
  s.CrossFadeLinLogIn = -300;
  s.ResaFaktor = 0.125;
  s.DitherBits = 1.75f;
  s.SyncFX = 29.97;
  // The top bit is set, so this checks that a number beyond the signed 32-bit range comes back
  // whole.
  s.UndoFunctionFlags = 0x80000001;
  s.ObjectDef2 = 0xFFFF0000;
  s.NewVipFlags = 0x1288;
  s.RubberBands = 0xFFFFFF;
  s.OsciWaveColor = 0x123456;
  s.OsciBackColor = 0x654321;
  // Blanks at both ends must survive even though loading trims them around plain values; the next
  // line does the same test for quotes that belong to the value.
  s.ImportDirectory = " /odd/ path with blanks ";
  s.MidiProjectName = "\"quoted\"";
  s.CDAudioFileName = "/usr/bin/cdrecord-like tool";
  s.Spurenzahl = 7;
  s.SyncMediaIn = -2;
  s.SyncFlags = 0x1003;
  s.RecordRate = 96000;
  // A real copy is needed: s refers to TheSettings, which the next Start resets and reloads.
  const Settings wanted = s;
  ASSERT_EQ(ShutDown(), 1);

  Start();
  EXPECT_EQ(s.TransportWindowLeft, wanted.TransportWindowLeft);
  EXPECT_EQ(s.CrossFadeLinLogIn, wanted.CrossFadeLinLogIn);
  EXPECT_EQ(s.ResaFaktor, wanted.ResaFaktor);
  EXPECT_EQ(s.DitherBits, wanted.DitherBits);
  // 29.97 has no exact binary form, so a few units in the last place are allowed. The fractions
  // 0.125 and 1.75 are exact and are compared strictly.
  EXPECT_DOUBLE_EQ(s.SyncFX, wanted.SyncFX);
  EXPECT_EQ(s.UndoFunctionFlags, wanted.UndoFunctionFlags);
  EXPECT_EQ(s.ObjectDef2, wanted.ObjectDef2);
  EXPECT_EQ(s.NewVipFlags, wanted.NewVipFlags);
  EXPECT_EQ(s.RubberBands, wanted.RubberBands);
  EXPECT_EQ(s.OsciWaveColor, wanted.OsciWaveColor);
  EXPECT_EQ(s.OsciBackColor, wanted.OsciBackColor);
  EXPECT_EQ(s.ImportDirectory, wanted.ImportDirectory);
  EXPECT_EQ(s.MidiProjectName, wanted.MidiProjectName);
  EXPECT_EQ(s.CDAudioFileName, wanted.CDAudioFileName);
  EXPECT_EQ(s.Spurenzahl, wanted.Spurenzahl);
  EXPECT_EQ(s.SyncMediaIn, wanted.SyncMediaIn);
  EXPECT_EQ(s.RecordRate, wanted.RecordRate);
  // The sync word is saved but every run starts with chase lock only.
  EXPECT_NE(ReadProfile().find("SyncFlags=4099"), std::string::npos);
  // 0x1003 is 4099 in the file, yet the low bits 3 are gone after loading.
  EXPECT_EQ(s.SyncFlags, 0x1000u);
}

TEST_F(SettingsProfileTest, AProfileThatCannotBeWrittenIsReported) {
  Start();
  // A folder where the profile should be: nothing can replace it.
  fs::create_directories(ProgramProfilePath());
  // Gives the save a changed setting to write besides the entries it always writes.
  TheSettings.EchoDelay = 1;
  EXPECT_EQ(ShutDown(), 0);
  EXPECT_TRUE(fs::is_directory(ProgramProfilePath()));
  // One failed save must produce a single message, naming the profile and the system's reason.
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find(ProgramProfilePath()), std::string::npos);
  EXPECT_NE(ui->shown[0].text.find("could not be written: Is a directory"), std::string::npos) << ui->shown[0].text;
}

// The profile's folder on a disk without a free block: the file and the
// system's reason, and the old profile stays.
TEST_F(SettingsProfileTest, AProfileOnAFullDiskSaysWhy) {
  // Runs before the disk is mounted, so loading has nothing to do with the full disk.
  Start();
  const std::string folder = fs::path(ProgramProfilePath()).parent_path().string();
  SmallDisk disk(folder, 64 << 10);
  // Mounting may not be possible where the tests run; the test is then skipped with the reason,
  // not failed.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  // Written after mounting so that it lies on the small disk, and before filling while there is
  // still room for it.
  std::ofstream(ProgramProfilePath()) << "[Paths]\n";
  ASSERT_TRUE(disk.FillLeaving(0));
  TheSettings.EchoDelay = 1;
  EXPECT_EQ(ShutDown(), 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find(ProgramProfilePath()), std::string::npos) << ui->shown[0].text;
  EXPECT_NE(ui->shown[0].text.find("No space left on device"), std::string::npos) << ui->shown[0].text;
  std::ifstream in(ProgramProfilePath());
  // The old text must be intact, so a save may not truncate the profile before the new contents
  // are completely stored.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Paths]\n");
}

}  // namespace
