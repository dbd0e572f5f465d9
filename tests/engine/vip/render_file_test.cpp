// Offline renders into WAVE files and the pull stream: the same bytes as
// playback renders, a file only when complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>

#include "engine/dither.h"
#include "engine/physrender.h"
#include "engine/render_file.h"
#include "engine/vip/bounce.h"
#include "engine/vip/install.h"
#include "model/store/pagecache.h"
#include "engine/vip/objmix.h"
#include "mixer/install.h"
#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/ranges.h"
#include "model/project/viptypes.h"
#include "tests/engine/play_fixture.h"

namespace {

class RenderFileTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    InstallMixer();
    InstallVipPlay();
    TheSettings.StudioBuffer = kN;
  }

  // A VIP of `type` whose track k plays the ramp project's track k from 0.
  ProjektInfo* RampVip(int type, int tracks, int32_t length) {
    ProjektInfo* src = MakeRamp(tracks, length);
    if (!src) return nullptr;
    ProjektInfo* vip = CreateNewVIP(type, tracks);
    if (!vip) return nullptr;
    vip->pi_Size = length;
    vip->pi_Rate = 44100;
    for (int k = 0; k < tracks; ++k) {
      SampleInfo* t = GetTrack(vip, k);
      t->si_TrackFlags &= ~TRK_RECORD;
      PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
      o->ple_Projekt = src;
      o->ple_Sample = LockSample(GetTrack(src, k));
      o->ple_StartSample = 0;
      o->ple_EndSample = length;
      o->ple_Position = 0;
      o->ple_EndPosition = length;
      o->ple_FadeIn = 700;
      InsertObjectSorted(o, t);
    }
    return vip;
  }

  static WavContents ReadWav(const std::string& path) {
    WavContents w;
    std::string error;
    EXPECT_TRUE(ReadWavFile(path, &w, &error)) << error;
    return w;
  }
};

TEST_F(RenderFileTest, PhysicalProjectsRenderToTheirSamples) {
  for (uint32_t mode : {MEM_RAM, MEM_HD}) {
    ProjektInfo* p = MakeRamp(2, 3500, mode);
    ASSERT_NE(p, nullptr);
    const std::string path = (dir / "phys.wav").string();
    ASSERT_EQ(engine::RenderProjektToWaveFile(p, path, 1 << 30), 1);
    const WavContents w = ReadWav(path);
    EXPECT_EQ(w.format.nChannels, 2);
    EXPECT_EQ(WavSamples16(w), Frames(Span(0, 3500)));
    // A maximum cuts the render short.
    ASSERT_EQ(engine::RenderProjektToWaveFile(p, path, 1234), 1);
    EXPECT_EQ(WavSamples16(ReadWav(path)), Frames(Span(0, 1234)));
  }
}

// A VIP's file holds what the device would play, in both precisions; the
// stream delivers the same bytes however its reader cuts them, with skips.
TEST_F(RenderFileTest, VipFileAndStreamHoldTheSameMix) {
  for (int32_t precision : {PRECISION_INT16, PRECISION_FLOAT}) {
    SCOPED_TRACE(precision);
    InternalPrecision = precision;
    const int32_t len = 150000;
    ProjektInfo* vip = RampVip(4, 2, len);
    ASSERT_NE(vip, nullptr);
    const std::string path = (dir / "vip.wav").string();
    ASSERT_EQ(engine::RenderProjektToWaveFile(vip, path, 1 << 30), 1);
    const WavContents w = ReadWav(path);
    const std::vector<uint8_t>& bytes = w.data;
    ASSERT_EQ(bytes.size(), static_cast<size_t>(len) * 4);
    const auto s = WavSamples16(w);
    EXPECT_EQ(s[2 * 1000], Value(0, 1000) + Value(1, 1000));

    ASSERT_EQ(StartRenderStream(vip), 1);
    EXPECT_EQ(TheSettings.StudioBuffer, kStreamBlockFrames);
    EXPECT_EQ(ReadRenderStream(nullptr, 10), 10) << "the first skip only arms the stream";
    std::vector<uint8_t> got;
    size_t at = 0;
    const int64_t cuts[] = {1, 4095, 300000, 7, 300000};
    int k = 0;
    while (at < bytes.size()) {
      const int64_t n = std::min<int64_t>(cuts[k++ % 5], static_cast<int64_t>(bytes.size() - at));
      if (k % 4 == 0) {
        ASSERT_EQ(ReadRenderStream(nullptr, n), n);
        got.resize(got.size() + static_cast<size_t>(n));
        std::copy(bytes.begin() + static_cast<int64_t>(at), bytes.begin() + static_cast<int64_t>(at) + n,
                  got.end() - n);
      } else {
        std::vector<uint8_t> chunk(static_cast<size_t>(n));
        ASSERT_EQ(ReadRenderStream(chunk.data(), n), n);
        got.insert(got.end(), chunk.begin(), chunk.end());
      }
      at += static_cast<size_t>(n);
    }
    EXPECT_TRUE(got == bytes);
    std::vector<uint8_t> tail(1000, 0xEE);
    EXPECT_EQ(ReadRenderStream(tail.data(), 1000), 1000);
    EXPECT_EQ(tail, std::vector<uint8_t>(1000, 0)) << "silence past the end";
    EXPECT_EQ(EndRenderStream(), 1);
    EXPECT_EQ(TheSettings.StudioBuffer, kN);
    DeleteProjekt(vip);
  }
}

// A one-channel VIP: its lone track paired with silence, a mono file whose
// header says so.
// A render stream plays its project from 0 to the end whatever the user's
// selection, cursor, play options and the transport's speed are, before or
// while it runs, and leaves them as they are.
TEST_F(RenderFileTest, TheStreamOwnsItsWindowAndLeavesTheProjectsAlone) {
  const int32_t len = 70000;  // over one block of the stream
  ProjektInfo* vip = RampVip(4, 2, len);
  ProjektInfo* hd = MakeRamp(2, len, MEM_HD);
  ProjektInfo* ram = MakeRamp(2, len, MEM_RAM);  // its buffers follow another setting
  ASSERT_TRUE(vip && hd && ram);
  for (ProjektInfo* p : {vip, hd, ram}) {
    SCOPED_TRACE(p->pi_Kind);
    const std::string path = (dir / "whole.wav").string();
    ASSERT_EQ(engine::RenderProjektToWaveFile(p, path, 1 << 30), 1);
    const std::vector<uint8_t> bytes = ReadWav(path).data;
    ASSERT_EQ(bytes.size(), static_cast<size_t>(len) * 4);
    const RangeInfo before = p->pi_RangeInfo;
    p->pi_RangeInfo.ri_Left = 20000;
    p->pi_RangeInfo.ri_Right = 30000;
    p->pi_PlayOptions = PLAYOPT_REVERSE;
    PlaySpeed = 0.5;
    ASSERT_EQ(StartRenderStream(p), 1);
    ASSERT_EQ(ReadRenderStream(nullptr, 10), 10);
    std::vector<uint8_t> got(bytes.size());
    const int64_t piece = 40000;
    for (int64_t at = 0; at < static_cast<int64_t>(got.size()); at += piece) {
      // The user moves the cursor, then a selection, turns play round.
      p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = static_cast<int32_t>(at / 4 + 5000) % len;
      if (at % (2 * piece)) p->pi_RangeInfo.ri_Right = std::min(len, p->pi_RangeInfo.ri_Left + 9000);
      p->pi_PlayOptions ^= PLAYOPT_REVERSE;
      PlaySpeed = -PlaySpeed;
      const int64_t n = std::min<int64_t>(piece, static_cast<int64_t>(got.size()) - at);
      ASSERT_EQ(ReadRenderStream(got.data() + at, n), n);
    }
    const RangeInfo last = p->pi_RangeInfo;
    const uint32_t lastOptions = p->pi_PlayOptions;
    EXPECT_EQ(EndRenderStream(), 1);
    const auto differs = std::mismatch(got.begin(), got.end(), bytes.begin());
    EXPECT_TRUE(differs.first == got.end()) << "from frame " << (differs.first - got.begin()) / 4;
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, last.ri_Left);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, last.ri_Right);
    EXPECT_EQ(p->pi_PlayOptions, lastOptions);
    // A file render leaves them too.
    ASSERT_EQ(engine::RenderProjektToWaveFile(p, path, 1 << 30), 1);
    EXPECT_TRUE(ReadWav(path).data == bytes);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, last.ri_Left);
    EXPECT_EQ(p->pi_PlayOptions, lastOptions);
    p->pi_RangeInfo = before;
    p->pi_PlayOptions = 0;
    PlaySpeed = 1.0;
  }
  DeleteProjekt(vip);
}

TEST_F(RenderFileTest, OneChannelVipRendersAMonoFile) {
  ProjektInfo* vip = RampVip(0, 1, 2500);
  ASSERT_NE(vip, nullptr);
  ASSERT_EQ(vip->pi_VIPTypeRow->vt_OutputChannels, 1);
  const std::string path = (dir / "mono.wav").string();
  ASSERT_EQ(engine::RenderProjektToWaveFile(vip, path, 1 << 30), 1);
  const WavContents w = ReadWav(path);
  EXPECT_EQ(w.format.nChannels, 1);
  const auto s = WavSamples16(w);
  ASSERT_EQ(s.size(), 2500u);
  for (int32_t i = 700; i < 2500; ++i) ASSERT_EQ(s[i], Value(0, i)) << i;
}

// A mode 0 bounce is the WAVE render in a new HD project (the name the user
// confirmed); at 8000 Hz a CD bounce resamples to 44100 Hz and is longer by
// that ratio.
TEST_F(RenderFileTest, BounceEqualsTheWaveRender) {
  ProjektInfo* vip = RampVip(4, 2, 3500);
  ASSERT_NE(vip, nullptr);
  const std::string path = (dir / "vip.wav").string();
  ASSERT_EQ(engine::RenderProjektToWaveFile(vip, path, 1 << 30), 1);
  const auto wave = WavSamples16(ReadWav(path));
  ui->AnswerFile(FileDialogResult{(dir / "BOUNCED.HDP").string(), 1});
  ProjektInfo* b = BounceProjekt(vip, 0, 0, 0, 1, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pi_Size, 3500);
  std::vector<int16_t> got(wave.size());
  ASSERT_EQ(ReadPosition(GetTrack(b, 0), got.data(), static_cast<int64_t>(got.size()) * 2, 0), 1);
  EXPECT_EQ(got, wave);
  EXPECT_FALSE(LastBounceFilePath.empty());

  vip->pi_Rate = 8000;
  ui->AnswerFile(FileDialogResult{(dir / "CD.HDP").string(), 1});
  ProjektInfo* cd = BounceProjekt(vip, 0, 0, 2, 1, 0);
  ASSERT_NE(cd, nullptr);
  EXPECT_EQ(cd->pi_Rate, 44100);
  EXPECT_EQ(cd->pi_Size, static_cast<int32_t>(3500 * 44100.0 / 8000));
}

// A physical project bounces into a copy of its samples, whole or its
// selection, mono or stereo.
TEST_F(RenderFileTest, PhysicalProjectsBounceTheirSamples) {
  struct Case {
    int tracks;
    uint32_t mode;
    int whole;
    int32_t left, right;
  };
  for (const Case& k : {Case{2, MEM_HD, 1, 0, 0}, Case{2, MEM_RAM, 0, 0, 0}, Case{1, MEM_RAM, 0, 0, 0},
                        Case{2, MEM_HD, 0, 0, 0}}) {
    SCOPED_TRACE(k.tracks);
    SCOPED_TRACE(k.whole);
    ProjektInfo* p = MakeRamp(k.tracks, 3500, k.mode);
    ASSERT_NE(p, nullptr);
    Select(p, k.left, k.right);
    ui->AnswerFile(FileDialogResult{(dir / ("PHYS" + std::to_string(made) + ".HDP")).string(), 1});
    ProjektInfo* b = BounceProjekt(p, k.whole, 0, 0, 1, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->pi_Size, 3500);
    std::vector<int16_t> got(static_cast<size_t>(3500 * k.tracks));
    ASSERT_EQ(ReadPosition(GetTrack(b, 0), got.data(), static_cast<int64_t>(got.size()) * 2, 0), 1);
    std::vector<int16_t> want;
    for (int32_t i = 0; i < 3500; ++i)
      for (int t = 0; t < k.tracks; ++t) want.push_back(Value(t, i));
    EXPECT_EQ(got, want);
  }
}

// A bounce that fails half-way (the disk full) leaves no project open and no
// file behind, and says once which file could not be written and why.
TEST_F(RenderFileTest, AFailedBounceLeavesNothing) {
  ProjektInfo* vip = RampVip(4, 2, 30000);
  ASSERT_NE(vip, nullptr);
  const auto listed = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listed();
  const int32_t open = TheSampleBase->sb_Projekts.count;
  ui->AnswerFile(FileDialogResult{(dir / "FULL.HDP").string(), 1});
  FileInstrumentation inst;
  inst.failWritesAfterBytes = 20000;
  SetFileInstrumentation(&inst);
  ui->shown.clear();
  EXPECT_EQ(BounceProjekt(vip, 1, 0, 0, 1, 0), nullptr);
  SetFileInstrumentation(nullptr);
  std::vector<std::string> boxes;
  for (const auto& shown : ui->shown)
    if (shown.kind == ScriptedUi::Shown::Box) boxes.push_back(shown.text);
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_NE(boxes[0].find((dir / "FULL").string()), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("No space left on device"), std::string::npos) << boxes[0];
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, open);
  EXPECT_EQ(listed(), before);
}

// Above 44.1 kHz a CD bounce is shorter than its VIP: the ranges and cursors
// of the VIP's last stretch come along too, at scaled positions.
TEST_F(RenderFileTest, ACdBounceScalesEveryRangeAndCursor) {
  ProjektInfo* vip = RampVip(4, 2, 9600);
  ASSERT_NE(vip, nullptr);
  vip->pi_Rate = 96000;
  const int32_t cursors[] = {0, 4000, 5000, 9599};
  for (int32_t at : cursors) {
    EntryDescriptor d{at, at, 0, 0, "C"};
    ASSERT_NE(NewCursorEntry(vip, &d), nullptr);
  }
  const int32_t ranges[][2] = {{100, 200}, {4000, 9000}, {8000, 9600}};
  for (const auto& r : ranges) {
    EntryDescriptor d{r[0], r[1], 0, 0, "R"};
    ASSERT_NE(NewRangeEntry(vip, &d), nullptr);
  }
  ui->AnswerFile(FileDialogResult{(dir / "CD.HDP").string(), 1});
  ProjektInfo* cd = BounceProjekt(vip, 0, 0, 2, 1, 0);
  ASSERT_NE(cd, nullptr);
  const double c = 44100.0 / 96000;
  ASSERT_EQ(cd->pi_Size, static_cast<int32_t>(9600 * c));
  std::vector<int32_t> got, want;
  for (auto* e = FirstEntry<PlayListEntry>(&cd->pi_Cursors.list); e; e = NextEntry(e)) got.push_back(e->ple_StartSample);
  for (int32_t at : cursors) want.push_back(static_cast<int32_t>(at * c));
  EXPECT_EQ(got, want);
  got.clear(), want.clear();
  for (auto* e = FirstEntry<PlayListEntry>(&cd->pi_Ranges.list); e; e = NextEntry(e))
    got.push_back(e->ple_StartSample), got.push_back(e->ple_EndSample);
  for (const auto& r : ranges)
    want.push_back(static_cast<int32_t>(r[0] * c)), want.push_back(static_cast<int32_t>(r[1] * c));
  EXPECT_EQ(got, want);
}

// A full disk: reported, 0, no partial file, an old file left as it was.
TEST_F(RenderFileTest, DiskFullLeavesTheOldFile) {
  ProjektInfo* p = MakeRamp(2, 5000);
  ASSERT_NE(p, nullptr);
  const std::string path = (dir / "old.wav").string();
  {
    std::ofstream f(path, std::ios::binary);
    f << "old contents";
  }
  FileInstrumentation inst;
  inst.failWritesAfterBytes = 6000;
  SetFileInstrumentation(&inst);
  const size_t before = ui->Ids().size();
  EXPECT_EQ(engine::RenderProjektToWaveFile(p, path, 1 << 30), 0);
  SetFileInstrumentation(nullptr);
  EXPECT_GT(ui->Ids().size(), before) << "the failure is reported";
  std::ifstream f(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old contents");
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
  EXPECT_EQ(PlayUnits[0].pu_State, 0) << "the render unit is closed";
}

// Ten minutes rendered offline with the peak meters on keep no meter entries
// (nothing drains them while nothing plays): memory stays flat for any
// length. Playback afterwards feeds the meters again.
TEST_F(RenderFileTest, TenMinutesOfflineKeepMemoryFlat) {
  TheSettings.ObjectDef1 |= 0x200;
  const int32_t second = 44100, length = 600 * second;
  ProjektInfo* src = MakeRamp(2, second);
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(src, nullptr);
  ASSERT_NE(vip, nullptr);
  vip->pi_Size = length;
  vip->pi_Rate = second;
  for (int k = 0; k < 2; ++k) {
    SampleInfo* t = GetTrack(vip, k);
    t->si_TrackFlags &= ~TRK_RECORD;
    for (int32_t at = 0; at < length; at += second) {
      PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
      o->ple_Projekt = src;
      o->ple_Sample = LockSample(GetTrack(src, k));
      o->ple_StartSample = 0;
      o->ple_EndSample = second;
      o->ple_Position = at;
      o->ple_EndPosition = at + second;
      InsertObjectSorted(o, t);
    }
  }
  auto maxRss = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<int64_t>(u.ru_maxrss) * 1024;
  };
  const int64_t rssBefore = maxRss();
  ASSERT_EQ(StartRenderStream(vip), 1);
  int32_t peakEntries = 0;
  const int64_t block = static_cast<int64_t>(kStreamBlockFrames) * 4;
  std::vector<uint8_t> chunk(static_cast<size_t>(block));
  for (int64_t at = 0; at < static_cast<int64_t>(length) * 4; at += block) {
    ASSERT_EQ(ReadRenderStream(chunk.data(), block), block);
    peakEntries = std::max(peakEntries, TheSampleBase->sb_PlayMeters.count);
  }
  EXPECT_EQ(EndRenderStream(), 1);
  EXPECT_EQ(peakEntries, 0);
  EXPECT_LT(maxRss() - rssBefore, int64_t{64} << 20);

  PlayUnit* u = &PlayUnits[0];
  u->pu_Master = 1;
  ASSERT_TRUE(SetupProjektPlayUnit(u, vip, -1, 0));
  u->pu_RenderPos = 0;
  ASSERT_EQ(FillOutputBuffer(u, 1, 0, 0), 1);
  EXPECT_EQ(TheSampleBase->sb_PlayMeters.count, 48) << "sixteen per track and master";
  ClosePlayUnit(u);
}

}  // namespace
