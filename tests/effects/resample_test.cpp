// Resampling, time stretching and pitch shifting through the dispatcher's
// rows (the copy, its cursor and selection, the kernels behind each mode),
// the pitch of shifted and stretched tones, the tracks each processor
// takes, HD projects page by page with an abort, and the new projects of
// Change Sample Rate and DSP 4, with the dialogs answered by the test.
#include "effects/resample.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <filesystem>
#include <functional>
#include <memory>

#include "effects/change_rate.h"
#include "effects/preview.h"
#include "effects/resample_dialog.h"
#include "effects/resample_kernels.h"
#include "effects/services/dialogs.h"
#include "model/base/samplebase.h"
#include "model/project/replace_commit.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/session.h"
#include "shell/install.h"
#include "shell/long_action.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/resample_reference.h"
#include "tests/support/aborting_ui.h"
#include "tests/support/kill_loop.h"
#include "tests/support/small_disk.h"

namespace {

using resample_ref::Signal;

struct ScriptedResampleDialogs final : EffectResampleDialogs {
  std::function<int(ResampleDialogRecord&)> resample;
  std::function<bool(ChangeRateDialogRecord&)> rate;
  std::function<bool(Dsp4DialogRecord&)> dsp4;
  int RunResample(ResampleDialogRecord& r) override { return resample ? resample(r) : 0; }
  bool RunChangeRate(ChangeRateDialogRecord& r) override { return rate && rate(r); }
  bool RunDsp4(Dsp4DialogRecord& r) override { return dsp4 && dsp4(r); }
};

// The dialog's OK after the user chose a mode, an algorithm, the filter and
// typed a factor.
std::function<int(ResampleDialogRecord&)> Choose(int mode, int algorithm, bool filter, const char* factor,
                                                 int fade = 1000) {
  return [=](ResampleDialogRecord& r) {
    SetResampleMode(r, mode);
    SetResampleAlgorithm(r, algorithm);
    SetResampleFilter(r, filter);
    r.text[163] = factor;
    r.text[176] = std::to_string(fade);
    int type = 0;
    return AcceptResampleDialog(r, &type) ? type : 0;
  };
}

Signal Tone(double hz, double rate, size_t n, double amplitude = 12000) {
  Signal x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(std::trunc(amplitude * std::sin(2 * M_PI * hz * i / rate)));
  return x;
}

ProjektInfo* Named(const std::string& prefix) {
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p->pi_Name.rfind(prefix, 0) == 0) return p;
  return nullptr;
}

}  // namespace

class ResampleTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    keys = UseUi<AbortKeyUi>(ui);
    Service<EffectResampleDialogs>::Install(&dialogs);
  }
  ProjektInfo* MakeWith(const std::vector<Signal>& channels, int bits = 16, int rate = 44100, bool hd = false,
                        const std::string& name = "source", const std::string& folder = "") {
    const auto frames = static_cast<int32_t>(channels[0].size());
    ProjektBuilder b(name);
    b.Tracks(1).Length(frames).Bits(bits).Rate(rate).Folder(!folder.empty() ? folder : hd ? TempDir() : "/tmp/");
    if (hd) b.Hd();
    if (channels.size() == 2) b.Stereo();
    ProjektInfo* p = b.Make();
    std::vector<float> v;
    for (int32_t i = 0; i < frames; ++i)
      for (const Signal& c : channels) v.push_back(c[i]);
    resample_ref::WriteValues(GetTrack(p, 0), v);
    return p;
  }
  ScriptedResampleDialogs dialogs;
  AbortKeyUi* keys = nullptr;
};

// Each mode of the dialog picks its type; the copy behind the end holds the
// span as that type's kernel makes it, marked and selected.
TEST_F(ResampleTest, RowsWriteTheirCopies) {
  const Signal noise = [] {
    Signal s = Tone(300, 44100, 5000);
    for (size_t i = 0; i < s.size(); ++i) s[i] += static_cast<float>((i * 7919) % 2000) - 1000;
    return s;
  }();
  const Signal span(noise.begin() + 1000, noise.begin() + 2000);
  const struct {
    const char* name;
    int mode, algorithm;
    bool filter;
    const char* factor;
    int32_t size;
    const char* cursor;
    Signal copy;
  } cases[] = {
      {"resample linear", 0, 1, false, "1.5", 6500, "Resam.", resample_ref::Linear(span, 1500, 1.5, 2)},
      {"resample sinc", 1, 1, true, "0.75", 5750, "Resam.", {}},
      {"stretch splice", 3, 1, false, "0.5", 5500, "Timestr.", resample_ref::Splice({span}, 500, 0.5, 100, 2)[0]},
      {"pitch splice", 2, 1, false, "2.0", 6000, "Pitch.",
       resample_ref::Linear(resample_ref::Splice({span}, 500, 0.5, 100, 2)[0], 1000, 2.0, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* p = MakeWith({noise});
    Select(p, 1000, 2000);
    dialogs.resample = Choose(c.mode, c.algorithm, c.filter, c.factor, 100);
    ASSERT_EQ(ApplyEffect(p, FX_RESAMPLE), 1);
    EXPECT_EQ(p->pi_Size, c.size);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, 5000);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, c.size);
    EXPECT_EQ(resample_ref::Channel(GetTrack(p, 0), 0, 0, 5000), noise);
    const Signal copy = resample_ref::Channel(GetTrack(p, 0), 0, 5000, c.size - 5000);
    const Signal want = c.filter ? resample_ref::Sinc(span, 750, 0.75, 24, true, 2) : c.copy;
    ASSERT_EQ(copy.size(), want.size());
    for (size_t i = 0; i < copy.size(); ++i) ASSERT_NEAR(copy[i], want[i], 1.0f) << i;
    auto* cursor = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->ple_StartSample, 5000);
    EXPECT_EQ(std::string(cursor->ple_Name).rfind(std::string(c.cursor) + " ", 0), 0u) << cursor->ple_Name;
    EXPECT_EQ(ResampleSettingsUnchanged(), 1);
    CloseProjektWindow(p);
    DeleteAllProjekts();
  }
  // Cancel, and an 8-bit project refused before the dialog.
  ProjektInfo* p = MakeWith({noise});
  Select(p, 1000, 2000);
  dialogs.resample = [](ResampleDialogRecord&) { return 0; };
  EXPECT_EQ(ApplyEffect(p, FX_RESAMPLE), 0);
  EXPECT_EQ(p->pi_Size, 5000);
  ProjektInfo* eight = MakeWith({Signal(1000, 3.0f)}, 8, 44100, false, "eight");
  Select(eight, 0, 1000);
  int asked = 0;
  dialogs.resample = [&](ResampleDialogRecord&) { return ++asked, 17; };
  EXPECT_EQ(ApplyEffect(eight, FX_RESAMPLE), 0);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ui->Ids().back(), 61417);
}

// On a VIP the dialog reads the first selected object's span and its
// source's rate; the object then plays the copy behind its source's end.
TEST_F(ResampleTest, VipObjectPlaysTheCopy) {
  const Signal tone = Tone(500, 22050, 8000);
  ProjektInfo* source = MakeWith({tone}, 16, 22050);
  ProjektInfo* vip = MakeVip();
  ASSERT_TRUE(source && vip);
  PlayListEntry* o = Place(vip, 0, source, 0, 1000, 2000, 6000);
  int64_t lengthOld = 0, rateOld = 0;
  dialogs.resample = [&](ResampleDialogRecord& r) {
    lengthOld = r.lengthOld;
    rateOld = r.rateOld;
    return Choose(1, 1, false, "2.0")(r);
  };
  ASSERT_EQ(ApplyEffect(vip, FX_RESAMPLE), 1);
  EXPECT_EQ(lengthOld, 4000);
  EXPECT_EQ(rateOld, 22050);
  EXPECT_EQ(source->pi_Size, 16000);
  EXPECT_EQ(o->ple_StartSample, 8000);
  EXPECT_EQ(o->ple_EndSample, 16000);
  EXPECT_EQ(o->ple_EndPosition, 1000 + 8000);
  EXPECT_EQ(resample_ref::Channel(GetTrack(source, 0), 0, 8000, 8000),
            resample_ref::Linear(Signal(tone.begin() + 2000, tone.begin() + 6000), 8000, 2.0, 2));
}

// A float track is processed in float and unclipped; the vocoder stretches
// a stereo track channel by channel, so a silent channel stays silent.
TEST_F(ResampleTest, FloatAndStereoTracks) {
  const Signal loud = Tone(1000, 44100, 4000, 3.0e6);
  ProjektInfo* f = MakeWith({loud}, 24);
  TheSettings.ResaFaktor = 1.25;
  ResampleSettings.rs_FilterTaps = 0;
  ASSERT_EQ(SetProjektSize(f, 4000 + 5000), 1);
  ASSERT_EQ(ResampleRange(f, f, 0, 4000, 4000), 1);
  const Signal got = resample_ref::Channel(GetTrack(f, 0), 0, 4000, 5000);
  EXPECT_EQ(got, resample_ref::Linear(loud, 5000, 1.25, 4));
  EXPECT_GT(*std::max_element(got.begin(), got.end()), 2.9e6f);

  ProjektInfo* s = MakeWith({Tone(440, 44100, 30000), Signal(30000, 0.0f)});
  ResampleSettings.rs_Algorithm = 2;
  TheSettings.ResaFaktor = 1.5;
  ASSERT_EQ(SetProjektSize(s, 30000 + 45000), 1);
  ASSERT_EQ(TimeStretchRange(s, s, 0, 30000, 30000), 1);
  const Signal right = resample_ref::Channel(GetTrack(s, 0), 1, 30000, 45000);
  EXPECT_EQ(*std::max_element(right.begin(), right.end()), 0.0f);
  EXPECT_EQ(*std::min_element(right.begin(), right.end()), 0.0f);
  const Signal left = resample_ref::Channel(GetTrack(s, 0), 0, 30000, 45000);
  EXPECT_LE(std::fabs(resample_ref::Cents(resample_ref::MeasureFrequency(left, 440, 44100, 4000, 40000, 4096), 440)),
            0.1);
}

// Pitch shifting keeps the length and moves a tone to 440 / f: within a
// tenth of a cent through the vocoder, three cents through the splices.
TEST_F(ResampleTest, PitchShiftMovesTheTone) {
  for (int algorithm : {2, 1})
    for (double f : {0.5, 0.8, 1.25, 2.0}) {
      SCOPED_TRACE(testing::Message() << "algorithm " << algorithm << " x" << f);
      const int32_t n = 60000;
      ProjektInfo* p = MakeWith({Tone(440, 44100, n)});
      ResampleSettings.rs_Algorithm = algorithm;
      ResampleSettings.rs_FilterTaps = 24;
      TheSettings.ResaFaktor = f;
      TheSettings.ResaDelta = 1000;
      ASSERT_EQ(SetProjektSize(p, n + static_cast<int64_t>(n * (1 / f + 1))), 1);
      ASSERT_EQ(PitchShiftRange(p, p, 0, n, n), 1);
      const Signal y = resample_ref::Channel(GetTrack(p, 0), 0, n, n);
      const double hz = 440 / f;
      const double cents = resample_ref::Cents(resample_ref::MeasureFrequency(y, hz, 44100, 6000, 6000 + 11025, 2048), hz);
      EXPECT_LE(std::fabs(cents), algorithm == 2 ? 0.1 : 3.0);
      CloseProjektWindow(p);
      DeleteAllProjekts();
    }
}

// Rows 15-17 and a resampled copy of an HD project of more pages than the
// cache holds equal those of its RAM twin; an abort at a page leaves the
// project as it was, with the message.
TEST_F(ResampleTest, HdProjectsPageByPageAndAbort) {
  Signal left = Tone(700, 44100, 120000), right = Tone(1900, 44100, 120000);
  ProjektInfo* ram = MakeWith({left, right}, 16, 44100, false, "ram");
  ProjektInfo* hd = MakeWith({left, right}, 16, 44100, true, "hd");
  ASSERT_TRUE(ram && hd);
  TheSampleBase->sb_PageLimit = 8;
  const struct {
    int mode, algorithm;
    const char* factor;
  } runs[] = {{0, 1, "1.0884"}, {3, 2, "0.8"}, {2, 1, "1.2"}};
  for (ProjektInfo* p : {ram, hd})
    for (const auto& r : runs) {
      Select(p, 3000, 100000);
      dialogs.resample = Choose(r.mode, r.algorithm, true, r.factor, 700);
      ASSERT_EQ(ApplyEffect(p, FX_RESAMPLE), 1);
      EXPECT_LE(TheSampleBase->sb_Pages.count, 8 + 3);
    }
  ASSERT_EQ(hd->pi_Size, ram->pi_Size);
  EXPECT_EQ(resample_ref::ReadValues(GetTrack(hd, 0), 0, 2 * hd->pi_Size),
            resample_ref::ReadValues(GetTrack(ram, 0), 0, 2 * ram->pi_Size));
  Select(ram, 0, ram->pi_Size);
  Select(hd, 0, hd->pi_Size);
  ProjektInfo* a = MakeResampledProjekt(ram, 0.5, "RAMHALF.RAP", "/tmp/", 0, 64);
  ProjektInfo* b = MakeResampledProjekt(hd, 0.5, "HDHALF.HDP", TempDir(), 0, 64);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(resample_ref::ReadValues(GetTrack(b, 0), 0, 2 * b->pi_Size),
            resample_ref::ReadValues(GetTrack(a, 0), 0, 2 * a->pi_Size));

  // An abort at the fourth look: the copy is cut off again.
  const int32_t size = hd->pi_Size;
  const std::vector<float> before = resample_ref::ReadValues(GetTrack(hd, 0), 0, 2 * size);
  Select(hd, 0, 90000);
  dialogs.resample = Choose(3, 2, false, "1.5");
  keys->looks = 0;
  keys->abortAt = 4;
  ui->shown.clear();
  EXPECT_EQ(ApplyEffect(hd, FX_RESAMPLE), 0);
  EXPECT_EQ(hd->pi_Size, size);
  EXPECT_EQ(resample_ref::ReadValues(GetTrack(hd, 0), 0, 2 * size), before);
  EXPECT_EQ(ui->Ids(), std::vector<int>{62500});
}

TEST_F(ResampleTest, ChangeSampleRate) {
  const Signal x = Tone(1000, 44100, 10000);
  ProjektInfo* p = MakeWith({x});
  Select(p, 100, 200);
  const struct {
    const char* typed;
    int preset, quality;
    int32_t rate;
    int taps;
  } rows[] = {{nullptr, 1, 2, 48000, 24}, {"500", -1, 1, 1000, 0}, {"200000", -1, 3, 96000, 64},
              {"1001", -1, 1, 1001, 0}};
  int made = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.rate);
    dialogs.rate = [&](ChangeRateDialogRecord& d) {
      if (r.typed) TypeChangeRate(d, r.typed);
      if (r.preset >= 0) ChooseChangeRatePreset(d, r.preset);
      ChooseChangeRateQuality(d, r.quality);
      return true;
    };
    const std::string name = "rate" + std::to_string(++made) + ".RAP";
    ui->AnswerFile(FileDialogResult{"/tmp/" + name});
    RunChangeSampleRate(p);
    ProjektInfo* q = Named("rate" + std::to_string(made));
    ASSERT_NE(q, nullptr);
    const double f = static_cast<double>(r.rate) / 44100;
    EXPECT_EQ(GetProjektRate(q), r.rate);
    EXPECT_EQ(q->pi_Size, ScaledFrames(10000, f));
    EXPECT_GT(q->pi_Changes, 0);
    EXPECT_EQ(TheSettings.ResaFaktor, f);
    const Signal want = r.taps ? resample_ref::Sinc(x, q->pi_Size, f, r.taps, f < 1, 2)
                               : resample_ref::Linear(x, q->pi_Size, f, 2);
    const Signal got = resample_ref::Channel(GetTrack(q, 0), 0, 0, q->pi_Size);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1.0f) << i;
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, 10000);
  }
  // Cancel in the dialog or in the file choice leaves nothing.
  const int before = TheSampleBase->sb_Projekts.count;
  dialogs.rate = [](ChangeRateDialogRecord&) { return false; };
  RunChangeSampleRate(p);
  dialogs.rate = [](ChangeRateDialogRecord&) { return true; };
  ui->AnswerFile(std::nullopt);
  RunChangeSampleRate(p);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, before);
  // An abort: the new project's files are deleted, the message given.
  ProjektInfo* hd = MakeWith({Tone(500, 44100, 60000)}, 16, 44100, true, "hdsource");
  dialogs.rate = [](ChangeRateDialogRecord& d) {
    ChooseChangeRatePreset(d, 0);
    return true;
  };
  keys->looks = 0;
  keys->abortAt = 2;
  ui->shown.clear();
  ui->AnswerFile(FileDialogResult{TempDir() + "Aborted.HDP"});
  RunChangeSampleRate(hd);
  EXPECT_EQ(ui->Ids().back(), 62910);
  EXPECT_FALSE(std::filesystem::exists(TempDir() + "Aborted.HDP"));
  for (const auto& e : std::filesystem::directory_iterator(TempDir()))
    EXPECT_EQ(e.path().filename().string().find("Aborted"), std::string::npos) << e.path();
}

// Change Sample Rate onto the name of a closed project asks first: Cancel
// leaves its files as they were; the name of an open project's files (the
// source's own) is refused.
TEST_F(ResampleTest, ChangeSampleRateAsksBeforeReplacingAnExistingProjectsFiles) {
  ProjektInfo* hd = MakeWith({Tone(500, 44100, 4000)}, 16, 44100, true, "hdsource");
  dialogs.rate = [](ChangeRateDialogRecord& d) {
    ChooseChangeRatePreset(d, 0);
    return true;
  };
  const std::string project = TempDir() + "Closed.HDP", samples = TempDir() + "Closed.S0";
  const std::string oldProject(100, 'p'), oldSamples(40000, 's');
  std::ofstream(project, std::ios::binary) << oldProject;
  std::ofstream(samples, std::ios::binary) << oldSamples;
  const auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const int before = TheSampleBase->sb_Projekts.count;
  ui->Answer(UiAnswer::Button2);
  ui->AnswerFile(FileDialogResult{project});
  RunChangeSampleRate(hd);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, before);
  EXPECT_EQ(contents(project), oldProject);
  EXPECT_EQ(contents(samples), oldSamples);

  ui->shown.clear();
  ui->AnswerFile(FileDialogResult{TempDir() + "hdsource.HDP"});
  const std::string source = contents(TempDir() + "hdsource.S0");
  RunChangeSampleRate(hd);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61990});
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, before);
  EXPECT_EQ(contents(TempDir() + "hdsource.S0"), source);

  ui->Answer(UiAnswer::Button1);
  ui->AnswerFile(FileDialogResult{project});
  RunChangeSampleRate(hd);
  EXPECT_NE(Named("Closed"), nullptr);
}

// DSP 4 writes its copy under a fixed name beside the source: the files of
// an earlier run's closed copy (or the user's own) are replaced only when the
// user says so, and the open copy's never.
TEST_F(ResampleTest, Dsp4AsksBeforeReplacingTheFilesOfItsFixedName) {
  ProjektInfo* hd = MakeWith({Tone(500, 44100, 4000)}, 16, 44100, true, "hdsource");
  dialogs.dsp4 = [](Dsp4DialogRecord& r) {
    SetDsp4Mode(r, 1);
    r.text[163] = "2";
    return AcceptDsp4Dialog(r);
  };
  const std::string project = TempDir() + "RESAMPLE.HDP", samples = TempDir() + "RESAMPLE.S0";
  const std::string oldProject(100, 'p'), oldSamples(40000, 's');
  std::ofstream(project, std::ios::binary) << oldProject;
  std::ofstream(samples, std::ios::binary) << oldSamples;
  const auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const int before = TheSampleBase->sb_Projekts.count;
  ui->Answer(UiAnswer::Button2);
  RunTimestretchDSP4(hd);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, before);
  EXPECT_EQ(contents(project), oldProject);
  EXPECT_EQ(contents(samples), oldSamples);

  ui->Answer(UiAnswer::Button1);
  RunTimestretchDSP4(hd);
  ProjektInfo* made = Named("RESAMPLE");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->pi_Size, 8000);

  // Run again while that copy is open: refused, the copy as it was.
  ui->shown.clear();
  const std::string copy = contents(samples);
  RunTimestretchDSP4(hd);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61990});
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, before + 1);
  EXPECT_EQ(contents(samples), copy);
}

// A run onto the names of an earlier, closed copy replaces its files only
// once the whole run has succeeded: Cancel at the second question, an abort
// in the run of either copy, and an aborted Change Sample Rate onto its
// name each leave every file of the folder as it was (nothing of the run
// left beside them) and say what happened; the run that succeeds replaces
// them, and the project file of the name opens with the new copy.
TEST_F(ResampleTest, AnEarlierCopyStaysWholeUntilTheRunOverItSucceeds) {
  InstallShell();  // the project files are written as the program writes them
  ProjektInfo* hd = MakeWith({Tone(500, 44100, 6000)}, 16, 44100, true, "hdsource");
  std::string factor = "3";
  int mode = 3;
  dialogs.dsp4 = [&](Dsp4DialogRecord& r) {
    SetDsp4Mode(r, mode);
    r.text[163] = factor;
    return AcceptDsp4Dialog(r);
  };
  dialogs.rate = [](ChangeRateDialogRecord& d) {
    ChooseChangeRatePreset(d, 0);
    return true;
  };
  const auto closeCopies = [] {
    for (const char* name : {"RESAMPLE", "PITCHSHF"})
      if (ProjektInfo* q = Named(name)) {
        q->pi_Changes = 0;
        CloseProjektWindow(q);
      }
  };
  // The looks at the abort key of the stretch alone (mode 3), then of the
  // stretch and the pitch-shifted copy made from it (mode 2): an abort
  // between the two counts falls into the second copy.
  keys->looks = 0;
  RunTimestretchDSP4(hd);
  const int firstCopy = keys->looks;
  closeCopies();
  mode = 2;
  keys->looks = 0;
  ui->Answer(UiAnswer::Button1);
  RunTimestretchDSP4(hd);
  const int bothCopies = keys->looks;
  ASSERT_GE(bothCopies - firstCopy, 2);
  ASSERT_NE(Named("PITCHSHF"), nullptr);
  closeCopies();
  const int open = TheSampleBase->sb_Projekts.count;
  const auto earlier = effect_test::FolderBytes(TempDir());
  for (const char* file : {"RESAMPLE.HDP", "RESAMPLE.S0", "RESAMPLE.H0", "PITCHSHF.HDP", "PITCHSHF.S0"})
    ASSERT_EQ(earlier.count(TempDir() + file), 1u) << file;

  const struct {
    const char* what;
    std::vector<UiAnswer> answers;
    int abortAt;
    bool changeRate;
    int questions;
    std::vector<int> boxes;
  } cases[] = {
      {"Cancel at the second question", {UiAnswer::Button1, UiAnswer::Button2}, -1, false, 2, {0, 0}},
      {"abort in the first copy", {UiAnswer::Button1, UiAnswer::Button1}, 2, false, 2, {0, 0, 62910}},
      {"abort in the second copy", {UiAnswer::Button1, UiAnswer::Button1}, firstCopy + 1, false, 2, {0, 0, 62910}},
      {"aborted Change Sample Rate", {UiAnswer::Button1}, 2, true, 1, {0, 62910}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui->shown.clear();
    for (UiAnswer a : c.answers) ui->Answer(a);
    keys->looks = 0;
    keys->abortAt = c.abortAt;
    if (c.changeRate) {
      ui->AnswerFile(FileDialogResult{TempDir() + "RESAMPLE.HDP"});
      RunChangeSampleRate(hd);
    } else {
      RunTimestretchDSP4(hd);
    }
    EXPECT_EQ(ui->Ids(), c.boxes);
    EXPECT_EQ(ui->CountText("exists already"), c.questions);
    EXPECT_EQ(TheSampleBase->sb_Projekts.count, open);
    EXPECT_TRUE(effect_test::FolderBytes(TempDir()) == earlier);
  }

  keys->abortAt = -1;
  factor = "2";
  ui->Answer(UiAnswer::Button1);
  ui->Answer(UiAnswer::Button1);
  RunTimestretchDSP4(hd);
  ProjektInfo* made = Named("RESAMPLE");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->pi_Name, "RESAMPLE.HDP");
  EXPECT_EQ(made->pi_Size, 12000);
  EXPECT_GT(made->pi_Changes, 0);
  ASSERT_NE(Named("PITCHSHF"), nullptr);
  for (const auto& [path, bytes] : effect_test::FolderBytes(TempDir()))
    EXPECT_EQ(path.find('~'), std::string::npos) << path;
  closeCopies();
  ProjektInfo* reopened = OpenProjektByName(TempDir() + "RESAMPLE.HDP", 1, 1);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->pi_Size, 12000);
}

TEST_F(ResampleTest, NewProjectsRoundTheirRateAndRefuseTheLongestLength) {
  ProjektInfo* p = MakeWith({Signal(1000, 0.0f)});
  Select(p, 0, 1000);
  ProjektInfo* q = MakeResampledProjekt(p, 1001.0 / 44100, "ROUND.RAP", "/tmp/", 0, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(GetProjektRate(q), 1001);
  Select(p, 0, 1 << 29);
  const int before = TheSampleBase->sb_Projekts.count;
  EXPECT_EQ(MakeResampledProjekt(p, 2.5, "BIG.RAP", "/tmp/", 0, 0), nullptr);
  EXPECT_EQ(ui->Ids().back(), 183);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, before);
}

// DSP 4 in mode 2 leaves "RESAMPLE", stretched channel by channel at
// round(f x rate), and "PITCHSHF" from it at the project's rate; modes 1
// and 0 resample; a VIP is refused.
TEST_F(ResampleTest, Dsp4NewProjects) {
  const Signal tone = Tone(440, 44100, 40000);
  ProjektInfo* p = MakeWith({tone, Signal(40000, 0.0f)});
  dialogs.dsp4 = [](Dsp4DialogRecord& r) {
    SetDsp4Mode(r, 2);
    r.text[163] = "1.5";
    return AcceptDsp4Dialog(r);
  };
  RunTimestretchDSP4(p);
  ProjektInfo* stretched = Named("RESAMPLE");
  ProjektInfo* shifted = Named("PITCHSHF");
  ASSERT_TRUE(stretched && shifted);
  EXPECT_EQ(stretched->pi_Size, 60000);
  EXPECT_EQ(GetProjektRate(stretched), 66150);
  EXPECT_EQ(shifted->pi_Size, ScaledFrames(60000, 1 / 1.5));
  EXPECT_EQ(GetProjektRate(shifted), 44100);
  const Signal right = resample_ref::Channel(GetTrack(stretched, 0), 1, 0, 60000);
  EXPECT_EQ(*std::max_element(right.begin(), right.end()), 0.0f);
  const Signal left = resample_ref::Channel(GetTrack(stretched, 0), 0, 0, 60000);
  EXPECT_LE(std::fabs(resample_ref::Cents(resample_ref::MeasureFrequency(left, 440, 44100, 5000, 50000, 4096), 440)),
            0.1);
  // The vocoder starts at quality 3; mode 1 keeps the rate.
  EXPECT_EQ(TheResampleState.dsp4Quality, 3);
  ProjektInfo* linear = MakeDSP4Projekt(p, 0.5, "LINEAR", 1);
  ASSERT_NE(linear, nullptr);
  EXPECT_EQ(GetProjektRate(linear), 44100);
  EXPECT_EQ(resample_ref::Channel(GetTrack(linear, 0), 0, 0, 20000), resample_ref::Linear(tone, 20000, 0.5, 2));

  ProjektInfo* vip = ProjektBuilder("dsp4.vip").Vip(0).Make();
  ASSERT_NE(vip, nullptr);
  int opened = 0;
  dialogs.dsp4 = [&](Dsp4DialogRecord&) { return ++opened, false; };
  RunTimestretchDSP4(vip);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(ui->Ids().back(), 61254);
}

namespace {

// The files of the copies "RESAMPLE" and "PITCHSHF" in dir, their working
// files and the notes beside them; an HD project file by its presence only
// (it holds the time of its writing).
std::map<std::string, std::string> CopyFiles(const std::string& dir, bool withProjektBytes = false) {
  std::map<std::string, std::string> out;
  for (const auto& [path, bytes] : effect_test::FolderBytes(dir)) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.find("RESAMPLE") == std::string::npos && name.find("PITCHSHF") == std::string::npos) continue;
    out[name] = !withProjektBytes && name.ends_with(".HDP") ? std::string() : bytes;
  }
  return out;
}

void PutCopyFiles(const std::string& dir, const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : CopyFiles(dir)) std::filesystem::remove(dir + name);
  for (const auto& [name, bytes] : files) std::ofstream(dir + name, std::ios::binary) << bytes;
}

// A second running program: a child that opens path writable (taking its
// locks) and holds it until told to end.
class HoldingProgram {
 public:
  explicit HoldingProgram(const std::string& path) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      ProjektInfo* held = OpenProjektByName(path, 1, 1);
      const char ready = held && !(held->pi_Flags & PIF_READONLY) ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = ::write(up[1], &ready, 1);
      char end;
      n = ::read(down[0], &end, 1);
      ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    end_ = down[1];
    char ready = 'n';
    holds_ = ::read(up[0], &ready, 1) == 1 && ready == 'y';
    ::close(up[0]);
  }
  ~HoldingProgram() {
    if (end_ >= 0) ::close(end_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool Holds() const { return holds_; }

 private:
  pid_t pid_ = -1;
  int end_ = -1;
  bool holds_ = false;
};

}  // namespace

class ResampleCommitTest : public ResampleTest {
 protected:
  void SetUp() override {
    ResampleTest::SetUp();
    InstallShell();  // the project files are written as the program writes them
    source = MakeWith({Tone(500, 44100, 6000)}, 16, 44100, true, "hdsource");
    dialogs.dsp4 = [this](Dsp4DialogRecord& r) {
      SetDsp4Mode(r, mode);
      r.text[163] = factor;
      return AcceptDsp4Dialog(r);
    };
    dialogs.rate = [this](ChangeRateDialogRecord& d) {
      ChooseChangeRatePreset(d, preset);
      return true;
    };
  }
  // One run as the user makes it, every question answered Yes.
  void Run(bool changeRate) {
    ui->Answer(UiAnswer::Button1);
    ui->Answer(UiAnswer::Button1);
    if (changeRate) {
      ui->AnswerFile(FileDialogResult{TempDir() + "RESAMPLE.HDP"});
      RunChangeSampleRate(source);
    } else {
      RunTimestretchDSP4(source);
    }
    for (const char* name : {"RESAMPLE", "PITCHSHF"})
      if (ProjektInfo* q = Named(name)) {
        q->pi_Changes = 0;
        CloseProjektWindow(q);
      }
  }
  // The length each copy's project file opens with (-1: none there).
  std::vector<int32_t> OpenedLengths() {
    std::vector<int32_t> sizes;
    for (const char* file : {"RESAMPLE.HDP", "PITCHSHF.HDP"}) {
      if (!std::filesystem::exists(TempDir() + file)) {
        sizes.push_back(-1);
        continue;
      }
      ProjektInfo* q = OpenProjektByName(TempDir() + file, 1, 1);
      sizes.push_back(q ? q->pi_Size : 0);
      if (q) CloseProjektWindow(q);
    }
    return sizes;
  }
  ProjektInfo* source = nullptr;
  int mode = 3, preset = 0;
  std::string factor = "2";
};

// A kill at any step of the file layer while DSP 4 (stretch, and pitch with
// its pair of copies) or Change Sample Rate replaces an earlier copy leaves,
// after the next start and open, the earlier copies or the new ones whole,
// never a mix, and nothing of the run behind.
TEST_F(ResampleCommitTest, AKillAtAnyStepLeavesTheOldCopiesOrTheNewOnesWhole) {
  const struct {
    const char* what;
    int mode;
    bool changeRate;
  } cases[] = {{"stretch", 3, false}, {"pitch pair", 2, false}, {"change rate", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PutCopyFiles(TempDir(), {});
    mode = c.mode;
    factor = "2";
    preset = 1;
    Run(c.changeRate);
    const auto old = CopyFiles(TempDir(), true);
    const std::vector<int32_t> oldLengths = OpenedLengths();
    factor = "3";
    preset = 0;
    Run(c.changeRate);
    const auto fresh = CopyFiles(TempDir());
    const std::vector<int32_t> freshLengths = OpenedLengths();
    ASSERT_NE(oldLengths, freshLengths);
    ASSERT_EQ(oldLengths[1] >= 0, c.mode == 2);
    PutCopyFiles(TempDir(), old);
    int oldWhole = 0, newWhole = 0, kills = 0, tellings = 0;
    killtest::RunKilledAtPoints(
        80, 1, [] {}, [&] { Run(c.changeRate); },
        [&](int) {
          ++kills;
          // The next start, then an open of each copy.
          std::vector<std::string> rolledBack;
          ClearKilledWorkingFiles(&rolledBack);
          const auto left = CopyFiles(TempDir());
          const std::vector<int32_t> lengths = OpenedLengths();
          auto plain = old;
          for (auto& [name, bytes] : plain)
            if (name.ends_with(".HDP")) bytes.clear();
          const bool isOld = left == plain && lengths == oldLengths;
          const bool isNew = left == fresh && lengths == freshLengths;
          oldWhole += isOld;
          newWhole += isNew;
          EXPECT_TRUE(isOld || isNew);
          // The start tells of a run it took back, and only then.
          if (isNew) EXPECT_TRUE(rolledBack.empty());
          for (const std::string& name : rolledBack)
            EXPECT_TRUE(name == TempDir() + "RESAMPLE.HDP" || name == TempDir() + "PITCHSHF.HDP") << name;
          tellings += !rolledBack.empty();
          std::error_code ec;
          EXPECT_TRUE(std::filesystem::is_empty(WorkingNotesDirectory(), ec));
          PutCopyFiles(TempDir(), old);
        });
    EXPECT_GT(oldWhole, 0);
    EXPECT_GT(newWhole, 0);
    EXPECT_GT(tellings, 0);
    std::printf("[ figures  ] %s: %d kills, %d old whole, %d new whole, %d taken back with a box\n", c.what, kills,
                oldWhole, newWhole, tellings);
  }
}

// DSP 4 or Change Sample Rate over a copy that another running program holds
// is refused before anything is renamed, with one box naming the file and
// the other program; its files stay exactly as they were, and no new
// project or working file is left. The rename layer refuses too when the
// question before the run is passed by.
TEST_F(ResampleCommitTest, ARunOverACopyAnotherProgramHoldsChangesNothing) {
  Run(false);
  const auto before = CopyFiles(TempDir(), true);
  HoldingProgram other(TempDir() + "RESAMPLE.HDP");
  ASSERT_TRUE(other.Holds());
  const int open = TheSampleBase->sb_Projekts.count;
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"DSP 4", [&] { Run(false); }},
      {"DSP 4 pitch", [&] { mode = 2, Run(false); }},
      {"Change Sample Rate", [&] { Run(true); }},
      {"the copy's rename", [&] { EXPECT_EQ(MakeResampledProjekt(source, 1.5, "RESAMPLE.HDP", TempDir(), 0, 0), nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui->shown.clear();
    c.run();
    EXPECT_EQ(ui->CountText("another running copy"), 1);
    EXPECT_EQ(ui->CountText(TempDir() + "RESAMPLE."), 1);
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(TheSampleBase->sb_Projekts.count, open);
    EXPECT_TRUE(CopyFiles(TempDir(), true) == before);
  }
}

// On a full disk (a real one: a small file system filled up) the run says
// that the file of the name the user knows could not be written, then that
// the run did not finish (the user aborted nothing), and leaves no file.
TEST_F(ResampleCommitTest, AFullDiskNamesTheCopyAndIsNoAbort) {
  SmallDisk disk(TempDir() + "disk", 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  source = MakeWith({Tone(500, 44100, 6000)}, 16, 44100, true, "disksource", disk.Dir());
  ASSERT_TRUE(disk.FillLeaving(32 << 10));
  factor = "4";
  ui->shown.clear();
  Run(false);
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().id, 62911);
  EXPECT_EQ(ui->CountText("could not be written"), 1);
  EXPECT_EQ(ui->CountText(disk.Dir() + "RESAMPLE.S0"), 1);
  EXPECT_EQ(ui->CountText("~"), 0);
  EXPECT_TRUE(CopyFiles(disk.Dir()).empty());
  source->pi_Changes = 0;
  CloseProjektWindow(source);
}
