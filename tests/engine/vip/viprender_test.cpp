// VIPs rendered offline and played on the null device: the mix against sox
// and against plain per-sample references, in both precisions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/dither.h"
#include "engine/mixtofile.h"
#include "platform/file/file.h"
#include "model/store/pagecache.h"
#include "engine/physrender.h"
#include "engine/vip/install.h"
#include "engine/vip/objmix.h"
#include "mixer/automation.h"
#include "mixer/install.h"
#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "tests/engine/play_fixture.h"
#include "tests/mixer/strip_setup.h"

namespace {

class VipRenderTest : public PlayTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    InstallMixer();
    InstallVipPlay();
    TheSettings.StudioBuffer = kN;
    InternalPrecision = GetParam();
  }

  // A one-track physical project holding the samples.
  ProjektInfo* Source(const std::vector<int16_t>& v, uint32_t mode = MEM_RAM) {
    const std::string name = "SRC" + std::to_string(++made) + ((mode & MEM_HD) ? ".HDP" : ".RAP");
    ProjektInfo* p = ProjektBuilder(name).Tracks(1).Storage(mode).Length(static_cast<int32_t>(v.size()))
                         .Folder(dir.string() + "/").Make();
    if (!p) return nullptr;
    SampleInfo* s = GetTrack(p, 0);
    VPointer* vp = CreateSamplePointer(s, 0, VP_WRITE, "TEST", __LINE__, 0);
    WriteSamples(vp, v.data(), static_cast<int32_t>(v.size()));
    FreeSamplePointer(vp, "TEST", __LINE__);
    return p;
  }

  ProjektInfo* Vip(int tracks, int32_t length, int type = 4) {
    ProjektInfo* vip = CreateNewVIP(type, tracks);
    if (!vip) return nullptr;
    vip->pi_Size = length;
    vip->pi_Rate = 44100;
    for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
    return vip;
  }

  PlayListEntry* Place(ProjektInfo* vip, int track, ProjektInfo* src, int32_t position, int32_t length,
                       int32_t start = 0) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(GetTrack(src, 0));
    o->ple_StartSample = start;
    o->ple_EndSample = start + length;
    o->ple_Position = position;
    o->ple_EndPosition = position + length;
    InsertObjectSorted(o, GetTrack(vip, track));
    return o;
  }

  // The whole VIP played once without a device: the frames of every buffer.
  std::vector<int16_t> Offline(ProjektInfo* vip) {
    PlayUnit* u = &PlayUnits[0];
    u->pu_Master = 1;
    std::vector<int16_t> out;
    if (!SetupProjektPlayUnit(u, vip, -1, 0)) {
      ADD_FAILURE() << "set-up";
      return out;
    }
    vip->pi_PlayOptions = PLAYOPT_ONCE;
    u->pu_RenderPos = 0;
    StopRequest = 0;
    for (int guard = 0; guard < 10000 && !StopRequest; ++guard) {
      if (!FillOutputBuffer(u, 1, -1, 0)) {
        ADD_FAILURE() << "render";
        break;
      }
      const int16_t* b = u->pu_Buffers[u->pu_RingIndex];
      out.insert(out.end(), b, b + 2 * kN);
    }
    StopRequest = 0;
    ClosePlayUnit(u);
    return out;
  }

  // A 16-bit PCM WAVE file, field by field.
  static void WriteWav(const std::string& path, const std::vector<int16_t>& v, int channels) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t x) { for (int i = 0; i < 4; ++i) f.put(static_cast<char>((x >> (8 * i)) & 0xFF)); };
    auto u16 = [&](uint32_t x) { for (int i = 0; i < 2; ++i) f.put(static_cast<char>((x >> (8 * i)) & 0xFF)); };
    const uint32_t bytes = static_cast<uint32_t>(v.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(44100);
    u32(44100u * 2u * static_cast<uint32_t>(channels));
    u16(2u * static_cast<uint32_t>(channels));
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (int16_t x : v) u16(static_cast<uint16_t>(x));
  }
};

std::vector<int16_t> Noise(int32_t n, uint32_t seed, int amplitude) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % amplitude);
  }
  return v;
}

TEST_P(VipRenderTest, TwoNeutralTracksEqualSoxMix) {
  const int32_t len = 2500;
  const auto a = Noise(len, 1, 20000), b = Noise(len, 2, 12000);
  ProjektInfo* vip = Vip(2, len);
  ASSERT_NE(vip, nullptr);
  Place(vip, 0, Source(a), 0, len);
  Place(vip, 1, Source(b), 0, len);
  const auto got = Offline(vip);
  ASSERT_GE(got.size(), static_cast<size_t>(2 * len));

  WriteWav((dir / "a.wav").string(), a, 1);
  WriteWav((dir / "b.wav").string(), b, 1);
  const std::string cmd = "sox -D -m -v 1 " + (dir / "a.wav").string() + " -v 1 " + (dir / "b.wav").string() + " " +
                          (dir / "m.wav").string() + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  WavContents m;
  std::string error;
  ASSERT_TRUE(ReadWavFile((dir / "m.wav").string(), &m, &error)) << error;
  const auto mix = WavSamples16(m);
  ASSERT_EQ(mix.size(), static_cast<size_t>(len));
  for (int32_t i = 0; i < len; ++i) {
    ASSERT_EQ(got[2 * i], mix[i]) << i;
    ASSERT_EQ(got[2 * i + 1], mix[i]) << i;
  }
  // Silent after the project's end.
  for (size_t i = 2 * len; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
}

// Fades with their curve shapes against the gain law sample by sample:
// g(t) = G0 + q0 t + c t^2 / 2 with the slope at the start (1 + k/100) times
// the straight line's.
TEST_P(VipRenderTest, FadeCurvesFollowTheQuadraticLaw) {
  const int32_t len = 3000, fade = 2500;  // the fade spans three buffers
  const std::vector<int16_t> dc(static_cast<size_t>(len), 16000);
  for (int curve : {0, 100, -100, 50}) {
    SCOPED_TRACE(curve);
    ProjektInfo* vip = Vip(1, len);
    ASSERT_NE(vip, nullptr);
    PlayListEntry* o = Place(vip, 0, Source(dc), 0, len);
    o->ple_FadeIn = fade;
    o->ple_FadeInCurve = static_cast<int8_t>(curve);
    const auto got = Offline(vip);
    ASSERT_GE(got.size(), static_cast<size_t>(2 * len));
    for (int32_t t = 0; t < len; ++t) {
      double g = 1.0;
      if (t < fade) {
        const double x = static_cast<double>(t) / fade;
        const double k = curve / 100.0;
        g = (1 + k) * x - k * x * x;
      }
      ASSERT_NEAR(got[2 * t], 16000 * g, 2.0) << t;
    }
    if (curve == 100) { EXPECT_NEAR(got[2 * 1250], 16000 * 0.75, 2.0); }
    ClosePlayUnits();
    DeleteProjekt(vip);
  }
}

TEST_P(VipRenderTest, TrackVolumeObjectVolumeAndMute) {
  const int32_t len = 1500;
  const auto a = Noise(len, 3, 20000), b = Noise(len, 4, 20000);
  ProjektInfo* vip = Vip(2, len);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, 0, Source(a), 0, len);
  o->ple_Volume = 32768;                  // about -6 dB
  GetTrack(vip, 0)->si_Volume = 0;        // half of unity
  Place(vip, 1, Source(b), 0, len);
  GetTrack(vip, 1)->si_TrackFlags |= TRK_MUTE;
  const auto got = Offline(vip);
  ASSERT_GE(got.size(), static_cast<size_t>(2 * len));
  for (int32_t i = 0; i < len; ++i) ASSERT_NEAR(got[2 * i], a[i] * 0.25, 1.01) << i;
}

// A volume above 65535 is a gain (Normalize Object sets 32767 / 16000 x 65535
// for a quiet object): applied in the fade-in, the middle and the fade-out,
// saturating at full scale.
TEST_P(VipRenderTest, ObjectGainAboveUnityIsAppliedInEverySection) {
  const int32_t len = 3000, fade = 600;
  auto a = Noise(len, 21, 16000);
  a[1500] = 20000;  // beyond full scale once amplified
  a[1501] = -20000;
  ProjektInfo* vip = Vip(1, len);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, 0, Source(a), 0, len);
  o->ple_Volume = 134211;
  o->ple_FadeIn = fade;
  o->ple_FadeOut = fade;
  GetTrack(vip, 0)->si_TrackFlags |= TRK_SHOWOBJFADES;
  const auto got = Offline(vip);
  ASSERT_GE(got.size(), static_cast<size_t>(2 * len));
  const double gain = 134211.0 / 65535.0;
  for (int32_t i = 0; i < len; ++i) {
    double g = gain, slack = 1.01;
    if (i < fade) {
      g = gain * i / fade;
      slack += 2.0 * gain * std::abs(a[i]) / fade;
    } else if (i >= len - fade) {
      g = gain * (len - i) / fade;
      slack += 2.0 * gain * std::abs(a[i]) / fade;
    }
    const double want = std::clamp(a[i] * g, -32768.0, 32767.0);
    ASSERT_NEAR(got[2 * i], want, slack) << i;
  }
  EXPECT_EQ(got[2 * 1500], 32767);
  EXPECT_EQ(got[2 * 1501], -32768);
}

// Volumes and the two plain fade shapes against sox: track and object
// volume as "vol", fade curve 0 as the linear "fade t", 100 as the inverted
// parabola "fade p", fading in and out, each within one step of the fade.
TEST_P(VipRenderTest, VolumesAndFadesEqualSox) {
  const int32_t len = 3000;
  const auto a = Noise(len, 11, 24000);
  const std::string in = (dir / "in.wav").string(), out = (dir / "out.wav").string();
  WriteWav(in, a, 1);
  auto sox = [&](const std::string& effect) {
    const std::string cmd = "sox -D " + in + " " + out + " " + effect + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    WavContents m;
    std::string error;
    EXPECT_TRUE(ReadWavFile(out, &m, &error)) << error;
    return WavSamples16(m);
  };
  struct Case {
    const char* effect;
    int32_t fadeIn, fadeOut, curve;
    bool volume;
  };
  const Case cases[] = {
      {"vol 0.25", 0, 0, 0, true},
      {"fade t 2500s", 2500, 0, 0, false},
      {"fade p 2500s", 2500, 0, 100, false},
      {"fade t 0 3000s 900s", 0, 900, 0, false},
      {"fade p 0 3000s 900s", 0, 900, 100, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.effect);
    ProjektInfo* vip = Vip(1, len);
    ASSERT_NE(vip, nullptr);
    PlayListEntry* o = Place(vip, 0, Source(a), 0, len);
    o->ple_FadeIn = k.fadeIn;
    o->ple_FadeOut = k.fadeOut;
    o->ple_FadeInCurve = o->ple_FadeOutCurve = static_cast<int8_t>(k.curve);
    if (k.volume) {
      o->ple_Volume = 32768;             // half
      GetTrack(vip, 0)->si_Volume = 0;   // half
    }
    const auto got = Offline(vip);
    const auto want = sox(k.effect);
    ASSERT_EQ(want.size(), static_cast<size_t>(len));
    ASSERT_GE(got.size(), static_cast<size_t>(2 * len));
    const int32_t fade = std::max(k.fadeIn, k.fadeOut);
    for (int32_t i = 0; i < len; ++i) {
      // One sample of the fade moves the gain by at most 2 / fade.
      const double step = fade ? 2.0 * std::abs(a[i]) / fade : 0.0;
      ASSERT_NEAR(got[2 * i], want[i], step + 1.01) << i;
    }
    ClosePlayUnits();
    DeleteProjekt(vip);
  }
}

TEST_P(VipRenderTest, LoopObjectRepeatsItsSection) {
  const int32_t len = 2200;
  const auto a = Noise(1000, 5, 20000);
  ProjektInfo* vip = Vip(1, len);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, 0, Source(a), 0, len, 100);
  o->ple_Flags |= PLE_LOOP;
  o->ple_LoopStart = 200;
  o->ple_LoopEnd = 500;
  const auto got = Offline(vip);
  ASSERT_GE(got.size(), static_cast<size_t>(2 * len));
  for (int32_t i = 0; i < len; ++i) {
    int32_t h = 100 + i;
    if (h >= 200) h = 200 + (h - 200) % 300;
    ASSERT_EQ(got[2 * i], a[h]) << i;
  }
}

// The central promise: what the device plays is the offline render, bit
// for bit, with every strip and master stage at work and a dithered float
// source; silent after the project.
TEST_P(VipRenderTest, PlayedOnceCaptureEqualsOfflineRender) {
  const int32_t len = 3300;
  TheSettings.DitherFlags = 3;
  for (int i = 0; i < kDitherTableSize; ++i) DitherTable[i] = static_cast<float>((i * 37) % 200 - 100);
  ProjektInfo* vip = Vip(3, len);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, 0, Source(Noise(len, 6, 20000)), 0, len);
  o->ple_FadeIn = 700;
  o->ple_FadeOut = 900;
  o->ple_FadeOutCurve = 60;
  Place(vip, 1, Source(Noise(len, 7, 15000)), 300, 2000);
  GetTrack(vip, 1)->si_Pan = -12000;
  ProjektInfo* floats = MakeRamp(1, len, MEM_RAM, 24);
  ASSERT_NE(floats, nullptr);
  Place(vip, 2, floats, 100, 3000);
  EveryStageOn(vip);
  const auto offline = Offline(vip);
  ASSERT_FALSE(offline.empty());
  int loud = 0;
  for (int16_t v : offline) loud += v > 1000 || v < -1000;
  EXPECT_GT(loud, len) << "the mix is heard";

  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
  vip->pi_PlayOptions = PLAYOPT_ONCE;
  TogglePlay(vip, 0);
  ASSERT_EQ(IsPlaying, 1);
  RunUntilClosed();
  const auto captured = Captured();
  ASSERT_GE(captured.size(), offline.size());
  for (size_t i = 0; i < offline.size(); ++i) ASSERT_EQ(captured[i], offline[i]) << i;
  for (size_t i = offline.size(); i < captured.size(); ++i) ASSERT_EQ(captured[i], 0) << i;
}

// Mix to File: the target made at the start holds what was played, in the
// mix's precision (floats equal to the capture after rounding); at half
// speed it holds the source frames each buffer consumed, so the mix itself
// at its own pace.
TEST_P(VipRenderTest, MixToFileTargetHoldsTheMix) {
  for (double speed : {1.0, 0.5}) {
    SCOPED_TRACE(speed);
    const int32_t len = 3300;
    ProjektInfo* vip = Vip(2, len);
    ASSERT_NE(vip, nullptr);
    PlayListEntry* o = Place(vip, 0, Source(Noise(len, 11, 20000)), 0, len);
    o->ple_FadeIn = 500;
    Place(vip, 1, Source(Noise(len, 12, 9000)), 200, 2500);
    const auto offline = Offline(vip);
    ASSERT_FALSE(offline.empty());

    TheSettings.OutputDirectoryName = dir.string();
    TheSettings.OutputProjectName = "MIXED" + std::to_string(static_cast<int>(speed * 10)) + ".HDP";
    vip->pi_Flags |= PIF_MIXTOFILE;
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
    vip->pi_PlayOptions = PLAYOPT_ONCE;
    PlaySpeed = speed;
    TogglePlay(vip, 0);
    ASSERT_EQ(IsPlaying, 1);
    ProjektInfo* target = PlayUnits[0].pu_MixTarget;
    ASSERT_NE(target, nullptr);
    RunUntilClosed(20000);
    PlaySpeed = 1.0;
    ASSERT_TRUE(IsProjektListed(target));
    SampleInfo* t = GetTrack(target, 0);
    ASSERT_EQ(t->si_BytesPerSample, GetParam() == PRECISION_FLOAT ? 4 : 2);
    ASSERT_GE(target->pi_Size, len);
    EXPECT_EQ(CurrentProjekt, vip);
    std::vector<int16_t> got(static_cast<size_t>(len) * 2);
    if (GetParam() == PRECISION_FLOAT) {
      std::vector<float> f(got.size());
      ASSERT_EQ(ReadPosition(t, f.data(), static_cast<int64_t>(f.size()) * 4, 0), 1);
      for (size_t i = 0; i < f.size(); ++i) got[i] = static_cast<int16_t>(std::lround(f[i] / 256.0f));
    } else {
      ASSERT_EQ(ReadPosition(t, got.data(), static_cast<int64_t>(got.size()) * 2, 0), 1);
    }
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], offline[i]) << i;
    if (speed == 1.0) {
      const auto captured = Captured();
      for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], captured[i]) << i;
    }
    ClosePlayUnits();
    vip->pi_Flags &= ~PIF_MIXTOFILE;
    DeleteProjekt(vip);
  }
}

// A full disk under Mix to File: the first buffer that does not reach the
// target is said once, no later buffer is written to it, and what reached it
// is the mix without a gap; the VIP plays on to its end.
TEST_P(VipRenderTest, MixToFileStopsAtTheFirstWriteThatFailsAndSaysSoOnce) {
  const int32_t len = 6000;
  ProjektInfo* vip = Vip(1, len);
  ASSERT_NE(vip, nullptr);
  Place(vip, 0, Source(Noise(len, 13, 20000)), 0, len);
  const auto offline = Offline(vip);
  ASSERT_FALSE(offline.empty());
  TheSettings.OutputDirectoryName = dir.string();
  TheSettings.OutputProjectName = "FULL.HDP";
  vip->pi_Flags |= PIF_MIXTOFILE;
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
  vip->pi_PlayOptions = PLAYOPT_ONCE;
  const int frameBytes = GetParam() == PRECISION_FLOAT ? 8 : 4;
  FileInstrumentation disk;
  disk.recordWrites = true;
  disk.failPathSuffix = "FULL.WAV";
  SetFileInstrumentation(&disk);
  TogglePlay(vip, 0);
  ASSERT_EQ(IsPlaying, 1);
  ProjektInfo* target = PlayUnits[0].pu_MixTarget;
  ASSERT_NE(target, nullptr);
  // From here the disk takes one more buffer and a half.
  const int32_t armedAt = target->pi_Size;
  const size_t armedWrites = disk.writes.size();
  const int64_t room = static_cast<int64_t>(kN) * frameBytes * 3 / 2;
  disk.failWritesAfterBytes = room;
  ui->shown.clear();
  RunUntilClosed(20000);
  SetFileInstrumentation(nullptr);
  std::string said;
  int boxes = 0;
  for (const auto& shown : ui->shown)
    if (shown.kind != ScriptedUi::Shown::Status) {
      said += shown.text + "\n";
      ++boxes;
    }
  EXPECT_EQ(boxes, 1) << "said once:\n" << said;
  int64_t sum = 0;
  const FileWriteEvent* failed = nullptr;
  int later = 0;
  for (size_t i = armedWrites; i < disk.writes.size(); ++i) {
    const FileWriteEvent& w = disk.writes[i];
    if (!w.path.ends_with("FULL.WAV")) continue;
    if (failed) {
      if (w.offset >= failed->offset + failed->size) ++later;
      continue;
    }
    sum += w.size;
    if (sum > room) failed = &w;
  }
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(later, 0) << "no buffer written after the failed one";
  EXPECT_FALSE(vip->pi_Flags & PIF_MIXTOFILE) << "Mix to File is off";
  EXPECT_EQ(PlayUnits[0].pu_MixTarget, nullptr);
  ASSERT_TRUE(IsProjektListed(target));
  SampleInfo* t = GetTrack(target, 0);
  EXPECT_GT(target->pi_Size, armedAt);
  EXPECT_EQ(t->si_Length, target->pi_Size * 2) << "the track ends where the mix that reached it ends";
  EXPECT_LE(static_cast<int64_t>(target->pi_Size) * frameBytes, failed->offset - 44);
  std::vector<int16_t> got(static_cast<size_t>(target->pi_Size) * 2);
  if (GetParam() == PRECISION_FLOAT) {
    std::vector<float> f(got.size());
    ASSERT_EQ(ReadPosition(t, f.data(), static_cast<int64_t>(f.size()) * 4, 0), 1);
    for (size_t i = 0; i < f.size(); ++i) got[i] = static_cast<int16_t>(std::lround(f[i] / 256.0f));
  } else {
    ASSERT_EQ(ReadPosition(t, got.data(), static_cast<int64_t>(got.size()) * 2, 0), 1);
  }
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], offline[i]) << i;
  const auto captured = Captured();
  EXPECT_GE(captured.size(), offline.size()) << "the VIP played to its end";
  ClosePlayUnits();
  DeleteProjekt(vip);
}

// Meter entries with "Peak Meters" on: sixteen per track and master and
// buffer with rising peaks; a master whose both sides clip gives one
// (33000, 33000) entry and both ring-index peaks 33000.
TEST_P(VipRenderTest, MeterEntriesAndClippedMasterPeaks) {
  TheSettings.ObjectDef1 |= 0x200;
  const std::vector<int16_t> loud(2000, 30000);
  ProjektInfo* vip = Vip(1, 2000);
  ASSERT_NE(vip, nullptr);
  Place(vip, 0, Source(loud), 0, 2000);
  PlayUnit* u = &PlayUnits[0];
  u->pu_Master = 1;
  ASSERT_TRUE(SetupProjektPlayUnit(u, vip, -1, 0));
  vip->pi_PlayOptions = PLAYOPT_ONCE;
  u->pu_RenderPos = 0;
  // The entries (track, left, right) of a buffer, taken off the list.
  auto entriesOf = [&](int ring) {
    std::vector<std::array<int32_t, 3>> v;
    EXPECT_EQ(FillOutputBuffer(u, 1, ring, 0), 1);
    while (ListNode* n = RemoveHead(&TheSampleBase->sb_PlayMeters.list)) {
      auto* e = static_cast<PlayListEntry*>(n);
      v.push_back({e->ple_EndSample, e->ple_LevelLow, e->ple_LevelHigh});
      FreePlayListEntry(e);
    }
    TheSampleBase->sb_PlayMeters.count = 0;
    return v;
  };
  auto entries = entriesOf(1);
  ASSERT_EQ(entries.size(), 32u);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(entries[k][0], 0);
    EXPECT_NEAR(entries[k][1], 30000, 1);
    EXPECT_EQ(entries[16 + k][0], -1);
  }

  vip->pi_MixMaster.mm_GainL = vip->pi_MixMaster.mm_GainR = 2.0f;
  entries = entriesOf(2);
  ASSERT_EQ(entries.size(), 17u);
  EXPECT_EQ(entries[16], (std::array<int32_t, 3>{-1, 33000, 33000}));
  EXPECT_EQ(vip->pi_MixMaster.mm_PeakL[2], 33000);
  EXPECT_EQ(vip->pi_MixMaster.mm_PeakR[2], 33000);

  // A track whose strip clips marks its ring-index peaks; the next render of
  // that buffer clears them first.
  SampleInfo* t = GetTrack(vip, 0);
  t->si_Mix.mt_EQ[0] = {18.0f, 1000, 1};
  CalcStripEQAt(&t->si_Mix, vip->pi_Rate);
  entriesOf(3);
  EXPECT_EQ(t->si_RingPeakL[3], 33000);
  EXPECT_EQ(t->si_RingPeakR[3], 33000);
  EXPECT_EQ(t->si_RingPeakL[2], 0);
  t->si_Mix.mt_EQ[0].eqb_Level = 0;
  entriesOf(3);
  EXPECT_EQ(t->si_RingPeakL[3], 0);
  EXPECT_EQ(t->si_RingPeakR[3], 0);
  ClosePlayUnit(u);
}

// One buffer rendered by hand at the given speed from the unit's position.
static std::vector<int16_t> RenderOne(PlayUnit* u) {
  EXPECT_EQ(FillOutputBuffer(u, 1, -1, 0), 1);
  const int16_t* b = u->pu_Buffers[u->pu_RingIndex];
  return std::vector<int16_t>(b, b + 2 * u->pu_SamplesPerBuffer);
}

// The play window: a 1000-frame loop inside a 4000-frame buffer is four
// copies and ends at the window start; backwards the buffer runs down from
// the window end; at speed 0 nothing moves and nothing breaks.
TEST_P(VipRenderTest, WindowLoopsBackwardsAndStill) {
  TheSettings.StudioBuffer = 4000;
  const auto a = Noise(5000, 13, 20000);
  ProjektInfo* vip = Vip(1, 5000);
  ASSERT_NE(vip, nullptr);
  Place(vip, 0, Source(a), 0, 5000);
  PlayUnit* u = &PlayUnits[0];
  u->pu_Master = 1;
  ASSERT_TRUE(SetupProjektPlayUnit(u, vip, -1, 0));
  Select(vip, 500, 1500);
  vip->pi_PlayOptions = 0;
  u->pu_RenderPos = 500;
  auto got = RenderOne(u);
  for (int32_t i = 0; i < 4000; ++i) ASSERT_EQ(got[2 * i], a[500 + i % 1000]) << i;
  EXPECT_EQ(u->pu_RenderPos, 500);

  PlaySpeed = -1.0;
  u->pu_RenderPos = 1500;
  got = RenderOne(u);
  for (int32_t i = 0; i < 4000; ++i) ASSERT_EQ(got[2 * i], a[1499 - i % 1000]) << i;
  EXPECT_EQ(u->pu_RenderPos, 1500);

  PlaySpeed = 0.0;
  u->pu_RenderPos = 800;
  RenderOne(u);
  EXPECT_EQ(u->pu_RenderPos, 800);
  PlaySpeed = 1.0;
  ClosePlayUnit(u);
}

// A linear fade-in of ten seconds reaches half the level half-way, with no
// overflow in the ramp's arithmetic; a loop section that ends where it
// starts plays nothing from its start on.
TEST_P(VipRenderTest, LongFadesAndEmptyLoops) {
  const int32_t len = 441000;
  const std::vector<int16_t> dc(len, 20000);
  ProjektInfo* vip = Vip(1, len);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* o = Place(vip, 0, Source(dc), 0, len);
  o->ple_FadeIn = len;
  PlayUnit* u = &PlayUnits[0];
  u->pu_Master = 1;
  ASSERT_TRUE(SetupProjektPlayUnit(u, vip, -1, 0));
  vip->pi_PlayOptions = PLAYOPT_ONCE;
  u->pu_RenderPos = len / 2;
  auto got = RenderOne(u);
  EXPECT_NEAR(got[0], 10000, 2);
  EXPECT_NEAR(got[2 * 999], 10000 + 20000.0 * 999 / len, 2);
  ClosePlayUnit(u);
  DeleteProjekt(vip);

  vip = Vip(1, 2000);
  ASSERT_NE(vip, nullptr);
  const auto a = Noise(2000, 14, 20000);
  o = Place(vip, 0, Source(a), 0, 2000);
  o->ple_Flags |= PLE_LOOP;
  o->ple_LoopStart = o->ple_LoopEnd = 600;
  const auto all = Offline(vip);
  ASSERT_GE(all.size(), 4000u);
  for (int32_t i = 0; i < 2000; ++i) ASSERT_EQ(all[2 * i], i < 600 ? a[i] : 0) << i;
}

// In float precision partial sums beyond 16 bits do not clip: three tracks
// whose first two overflow and the third brings back are the plain sum.
TEST_P(VipRenderTest, FloatPartialSumsDoNotClip) {
  if (GetParam() != PRECISION_FLOAT) GTEST_SKIP() << "16-bit mixing saturates each sum";
  const int32_t len = 1200;
  const std::vector<int16_t> a(len, 30000), b(len, 20000), c(len, -25000);
  ProjektInfo* vip = Vip(3, len);
  ASSERT_NE(vip, nullptr);
  Place(vip, 0, Source(a), 0, len);
  Place(vip, 1, Source(b), 0, len);
  Place(vip, 2, Source(c), 0, len);
  const auto got = Offline(vip);
  ASSERT_GE(got.size(), static_cast<size_t>(2 * len));
  for (int32_t i = 0; i < 2 * len; ++i) ASSERT_EQ(got[i], 25000) << i;
}

// Two objects overlapping on one track: with the follower's crossfade flag
// the first fades out over the follower's fade-in while the follower fades
// in; without it the first stops where the follower starts.
TEST_P(VipRenderTest, OverlapsCrossfadeOrCut) {
  const std::vector<int16_t> a(3000, 10000), b(3000, 6000);
  for (bool crossfade : {true, false}) {
    SCOPED_TRACE(crossfade);
    ProjektInfo* vip = Vip(1, 3000);
    ASSERT_NE(vip, nullptr);
    Place(vip, 0, Source(a), 0, 2000);
    PlayListEntry* f = Place(vip, 0, Source(b), 1500, 1500);
    f->ple_FadeIn = 500;
    if (crossfade) f->ple_Flags |= PLE_CROSSFADE;
    const auto got = Offline(vip);
    ASSERT_GE(got.size(), 6000u);
    for (int32_t t = 0; t < 3000; ++t) {
      double want;
      if (t < 1500) {
        want = 10000;
      } else if (t < 2000) {
        const double x = (t - 1500) / 500.0;
        want = 6000 * x + (crossfade ? 10000 * (1 - x) : 0);
      } else {
        want = 6000;
      }
      // Each side's ramp may lose a step in 16 bits.
      ASSERT_NEAR(got[2 * t], want, 3.0) << t;
      ASSERT_NEAR(got[2 * t + 1], want, 3.0) << t;
    }
    DeleteProjekt(vip);
  }
}

// The pan curve goes from hard left to hard right inside one buffer: the
// side away from the pan ramps, the near side stays at unity, and at the
// centre crossing both are about unity.
TEST_P(VipRenderTest, PanCurveMovesLeftToRightWithinABuffer) {
  const std::vector<int16_t> dc(1000, 20000);
  ProjektInfo* vip = Vip(1, 1000);
  ASSERT_NE(vip, nullptr);
  Place(vip, 0, Source(dc), 0, 1000);
  SampleInfo* t = GetTrack(vip, 0);
  t->si_TrackFlags |= TRK_SHOWPAN;
  ASSERT_NE(MixerInsertAutomationPoint(t, 100, 32767, 0, 1, 1), nullptr);  // negated: hard left
  ASSERT_NE(MixerInsertAutomationPoint(t, 900, -32767, 0, 1, 1), nullptr);
  const auto got = Offline(vip);
  ASSERT_GE(got.size(), 2000u);
  for (int32_t x = 100; x < 900; ++x) {
    const double u = 32767.0 - 65534.0 * (x - 100) / 800.0;
    const double gl = u >= 0 ? 1.0 : (u + 32767) / 32768;
    const double gr = u >= 0 ? (32767 - u) / 32768 : 1.0;
    ASSERT_NEAR(got[2 * x], 20000 * gl, 40.0) << x;
    ASSERT_NEAR(got[2 * x + 1], 20000 * gr, 40.0) << x;
  }
  // From and back to the anchor (centre) at the project's ends.
  EXPECT_NEAR(got[2 * 50 + 1], 10000, 40);
  EXPECT_NEAR(got[2 * 950], 10000, 40);
  EXPECT_NEAR(got[2 * 500], 20000, 3);
  EXPECT_NEAR(got[2 * 500 + 1], 20000, 3);
}

// The volume curve's points ramp the gain per sample between them.
TEST_P(VipRenderTest, VolumeCurveRampsBetweenPoints) {
  const std::vector<int16_t> dc(2000, 16000);
  ProjektInfo* vip = Vip(1, 2000);
  ASSERT_NE(vip, nullptr);
  Place(vip, 0, Source(dc), 0, 2000);
  SampleInfo* t = GetTrack(vip, 0);
  t->si_TrackFlags |= TRK_SHOWVOLUME;
  t->si_Volume = 32767;
  ASSERT_NE(MixerInsertAutomationPoint(t, 500, 32767, 0, 0, 1), nullptr);
  ASSERT_NE(MixerInsertAutomationPoint(t, 1500, -32768, 0, 0, 1), nullptr);
  const auto got = Offline(vip);
  ASSERT_GE(got.size(), 4000u);
  for (int32_t x = 0; x < 2000; ++x) {
    double v;
    if (x < 500) v = 32767;
    else if (x < 1500) v = 32767 - 65535.0 * (x - 500) / 1000;
    else v = -32768 + 65535.0 * (x - 1500) / 500;
    ASSERT_NEAR(got[2 * x], 16000 * (v + 32768) / 65536, 20.0) << x;
  }
}

// A pair of mono tracks panned fully left and right adds like a stereo
// track, negative samples too; both centred puts L + R into both channels; a
// muted left strip leaves the right track's channel alone at its level.
TEST_P(VipRenderTest, MonoPairsFollowTheirPans) {
  auto a = Noise(1000, 8, 24000), b = Noise(1000, 9, 24000);
  for (auto* v : {&a, &b})
    for (int16_t& x : *v) x = static_cast<int16_t>(x - 12000);
  const struct {
    int32_t panL, panR;
    bool muteLeft;
  } cases[] = {{-32768, 32767, false}, {0, 0, false}, {-32768, 32767, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.panL);
    ProjektInfo* vip = Vip(2, 1000, 1);
    ASSERT_NE(vip, nullptr);
    Place(vip, 0, Source(a), 0, 1000);
    Place(vip, 1, Source(b), 0, 1000);
    GetTrack(vip, 0)->si_Pan = c.panL;
    GetTrack(vip, 1)->si_Pan = c.panR;
    if (c.muteLeft) GetTrack(vip, 0)->si_Mix.mt_Flags &= ~MT_AUDIBLE;
    const auto got = Offline(vip);
    ASSERT_GE(got.size(), 2000u);
    for (int32_t i = 0; i < 1000; ++i) {
      const int32_t l = c.muteLeft ? 0 : a[i];
      if (c.panL == 0) {
        ASSERT_EQ(got[2 * i], l + b[i]) << i;
        ASSERT_EQ(got[2 * i + 1], l + b[i]) << i;
      } else {
        ASSERT_EQ(got[2 * i], l) << i;
        ASSERT_EQ(got[2 * i + 1], b[i]) << i;
      }
    }
    DeleteProjekt(vip);
  }
}

// A float source (24-bit scale) mixes to its 16-bit values in both
// precisions when no dither is asked for.
TEST_P(VipRenderTest, FloatSourceRendersItsValues) {
  TheSettings.DitherFlags = 1;
  ProjektInfo* floats = MakeRamp(1, 1500, MEM_RAM, 24);
  ASSERT_NE(floats, nullptr);
  ProjektInfo* vip = Vip(1, 1500);
  ASSERT_NE(vip, nullptr);
  Place(vip, 0, floats, 0, 1500);
  const auto got = Offline(vip);
  ASSERT_GE(got.size(), 3000u);
  for (int32_t i = 0; i < 1500; ++i) ASSERT_EQ(got[2 * i], Value(0, i)) << i;
}

// A file-backed source renders as its copy in memory.
TEST_P(VipRenderTest, HdSourceEqualsItsRamCopy) {
  const auto a = Noise(2500, 10, 30000);
  std::vector<int16_t> renders[2];
  for (int hd = 0; hd < 2; ++hd) {
    ProjektInfo* vip = Vip(1, 2500);
    ASSERT_NE(vip, nullptr);
    PlayListEntry* o = Place(vip, 0, Source(a, hd ? MEM_HD : MEM_RAM), 0, 2400, 50);
    o->ple_FadeIn = 300;
    renders[hd] = Offline(vip);
    DeleteProjekt(vip);
  }
  ASSERT_FALSE(renders[0].empty());
  EXPECT_EQ(renders[0], renders[1]);
  EXPECT_EQ(renders[0][2 * 1000], a[1050]);
}

TEST(ConvertFloatTo16Dither, RoundsSymmetricallyAndSaturates) {
  TheSettings.DitherFlags = 1;
  const struct {
    float in;
    int16_t out;
  } cases[] = {{0.0f, 0}, {256.0f, 1}, {-256.0f, -1}, {127.0f, 0}, {128.0f, 1}, {-128.0f, -1},
               {-127.0f, 0}, {1e12f, 32767}, {-1e12f, -32768}, {NAN, 0}, {8388607.0f, 32767}};
  for (const auto& c : cases) {
    float v = c.in;
    ConvertFloatTo16Dither(&v, 1, nullptr);
    int16_t r;
    std::memcpy(&r, &v, 2);
    EXPECT_EQ(r, c.out) << c.in;
  }
}

INSTANTIATE_TEST_SUITE_P(Precisions, VipRenderTest, ::testing::Values(PRECISION_INT16, PRECISION_FLOAT));

}  // namespace
