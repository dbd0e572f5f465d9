// Plug-ins of the system through the offline chain against lv2file, the
// reference host, on the same wave and the same bundles: equal within one
// step of 16 bits, our output (latency compensated) against the reference's
// (latency kept) after the latency. A row whose plug-in or lv2file is not
// installed is skipped with the reason (scripts/deps.sh installs them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "effects/dispatcher.h"
#include "model/project/undo.h"
#include "platform/audio/wavfile.h"
#include "plugins/blob.h"
#include "plugins/host.h"
#include "tests/mixer/dsp_support.h"
#include "tests/plugins/plugin_fixture.h"

using effect_test::Read;
using effect_test::Values;

namespace {

constexpr const char* kSystemBundles = "/usr/lib/lv2";

class SystemPlugInsTest : public PlugInTest {
 protected:
  void TearDown() override {
    // No instance of the system's bundles may outlive the test: the next
    // one reads its own bundle only when none is alive.
    plugins::DestroyOfflineChain();
    PlugInTest::TearDown();
  }
};

const std::string kButterworthLowpass = "http://plugin.org.uk/swh-plugins/buttlow_iir";

// Noise plus a sine, the channels apart, well inside full scale.
std::vector<int16_t> TestWave(int32_t frames, int channels, int rate) {
  std::mt19937 random(43);
  std::uniform_int_distribution<int> noise(-1500, 1500);
  std::vector<int16_t> w(static_cast<size_t>(frames) * channels);
  for (int32_t i = 0; i < frames; i++)
    for (int c = 0; c < channels; c++) {
      const double sine = 9000 * std::sin(2 * std::numbers::pi * (440 + 110 * c) * i / rate);
      w[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(sine) + noise(random));
    }
  // L + R even: the mix a 1-in plug-in is fed is exact in 16 bits as well.
  if (channels == 2)
    for (size_t i = 0; i < w.size(); i += 2) w[i + 1] ^= (w[i] ^ w[i + 1]) & 1;
  return w;
}

// Where the chain's output goes.
enum Where { kInPlace, kCopy, kVipObject };

// swh gverb is no row: its output depends on how a host splits the audio
// into runs (lv2file alone, -b 2048, 4096 and 8192 part at the first split
// that differs), so no other host can match it; plate stands for 1 in, 2 out.
TEST_F(SystemPlugInsTest, OfflineEqualsLv2file) {
  struct Row {
    const char* name;
    std::string uri;
    std::string preset;  // label
    std::vector<std::pair<std::string, float>> controls;
    bool stereo;
    Where where;
    bool latency;  // reports some
  } rows[] = {
      {"amp +6 dB mono", "http://plugin.org.uk/swh-plugins/amp", "", {{"gain", 6}}, false, kInPlace, false},
      {"amp +6 dB stereo copy", "http://plugin.org.uk/swh-plugins/amp", "", {{"gain", 6}}, true, kCopy, false},
      {"Limiter", "http://drobilla.net/plugins/mda/Limiter", "", {{"thresh", 0.3f}}, true, kInPlace, false},
      {"ThruZero Chorus Doubler", "http://drobilla.net/plugins/mda/ThruZero", "Chorus Doubler", {}, true, kCopy,
       false},
      {"dpl stereo", "http://gareus.org/oss/lv2/dpl#stereo", "", {{"gain", 6}}, true, kInPlace, true},
      {"dpl stereo, a VIP object", "http://gareus.org/oss/lv2/dpl#stereo", "", {{"gain", 6}}, true, kVipObject, true},
      {"plate 1/2", "http://plugin.org.uk/swh-plugins/plate", "", {}, true, kInPlace, false},
      {"amp mono, a VIP object", "http://plugin.org.uk/swh-plugins/amp", "", {{"gain", 6}}, false, kVipObject, false},
  };
  setenv("LV2_PATH", kSystemBundles, 1);
  const bool haveLv2file = std::system("command -v lv2file >/dev/null 2>&1 && command -v sox >/dev/null 2>&1") == 0;
  const std::string dir = TempDir();
  const int32_t frames = 12000;  // more than one block of either host
  std::string skipped;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (!haveLv2file || !lv2::FindPlugIn(r.uri)) {
      skipped += std::string(r.name) + (haveLv2file ? ": plug-in not installed; " : ": lv2file or sox missing; ");
      continue;
    }
    const int ch = r.stereo ? 2 : 1;
    ProjektInfo* p = Make(r.name, 1, frames, r.stereo);
    ASSERT_NE(p, nullptr);
    const std::vector<int16_t> wave = TestWave(frames, ch, p->pi_Rate);
    sample_values::Fill(GetTrack(p, 0), Values(wave.begin(), wave.end()));
    Select(p, 0, frames);
    // A VIP object's source takes the output as a copy behind its end.
    const bool copy = r.where != kInPlace;
    SetCreateCopyBit(FX_PLUGIN, copy);
    ProjektInfo* vip = nullptr;
    PlayListEntry* object = nullptr;
    if (r.where == kVipObject) {
      vip = MakeVip();
      object = Place(vip, 0, p, 0, 500, 0, frames);
      ASSERT_NE(CreateUndoProjekt(vip), nullptr);
    }
    std::string presetUri;
    dialogs.run = [&](ProjektInfo*) {
      PlugInChain* chain = plugins::OfflinePlugInChain();
      if (!plugins::AppendPlugIn(chain, r.uri)) return 0;
      for (auto& inst : chain->pc_PlugIns.back()->pie_Instance) {
        if (!inst) continue;
        for (const auto& [uri, label] : inst->Presets())
          if (label == r.preset) presetUri = uri;
        if (!r.preset.empty() && !inst->ApplyPreset(presetUri)) return 0;
      }
      for (const auto& [symbol, value] : r.controls) plugin_test::SetControl(*chain->pc_PlugIns.back(), symbol, value);
      return 1;
    };
    ASSERT_EQ(ApplyEffect(vip ? vip : p, FX_PLUGIN), 1);
    ASSERT_TRUE(r.preset.empty() || !presetUri.empty());
    const int latency = static_cast<int>(plugins::ChainLatency(plugins::OfflinePlugInChain()));
    EXPECT_EQ(latency > 0, r.latency) << latency;
    EXPECT_EQ(p->pi_Size, copy ? 2 * frames : frames);
    const Values ours = Read(GetTrack(p, 0), copy ? frames * ch : 0, frames * ch);
    if (vip) {
      // The object plays the processed copy; Undo points it back.
      EXPECT_EQ(object->ple_StartSample, frames);
      ASSERT_GE(EditUndo(vip), 1);
      PlayListEntry* back = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->ple_StartSample, 0);
      EXPECT_EQ(back->ple_EndSample, frames);
    }

    // The reference on the same wave: a mono plug-in on a stereo wave runs
    // on each channel (lv2file writes only the first of its instances), one
    // of 1 in and 2 out on the mix sox makes of it.
    const lv2::PlugInInfo* info = lv2::FindPlugIn(r.uri);
    const bool eachChannel = r.stereo && info->audioIns == 1 && info->audioOuts == 1;
    const bool mixed = r.stereo && info->audioIns == 1 && info->audioOuts == 2;
    const std::string in = dir + "in.wav";
    dsp::WriteWav(in, wave, ch, p->pi_Rate);
    std::vector<int16_t> theirs(static_cast<size_t>(frames) * ch);
    for (int c = 0; c < (eachChannel ? 2 : 1); c++) {
      const std::string fed = dir + "fed.wav", out = dir + "out.wav";
      std::string cmd;
      if (eachChannel) cmd = "sox -D '" + in + "' '" + fed + "' remix " + std::to_string(c + 1) + " && ";
      if (mixed) cmd = "sox -D '" + in + "' '" + fed + "' remix 1v0.5,2v0.5 && ";
      cmd += "lv2file -b 4096 --ignore-clipping -i '" + (eachChannel || mixed ? fed : in) + "' -o '" + out + "'";
      if (!r.preset.empty()) cmd += " -P '" + r.preset + "'";
      for (const auto& [symbol, value] : r.controls) cmd += " -p " + symbol + ":" + std::to_string(value);
      cmd += " '" + r.uri + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      WavContents wav;
      std::string error;
      ASSERT_TRUE(ReadWavFile(out, &wav, &error)) << error;
      const int outs = eachChannel ? 1 : ch;
      ASSERT_EQ(wav.format.nChannels, outs);
      const std::vector<int16_t> got = WavSamples16(wav);
      ASSERT_EQ(got.size(), static_cast<size_t>(frames) * outs);
      for (int32_t i = 0; i < frames; i++)
        for (int k = 0; k < outs; k++)
          theirs[static_cast<size_t>(i) * ch + c + k] = got[static_cast<size_t>(i) * outs + k];
    }

    int worst = 0, at = -1;
    for (size_t i = 0; i + static_cast<size_t>(latency) * ch < theirs.size(); i++) {
      const int d = std::abs(ours[i] - theirs[i + static_cast<size_t>(latency) * ch]);
      if (d > worst) worst = d, at = static_cast<int>(i);
    }
    EXPECT_LE(worst, 1) << "at value " << at << " ours " << (at >= 0 ? ours[at] : 0) << " theirs " << (at >= 0 ? theirs[at + latency * ch] : 0);
    // The plug-in did something.
    EXPECT_NE(ours, Values(wave.begin(), wave.end()));
    plugins::DestroyOfflineChain();
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Ports whose bounds and default are fractions of the rate (swh's filters;
// the x42 and mda plug-ins have none): shown, bounded and set in hertz at
// each rate; set in hertz, a 4 kHz tone comes out as lilv's own lv2apply
// gives it (lv2file ends on a fault with these plug-ins); and a chain stored
// when those ports kept the fractions comes back in hertz.
TEST_F(SystemPlugInsTest, RatePortsAreInHertzAsOutsideTheProgram) {
  setenv("LV2_PATH", kSystemBundles, 1);
  if (!lv2::FindPlugIn(kButterworthLowpass)) GTEST_SKIP() << "swh-lv2 not installed";
  if (std::system("command -v lv2apply >/dev/null 2>&1") != 0) GTEST_SKIP() << "lv2apply (lilv-utils) not installed";
  auto control = [](const lv2::Instance& inst, const std::string& symbol) {
    for (size_t i = 0; i < inst.Controls().size(); i++)
      if (inst.Controls()[i].symbol == symbol) return i;
    return inst.Controls().size();
  };
  for (double rate : {44100.0, 48000.0}) {
    SCOPED_TRACE(rate);
    std::string error;
    auto inst = lv2::Instance::Make(kButterworthLowpass, rate, &error);
    ASSERT_NE(inst, nullptr) << error;
    const size_t i = control(*inst, "cutoff");
    ASSERT_LT(i, inst->Controls().size());
    const lv2::ControlInfo& c = inst->Controls()[i];
    EXPECT_TRUE(c.sampleRate);
    EXPECT_NEAR(c.def, 0.112575 * rate, 0.01);
    EXPECT_NEAR(inst->Control(i), 0.112575 * rate, 0.01);
    EXPECT_NEAR(c.min, 0.0001 * rate, 0.001);
    EXPECT_NEAR(c.max, 0.45 * rate, 0.01);
    // A port without the property keeps its own bounds.
    const lv2::ControlInfo& q = inst->Controls()[control(*inst, "resonance")];
    EXPECT_FALSE(q.sampleRate);
    EXPECT_NEAR(q.max, 1.41, 1e-6);
  }

  // 4 kHz at half scale, here and in lv2apply; the last half second, past
  // the filters' settling.
  const int32_t frames = 44100;
  std::vector<int16_t> tone(frames);
  for (int32_t i = 0; i < frames; i++)
    tone[static_cast<size_t>(i)] =
        static_cast<int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * 4000 * i / 44100.0)));
  const std::string in = TempDir() + "tone.wav", out = TempDir() + "tone_out.wav";
  dsp::WriteWav(in, tone, 1, 44100);
  auto levelDb = [&](const auto& v) {
    double sum = 0;
    for (int32_t i = frames / 2; i < frames; i++) sum += double(v[static_cast<size_t>(i)]) * v[static_cast<size_t>(i)];
    return 20 * std::log10(std::sqrt(sum / (frames / 2)) / (16384 / std::sqrt(2.0)));
  };
  const struct {
    const char* name;
    std::string uri;
    std::vector<std::pair<std::string, float>> controls;
    double atMost;  // dB the tone keeps
  } rows[] = {
      {"GLAME Butterworth Lowpass at 1000 Hz", kButterworthLowpass, {{"cutoff", 1000}}, -20},
      {"Glame Lowpass at 1000 Hz", "http://plugin.org.uk/swh-plugins/lowpass_iir", {{"cutoff", 1000}}, -20},
      {"Single band parametric -12 dB at 4 kHz", "http://plugin.org.uk/swh-plugins/singlePara",
       {{"gain", -12}, {"fc", 4000}, {"bw", 1}}, -10},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (!lv2::FindPlugIn(r.uri)) continue;
    ProjektInfo* p = Make(r.name, 1, frames);
    ASSERT_NE(p, nullptr);
    sample_values::Fill(GetTrack(p, 0), Values(tone.begin(), tone.end()));
    Select(p, 0, frames);
    SetCreateCopyBit(FX_PLUGIN, false);
    dialogs.run = [&](ProjektInfo*) {
      PlugInChain* chain = plugins::OfflinePlugInChain();
      if (!plugins::AppendPlugIn(chain, r.uri)) return 0;
      for (const auto& [symbol, value] : r.controls) plugin_test::SetControl(*chain->pc_PlugIns.back(), symbol, value);
      return 1;
    };
    ASSERT_EQ(ApplyEffect(p, FX_PLUGIN), 1);
    const Values ours = Read(GetTrack(p, 0), 0, frames);
    std::string cmd = "lv2apply -i '" + in + "' -o '" + out + "'";
    for (const auto& [symbol, value] : r.controls) cmd += " -c " + symbol + " " + std::to_string(value);
    cmd += " '" + r.uri + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    WavContents wav;
    std::string error;
    ASSERT_TRUE(ReadWavFile(out, &wav, &error)) << error;
    const std::vector<int16_t> theirs = WavSamples16(wav);
    ASSERT_EQ(theirs.size(), tone.size());
    const double ourDb = levelDb(ours), theirDb = levelDb(theirs);
    std::printf("%s: 4 kHz comes out at %.2f dB here, %.2f dB in lv2apply\n", r.name, ourDb, theirDb);
    EXPECT_LT(ourDb, r.atMost);
    EXPECT_NEAR(ourDb, theirDb, 0.05);
    int worst = 0;
    for (size_t i = 0; i < theirs.size(); i++) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    EXPECT_LE(worst, 2);
    plugins::DestroyOfflineChain();
  }

  // Stored: in hertz now; a record of the older layout held the fraction.
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kButterworthLowpass));
  plugin_test::SetControl(*chain->pc_PlugIns[0], "cutoff", 1000);
  const std::string now = plugins::ChainToBlob(chain);
  plugin_test::SetControl(*chain->pc_PlugIns[0], "cutoff", static_cast<float>(1000 / chain->pc_Rate));
  std::string older = plugins::ChainToBlob(chain);
  constexpr size_t kVersionAt = plugins::kNameBytes + plugins::kClassIdBytes + 8 + 5;
  ASSERT_EQ(older[kVersionAt], '\x02');
  older[kVersionAt] = '\x01';
  plugins::FreeChain(chain);
  for (const std::string& blob : {now, older}) {
    PlugInChain* back = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
    std::string message;
    ASSERT_TRUE(plugins::ChainFromBlob(back, blob, &message)) << message;
    ASSERT_EQ(back->pc_PlugIns.size(), 1u);
    lv2::Instance& inst = *back->pc_PlugIns[0]->pie_Instance[0];
    EXPECT_NEAR(inst.Control(control(inst, "cutoff")), 1000, 0.01);
    // Written again in the new layout.
    EXPECT_EQ(plugins::ChainToBlob(back)[kVersionAt], '\x02');
    plugins::FreeChain(back);
  }
}

}  // namespace
