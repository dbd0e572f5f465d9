// Mixer setup files: what is written, what is read back, and what a file
// that cannot be read or written leaves.
#include "mixer/setup_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mixer/fader_law.h"
#include "platform/file/file.h"
#include "platform/profile/profile.h"
#include "tests/mixer/console_fixture.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends and marks byte for byte, which the comparisons of whole files need.
// A file that cannot be opened gives an empty string, not a failure.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test starts with a new VIP of five tracks that the mixer is pointed at, so setup files work
// on this VIP without being told which.
class SetupFileTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    vip = CreateNewVIP(3, 5);
    ASSERT_NE(vip, nullptr);
    ASSERT_EQ(TrackCount(vip), 5);
    MixerSetMixerProjekt(vip);
  }
  // Every setting of every track and of the master set to something other
  // than its default, differently per track.
  void Scramble() {
    // The faders run 60, 67, 74, 81, 88, so none is at the default 90. Pan and sends are whole
    // hundredths, the unit the file stores, so the round trip loses nothing but float noise.
    for (int i = 0; i < 5; i++) {
      MixTrack& m = GetTrack(vip, i)->si_Mix;
      m.mt_FaderPos = static_cast<float>(60 + 7 * i);
      m.mt_Pan = static_cast<float>((23 + 31 * i) * 0.01);
      m.mt_Flags = MT_AUDIBLE | (i % 2 ? MT_LINK | MT_AUTOREAD : MT_PLUGINS);
      m.mt_Aux1Send = static_cast<float>((11 + i) * 0.01);
      m.mt_Aux2Send = static_cast<float>((170 - i) * 0.01);
      for (int b = 0; b < 3; b++) m.mt_EQ[b] = {static_cast<float>(-12.5 + i + b), 150.0f + 100 * i + b, 0.5f + b};
      DynamicsRecord& d = m.mt_Dynamics;
      d.dyn_Attack = 5.0f + i, d.dyn_Release = 300.0f + i, d.dyn_Thres = -20.25f - i, d.dyn_Ratio = 2.5f + i;
      d.dyn_Gate = -50.0f - i, d.dyn_Distortion = 10 + i, d.dyn_DistDB = -30 - i, d.dyn_Typ = 1 + i;
      EchoRecord& e = m.mt_Echo;
      // Track 3 (i == 2) gets decay 0, the one case of an echo without a ring; the others get 4000
      // and up. The modes run 0 to 3, and the fifth track takes 0 again.
      e.echo_Delay = 100 + 10 * i, e.echo_Decay = i == 2 ? 0 : 4000 + i, e.echo_Mode = i % 4;
      // Called after delay and decay are set, since the ring follows from both. The decay is
      // handed over as a fraction of 16384: 4000 becomes about 0.244.
      SetEchoDelay(&e, e.echo_Decay / 16384.0);
    }
    MixMaster& mm = *CurrentMixMaster;
    mm.mm_FaderL = 80, mm.mm_FaderR = 85, mm.mm_Width = 150;
    mm.mm_Aux1Return = 0.4f, mm.mm_Aux2Return = 1.7f;
    mm.mm_Flags = MM_STEREO | MM_AUXMUTE;
    mm.mm_EQ[1] = {3.0f, 2500.0f, 2.0f};
    // Loading puts the master threshold through its knob, so a value between two steps would come
    // back moved. 33 steps of about 0.3 dB give about -9.9, which comes back as it was.
    mm.mm_Dynamics.dyn_Thres = static_cast<float>(-33 * 0.3000030000300003);  // a knob value
    mm.mm_Dynamics.dyn_Ratio = 4.0f;
  }
  std::string Path(const char* name) { return TempDir() + name; }
  ProjektInfo* vip = nullptr;
};

TEST_F(SetupFileTest, AFiveTrackSetupSavedAndLoadedGetsEverySettingBack) {
  Scramble();
  vip->pi_MixerStartTrack = 2;  // numbering follows the track list, not the strips
  const std::string path = Path("all.mix");
  ASSERT_TRUE(SaveMixSetupTo(path));
  const IniFile saved(Read(path));
  // One key stands for each kind of section. ECHO_TRACK_ begins with E as EQ_TRACK_ does, so the
  // second letter tells them apart.
  for (int n = 1; n <= 5; n++)
    for (const char* s : {"MIX_TRACK_", "EQ_TRACK_", "COMP_TRACK_", "ECHO_TRACK_"})
      EXPECT_TRUE(saved.Get(s + std::to_string(n), s[0] == 'M' ? "VOL" : s[0] == 'E' && s[1] == 'Q' ? "Freq_1"
                                                                        : s[0] == 'C' ? "Typ" : "Delay"))
          << s << n;
  // Sections are numbered from 1 up to the track count, so neither 0 nor 6 may turn up for five
  // tracks.
  EXPECT_FALSE(saved.Get("MIX_TRACK_6", "VOL"));
  EXPECT_FALSE(saved.Get("MIX_TRACK_0", "VOL"));

  // Keep what was set, put every record back on its defaults, load.
  std::vector<MixTrack> before;
  for (int i = 0; i < 5; i++) before.push_back(GetTrack(vip, i)->si_Mix);
  const MixMaster master = *CurrentMixMaster;
  const std::string defaults = Path("defaults.mix");
  {
    // A setup with an empty [MIXER] section leaves out every setting, and what is left out takes
    // its default.
    std::ofstream(defaults) << "[MIXER]\n";
  }
  ASSERT_TRUE(LoadMixSetupFrom(defaults));
  // Shows that the scrambled values are gone. Without this step the comparisons below would also
  // pass if the second load did nothing.
  EXPECT_EQ(GetTrack(vip, 0)->si_Mix.mt_FaderPos, 90.0f);
  ASSERT_TRUE(LoadMixSetupFrom(path));
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    const MixTrack& a = before[i];
    const MixTrack& b = GetTrack(vip, i)->si_Mix;
    EXPECT_EQ(b.mt_FaderPos, a.mt_FaderPos);
    // Compared in whole hundredths: the value was computed here in double and cut to float, and
    // comes back from an integer, so the last bits may differ.
    EXPECT_EQ(std::lround(b.mt_Pan * 100), std::lround(a.mt_Pan * 100));
    EXPECT_EQ(b.mt_Flags, a.mt_Flags);
    EXPECT_EQ(std::lround(b.mt_Aux1Send * 100), std::lround(a.mt_Aux1Send * 100));
    EXPECT_EQ(std::lround(b.mt_Aux2Send * 100), std::lround(a.mt_Aux2Send * 100));
    for (int k = 0; k < 3; k++) {
      EXPECT_FLOAT_EQ(b.mt_EQ[k].eqb_Level, a.mt_EQ[k].eqb_Level);
      EXPECT_FLOAT_EQ(b.mt_EQ[k].eqb_Freq, a.mt_EQ[k].eqb_Freq);
      EXPECT_FLOAT_EQ(b.mt_EQ[k].eqb_Q, a.mt_EQ[k].eqb_Q);
    }
    EXPECT_FLOAT_EQ(b.mt_Dynamics.dyn_Attack, a.mt_Dynamics.dyn_Attack);
    EXPECT_FLOAT_EQ(b.mt_Dynamics.dyn_Release, a.mt_Dynamics.dyn_Release);
    EXPECT_FLOAT_EQ(b.mt_Dynamics.dyn_Thres, a.mt_Dynamics.dyn_Thres);
    EXPECT_FLOAT_EQ(b.mt_Dynamics.dyn_Ratio, a.mt_Dynamics.dyn_Ratio);
    EXPECT_FLOAT_EQ(b.mt_Dynamics.dyn_Gate, a.mt_Dynamics.dyn_Gate);
    EXPECT_EQ(b.mt_Dynamics.dyn_Distortion, a.mt_Dynamics.dyn_Distortion);
    EXPECT_EQ(b.mt_Dynamics.dyn_DistDB, a.mt_Dynamics.dyn_DistDB);
    EXPECT_EQ(b.mt_Dynamics.dyn_Typ, a.mt_Dynamics.dyn_Typ);
    EXPECT_EQ(b.mt_Echo.echo_Delay, a.mt_Echo.echo_Delay);
    EXPECT_EQ(b.mt_Echo.echo_Decay, a.mt_Echo.echo_Decay);
    EXPECT_EQ(b.mt_Echo.echo_Mode, a.mt_Echo.echo_Mode);
    // Decay 0: no echo ring.
    EXPECT_EQ(b.mt_Echo.echo_Buffer == nullptr, a.mt_Echo.echo_Decay == 0);
    // The track's volume is not kept in the record but follows from the fader, so a load has to
    // set it as well.
    EXPECT_EQ(GetTrack(vip, i)->si_Volume, FaderToVolume(a.mt_FaderPos));
  }
  const MixMaster& mm = *CurrentMixMaster;
  EXPECT_EQ(mm.mm_FaderL, 80.0f);
  EXPECT_EQ(mm.mm_FaderR, 85.0f);
  EXPECT_EQ(mm.mm_Width, 150);
  EXPECT_FLOAT_EQ(mm.mm_Aux1Return, 0.4f);
  EXPECT_FLOAT_EQ(mm.mm_Aux2Return, 1.7f);
  EXPECT_EQ(mm.mm_Flags, master.mm_Flags);
  EXPECT_FLOAT_EQ(mm.mm_EQ[1].eqb_Freq, 2500.0f);
  EXPECT_FLOAT_EQ(mm.mm_Dynamics.dyn_Ratio, 4.0f);

  // Saved again, the file is the same.
  const std::string again = Path("again.mix");
  ASSERT_TRUE(SaveMixSetupTo(again));
  // Both files were written from nothing, so equal bytes mean that loading neither loses nor
  // shifts a setting that is saved.
  EXPECT_EQ(Read(again), Read(path));
}

TEST_F(SetupFileTest, KnobValuesThresholdsAndSurplusSectionsAsTheyShouldBe) {
  const std::string path = Path("edge.mix");
  {
    std::ofstream(path) << "[MIXER]\nMASTER_FLAGS=0\n[MASTER_COMP]\nThres=-10\n"
                           "[MIX_TRACK_1]\nVOL=62\nPAN=57\n[MIX_TRACK_2]\nVOL=63\n"
                           "[MIX_TRACK_9]\nVOL=3\n[Other]\nKeep=yes\n";
  }
  ASSERT_TRUE(LoadMixSetupFrom(path));
  // mt_Gain is a linear factor, so 20 * log10 gives decibels: position 62 is a factor of about
  // 0.398, or -8.0 dB, and 63 one of about 0.394, or -8.1 dB.
  EXPECT_NEAR(20 * std::log10(GetTrack(vip, 0)->si_Mix.mt_Gain), -8.0, 1e-4);
  EXPECT_NEAR(20 * std::log10(GetTrack(vip, 1)->si_Mix.mt_Gain), -8.1, 1e-4);
  // The master threshold goes through its knob: -10 dB ends as about -9.9.
  EXPECT_NEAR(CurrentMixMaster->mm_Dynamics.dyn_Thres, -9.9, 1e-4);
  // Saved over the file just loaded, not to a new one, because a save keeps what it finds there
  // and does not own, such as the section of a ninth track.
  ASSERT_TRUE(SaveMixSetupTo(path));
  IniFile saved(Read(path));
  EXPECT_EQ(saved.Get("MIX_TRACK_1", "PAN"), "57");  // 0.57 * 100 rounded, not cut to 56
  EXPECT_EQ(saved.Get("MIX_TRACK_1", "VOL"), "62");
  EXPECT_EQ(saved.Get("MIX_TRACK_9", "VOL"), "3");  // surplus sections stay
  EXPECT_EQ(saved.Get("Other", "Keep"), "yes");
  // Loaded and saved again, the threshold stays where it is.
  ASSERT_TRUE(LoadMixSetupFrom(path));
  ASSERT_TRUE(SaveMixSetupTo(path));
  // saved was parsed before the second save, so this compares two writings. A threshold that
  // slipped one knob step on each round would differ by about 0.3 dB.
  EXPECT_EQ(IniFile(Read(path)).Get("MASTER_COMP", "Thres"), saved.Get("MASTER_COMP", "Thres"));

  // Out-of-range values are held to what the controls and dialogs give.
  {
    // Opening the stream empties the file, so nothing of the earlier sections is left. Most keys
    // lie beyond one end of their range, and the load must hold each to that end instead of
    // refusing the file.
    std::ofstream(path) << "[MIXER]\nMASTER_VOL_L=-5\nMASTER_PAN=999\n[MIX_TRACK_1]\nVOL=100000\nPAN=-7\nAUX1=900\n"
                           "[EQ_TRACK_1]\nFreq_1=1e9\nQ_1=0\nLevel_1=-99\n[COMP_TRACK_1]\nAttack=-3\nRelease=1e6\n"
                           "Thres=40\nRatio=0\nGate=5\nDistortion=500\nDistDB=9\nTyp=99\n"
                           "[ECHO_TRACK_1]\nDelay=-1\nDecay=99999\nFeedback=7\n";
  }
  ASSERT_TRUE(LoadMixSetupFrom(path));
  const MixTrack& m = GetTrack(vip, 0)->si_Mix;
  EXPECT_EQ(m.mt_FaderPos, 110.0f);
  EXPECT_EQ(m.mt_Pan, 0.0f);
  // AUX1=900 means 9.0 in hundredths and is held to 2.0.
  EXPECT_FLOAT_EQ(m.mt_Aux1Send, 2.0f);
  EXPECT_EQ(m.mt_EQ[0].eqb_Freq, 26000.0f);
  EXPECT_FLOAT_EQ(m.mt_EQ[0].eqb_Q, 0.1f);
  EXPECT_EQ(m.mt_EQ[0].eqb_Level, -30.0f);
  const DynamicsRecord& d = m.mt_Dynamics;
  EXPECT_EQ(d.dyn_Attack, 0.0f);
  EXPECT_EQ(d.dyn_Release, 2000.0f);
  EXPECT_EQ(d.dyn_Thres, 0.0f);
  EXPECT_EQ(d.dyn_Ratio, 1.0f);
  EXPECT_EQ(d.dyn_Gate, 0.0f);
  EXPECT_EQ(d.dyn_Distortion, 100);
  EXPECT_EQ(d.dyn_DistDB, 0);
  EXPECT_EQ(d.dyn_Typ, 6);
  EXPECT_EQ(m.mt_Echo.echo_Delay, 0);
  EXPECT_EQ(m.mt_Echo.echo_Decay, 32768);
  // The mode is stored under the key Feedback; 7 is held to the last mode, 3.
  EXPECT_EQ(m.mt_Echo.echo_Mode, 3);
  EXPECT_EQ(CurrentMixMaster->mm_FaderL, 0.0f);
  // The width is stored under MASTER_PAN; 999 is held to 200.
  EXPECT_EQ(CurrentMixMaster->mm_Width, 200);
  // The volume must come from the held position 110, not from the 100000 in the file. 32768 * 4 is
  // only a roomy upper bound.
  EXPECT_LT(GetTrack(vip, 0)->si_Volume, 32768 * 4);
}

// Files another editor wrote: line ends, a byte order mark, blanks around
// "=", keys in other case, comments, UTF-16, sections left out. Each loads
// the same settings; what the file leaves out takes its defaults.
std::string Utf16(std::string_view text, bool little) {
  // Every character becomes two bytes after the mark: "A" is 41 00 in little endian and 00 41 in
  // big. This is right for ASCII text only. The zero is appended as a char, since as a string it
  // would add nothing.
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : text) {
    out += little ? c : '\0';
    out += little ? '\0' : c;
  }
  return out;
}

TEST_F(SetupFileTest, AFileWrittenByAnotherEditorLoadsTheSameSettings) {
  // Leaves out the right master fader, four of the tracks and most keys of track 2, so one text
  // tests both the values read and the defaults filled in.
  const std::string plain =
      "[MIXER]\nMASTER_VOL_L=70\n[MIX_TRACK_2]\nVOL=57\nPAN=140\nAUX1=33\n"
      "[EQ_TRACK_2]\nLevel_2=4.5\n[COMP_TRACK_2]\nRatio=3\n[ECHO_TRACK_2]\nDecay=4000\n";
  auto crlf = [](std::string t, const char* eol) {
    std::string out;
    for (char c : t) c == '\n' ? out += eol : out += c;
    return out;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"LF", plain},
      {"CRLF and a byte order mark", "\xEF\xBB\xBF" + crlf(plain, "\r\n")},
      {"CR alone", crlf(plain, "\r")},
      {"blanks, other case, comments",
       "; my desk\r\n[ mixer ]\r\n  master_vol_l = 70  \r\n\r\n[Mix_Track_2]\r\n\tvol\t=\t57\r\n"
       "Pan = 140 ; wide\r\naux1= \"33\"\r\n[eq_track_2]\r\nLEVEL_2 = 4.500000\r\n[comp_track_2]\r\n"
       "ratio = 3.0\r\n# echo\r\n[echo_track_2]\r\nDECAY = 4000"},
      {"UTF-16 little endian", Utf16(crlf(plain, "\r\n"), true)},
      {"UTF-16 big endian", Utf16(plain, false)},
  };
  const std::string path = Path("other.mix");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Scrambled anew for each case; otherwise the settings the case before had loaded would let a
    // load that does nothing pass.
    Scramble();
    {
      std::ofstream(path, std::ios::binary) << c.bytes;
    }
    ASSERT_TRUE(LoadMixSetupFrom(path));
    EXPECT_TRUE(ui->Ids().empty());
    EXPECT_EQ(CurrentMixMaster->mm_FaderL, 70.0f);
    EXPECT_EQ(CurrentMixMaster->mm_FaderR, 90.0f);  // left out: the default
    const MixTrack& m = GetTrack(vip, 1)->si_Mix;
    EXPECT_EQ(m.mt_FaderPos, 57.0f);
    EXPECT_FLOAT_EQ(m.mt_Pan, 1.4f);
    EXPECT_FLOAT_EQ(m.mt_Aux1Send, 0.33f);
    EXPECT_FLOAT_EQ(m.mt_EQ[1].eqb_Level, 4.5f);
    // The section is there but has no Freq_2, so defaults are filled in key by key, not only for
    // whole sections.
    EXPECT_FLOAT_EQ(m.mt_EQ[1].eqb_Freq, 1000.0f);
    EXPECT_FLOAT_EQ(m.mt_Dynamics.dyn_Ratio, 3.0f);
    EXPECT_EQ(m.mt_Echo.echo_Decay, 4000);
    // The file gives a decay but no delay. The default delay must still lead to a ring.
    EXPECT_NE(m.mt_Echo.echo_Buffer, nullptr);
    // Tracks the file has no sections for: every default.
    for (int i : {0, 2, 3, 4}) {
      const MixTrack& d = GetTrack(vip, i)->si_Mix;
      EXPECT_EQ(d.mt_FaderPos, 90.0f) << i;
      EXPECT_FLOAT_EQ(d.mt_Pan, 1.0f) << i;
      EXPECT_EQ(d.mt_Flags & ~MT_AUDIBLE, 0u) << i;
      EXPECT_FLOAT_EQ(d.mt_EQ[0].eqb_Freq, 100.0f) << i;
      // The default echo has no ring, so the load must also drop the rings that Scramble had set
      // up.
      EXPECT_EQ(d.mt_Echo.echo_Buffer, nullptr) << i;
    }
  }
  // Saved over the edited file: its comments, line ends and mark stay.
  {
    std::ofstream(path, std::ios::binary) << cases[3].bytes;
  }
  ASSERT_TRUE(SaveMixSetupTo(path));
  const std::string saved = Read(path);
  // rfind from position 0 asks whether the text starts so. The key keeps its spelling and blanks;
  // only the value after "=" may change.
  EXPECT_EQ(saved.rfind("; my desk\r\n[ mixer ]\r\n  master_vol_l = ", 0), 0u) << saved.substr(0, 60);
  // With CRLF even an empty line reads \r\n\r\n, so two \n side by side would mean that a bare \n
  // was added.
  EXPECT_EQ(saved.find("\n\n"), std::string::npos);
  // The edited file had no section for track 5. The save adds it, with the 90 the last load left
  // there.
  EXPECT_EQ(IniFile(saved).Get("MIX_TRACK_5", "VOL"), "90");
  {
    std::ofstream(path, std::ios::binary) << cases[1].bytes;
  }
  ASSERT_TRUE(SaveMixSetupTo(path));
  EXPECT_EQ(Read(path).rfind("\xEF\xBB\xBF[MIXER]\r\n", 0), 0u);
  // A UTF-16 text cut in the middle of a character is no text.
  {
    // 31 bytes are the mark, 14 whole characters and one byte left over.
    std::ofstream(path, std::ios::binary) << Utf16(plain, true).substr(0, 31);
  }
  EXPECT_FALSE(LoadMixSetupFrom(path));
  EXPECT_EQ(ui->Ids(), (std::vector<int>{62601}));
}

TEST_F(SetupFileTest, NamesGetTheMixExtensionOnlyWhenTheyHaveNone) {
  ASSERT_TRUE(SaveMixSetupTo(Path("plain")));
  EXPECT_TRUE(fs::exists(Path("plain.mix")));
  ASSERT_TRUE(SaveMixSetupTo(Path("other.ini")));
  EXPECT_TRUE(fs::exists(Path("other.ini")));
  EXPECT_FALSE(fs::exists(Path("other.mix")));
  // The buttons go through the file dialog; Cancel does nothing.
  ui->AnswerFile(FileDialogResult{Path("chosen"), 1});
  // The name from the dialog gets its extension in the same way as one passed in directly.
  SaveMixSetup();
  EXPECT_TRUE(fs::exists(Path("chosen.mix")));
  ui->AnswerFile(std::nullopt);
  LoadMixSetup();
  EXPECT_TRUE(ui->Ids().empty());
}

TEST_F(SetupFileTest, AFileThatCannotBeReadOrWrittenChangesNothingAndSaysSo) {
  Scramble();
  const MixTrack before = GetTrack(vip, 3)->si_Mix;
  EXPECT_FALSE(LoadMixSetupFrom(Path("missing.mix")));
  const std::string binary = Path("binary.mix");
  {
    std::ofstream out(binary, std::ios::binary);
    // The line before the zero byte is valid and aimed at track 4, so a load that applied settings
    // before it found the zero would show there as fader 1 instead of 81. The zero is streamed as
    // a char because it would end a string literal.
    out << "[MIX_TRACK_4]\nVOL=1\n" << '\0' << "x";
  }
  EXPECT_FALSE(LoadMixSetupFrom(binary));
  // A save reads the existing file first to keep its other contents, so it refuses one that is not
  // text and leaves it as it is.
  EXPECT_FALSE(SaveMixSetupTo(binary));
  const std::string big = Path("big.mix");
  {
    std::ofstream out(big, std::ios::binary);
    // The filler is one long comment, so only the size, 20 bytes over the limit, can be the reason
    // to refuse it.
    out << "[MIX_TRACK_4]\nVOL=1\n" << std::string(kMixSetupMaxBytes, ';');
  }
  EXPECT_FALSE(LoadMixSetupFrom(big));
  EXPECT_EQ(ui->Ids(), (std::vector<int>{62600, 62601, 62601, 62601}));
  EXPECT_EQ(GetTrack(vip, 3)->si_Mix.mt_FaderPos, before.mt_FaderPos);
  EXPECT_EQ(GetTrack(vip, 3)->si_Mix.mt_Flags, before.mt_Flags);
  // 14 bytes of section line, 6 of VOL=1, the zero byte and the x: the refused save wrote nothing.
  EXPECT_EQ(Read(binary).size(), 22u);

  // A full disk: the old file stays whole, the message says so.
  const std::string path = Path("full.mix");
  ASSERT_TRUE(SaveMixSetupTo(path));
  const std::string old = Read(path);
  // Changes a setting so that the new text differs from the old one; otherwise an overwritten file
  // could not be told from a kept one.
  GetTrack(vip, 0)->si_Mix.mt_FaderPos = 3;
  FileInstrumentation full;
  full.failWritesAfterBytes = 100;
  // The hook is global and points to a local object, so it has to be taken out before the test
  // ends. The save in between is checked with EXPECT, as an ASSERT would return with the hook
  // still in place.
  SetFileInstrumentation(&full);
  EXPECT_FALSE(SaveMixSetupTo(path));
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(Read(path), old);
  EXPECT_EQ(ui->Ids().back(), 62602);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(TempDir())) left.push_back(e.path().filename().string());
  // No partly written file may stay in the directory either.
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.find(".part") != n.npos; }), 0);
}

TEST_F(SetupFileTest, ASmallWindowFlagReopensTheMixerSmall) {
  ASSERT_NE(Open(vip), nullptr);
  EXPECT_FALSE(TheMixerDlg->small);
  const std::string path = Path("small.mix");
  {
    std::ofstream(path) << "[MIXER]\nMASTER_FLAGS=8\nMASTER_VOL_L=70\n";
  }
  ASSERT_TRUE(LoadMixSetupFrom(path));
  // The load opens the window again, so the dialog is reached through TheMixerDlg and not through
  // the pointer Open gave.
  ASSERT_NE(TheMixerDlg, nullptr);
  EXPECT_TRUE(TheMixerDlg->small);
  // The new window must show the loaded settings, not only the record hold them.
  EXPECT_EQ(TheMixerDlg->Control(kIdMasterFaderL)->m_Value, 70);
  EXPECT_EQ(CurrentMixMaster->mm_FaderL, 70.0f);
}

}  // namespace
