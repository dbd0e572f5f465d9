// A VIP's chains: the mixer's button makes a chain formatted by the VIP that
// owns the slot, chains play inside the strips once they run, go with their
// track or VIP, come back from an undo level, and travel through the project
// file with their settings, placeholders kept byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "edit/vip_range.h"
#include "engine/dither.h"
#include "engine/install.h"
#include "engine/playunit.h"
#include "engine/render_file.h"
#include "engine/vip/install.h"
#include "engine/vip/objmix.h"
#include "mixer/chain.h"
#include "model/base/settings.h"
#include "model/project/undo.h"
#include "model/projfile/projfile.h"
#include "engine/services/plugins.h"
#include "mixer/services/chains.h"
#include "model/services/plugins.h"
#include "platform/audio/audio.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/file/file.h"
#include "platform/msg/msg.h"
#include "plugins/blob.h"
#include "res/strings.h"
#include "res/text.h"
#include "tests/plugins/plugin_fixture.h"

using namespace plugin_test;

namespace {

class VipChainTest : public PlugInTest {
 protected:
  ProjektInfo* MakeVip(int tracks, int32_t rate = 48000) {
    TheSettings.VipDirectory = TempDir();
    return ProjektBuilder("MIX.VIP").Vip(9).Tracks(tracks).FirstRecordTrack(tracks).Length(200000).Rate(rate)
        .Folder(TempDir()).Make();
  }
  // The chain of a slot with these plug-ins appended, as the dialog does.
  static PlugInChain* Chain(PlugInChain** slot, int kind, std::vector<std::string> uris) {
    plugins::ShowPlugInChain(slot, kind);
    for (const std::string& u : uris) {
      EXPECT_TRUE(plugins::AppendPlugIn(*slot, u)) << u;
      plugins::ChainChanged(*slot);
    }
    return *slot;
  }
};

TEST_F(VipChainTest, ShowPlugInChainFormatsByTheVipOwningTheSlot) {
  ProjektInfo* vip = MakeVip(2, 96000);
  ASSERT_NE(vip, nullptr);
  SampleInfo* t = GetTrack(vip, 1);
  PlugInChain** slot = &t->si_Mix.mt_PlugInChain;
  plugins::ShowPlugInChain(slot, CHAINKIND_TRACK);
  ASSERT_NE(*slot, nullptr);
  EXPECT_EQ((*slot)->pc_Rate, 96000);
  EXPECT_EQ((*slot)->pc_Channels, t->si_Channels == 2 ? 2 : 1);
  EXPECT_EQ((*slot)->pc_Projekt, vip);
  PlugInChain* made = *slot;
  plugins::ShowPlugInChain(slot, CHAINKIND_TRACK);  // shown again, not made again
  EXPECT_EQ(*slot, made);
  plugins::ShowPlugInChain(&vip->pi_MixMaster.mm_Aux2Chain, CHAINKIND_AUX);
  EXPECT_EQ(vip->pi_MixMaster.mm_Aux2Chain->pc_Channels, 2);
  EXPECT_EQ(dialogs.opened, (std::vector<PlugInChain**>{slot, slot, &vip->pi_MixMaster.mm_Aux2Chain}));
  // A slot no VIP owns opens nothing.
  PlugInChain* loose = nullptr;
  plugins::ShowPlugInChain(&loose, CHAINKIND_TRACK);
  EXPECT_EQ(loose, nullptr);
  EXPECT_EQ(dialogs.opened.size(), 3u);
  // Through the mixer's service as the strips call it.
  ShowPlugInChain(&vip->pi_MixMaster.mm_PlugInChain, CHAINKIND_MASTER);
  EXPECT_NE(vip->pi_MixMaster.mm_PlugInChain, nullptr);
}

TEST_F(VipChainTest, ChainsPlayInTheStripsOnceTheyRun) {
  ProjektInfo* vip = MakeVip(2);
  SampleInfo* t = GetTrack(vip, 0);
  const int ch = t->si_Channels == 2 ? 2 : 1;
  PlugInChain* track = Chain(&t->si_Mix.mt_PlugInChain, CHAINKIND_TRACK, {kGain});
  SetControl(*track->pc_PlugIns[0], "gain", 0.5f);
  PlugInChain* master = Chain(&vip->pi_MixMaster.mm_PlugInChain, CHAINKIND_MASTER, {kStereo});
  SetControl(*master->pc_PlugIns[0], "swap", 1.0f);
  t->si_Mix.mt_Flags |= MT_PLUGINS;
  vip->pi_MixMaster.mm_Flags |= MM_PLUGINS;
  RunAllChains(vip);
  std::vector<int16_t> buffer = {1000, -2000, 3001, 4000}, mono(2);
  ProcessTrackChain(vip, 0, ch, buffer.data(), mono.data(), 2);
  if (ch == 2)
    EXPECT_EQ(buffer, (std::vector<int16_t>{500, -1000, 1500, 2000}));
  else
    EXPECT_EQ(buffer, (std::vector<int16_t>{500, -2000, 1500, 4000}));
  std::vector<int16_t> out = {1, 2, 3, 4};
  ProcessMasterChain(vip, out.data(), 2, 0, 1.0);
  EXPECT_EQ(out, (std::vector<int16_t>{2, 1, 4, 3}));
  // Appended while the VIP plays: the next buffer goes through it.
  ASSERT_TRUE(plugins::AppendPlugIn(master, kGain));
  SetControl(*master->pc_PlugIns[1], "gain", 2.0f);
  ProcessMasterChain(vip, out.data(), 2, 0, 1.0);
  EXPECT_EQ(out, (std::vector<int16_t>{2, 4, 6, 8}));
  StopAllChains(vip);
  StopAllChains(vip);
}

// Rendered offline as a bounce and Mix to File render it, a VIP with chains
// on a track, the master and AUX 1 is its plain stems through the same
// plug-ins by hand: the track's gain before its AUX send, the master's delay
// (latency left in, as it plays), the AUX chain's swap on the return.
TEST_F(VipChainTest, ARenderedVipIsItsStemsThroughTheChains) {
  InstallEngine();
  InstallVipPlay();
  // The render's unit checks its format against the null device.
  setenv("TESSAROVEN_AUDIO", "null", 1);
  struct NullAudio {
    NullAudio() { ShutdownAudio(), ResetNullAudio(), InitPlayUnits(); }
    ~NullAudio() { ClosePlayUnits(), ShutdownAudio(), ResetNullAudio(); }
  } audio;
  TheSettings.PlayDevice = 0;
  InternalPrecision = PRECISION_INT16;
  const int32_t frames = 30000;  // several render buffers and chain blocks
  ProjektInfo* source = Make("STEMS.RAP", 2, frames, true);
  ProjektInfo* vip = MakeVip(2);
  ASSERT_TRUE(source && vip);
  Place(vip, 0, source, 0, 0, 0, frames);
  Place(vip, 1, source, 1, 0, 0, frames);
  vip->pi_Size = frames;
  vip->pi_MixHeadroom = 0;
  SampleInfo* dry = GetTrack(vip, 0);
  SampleInfo* sent = GetTrack(vip, 1);
  SetControl(*Chain(&sent->si_Mix.mt_PlugInChain, CHAINKIND_TRACK, {kGain})->pc_PlugIns[0], "gain", 0.5f);
  Chain(&vip->pi_MixMaster.mm_PlugInChain, CHAINKIND_MASTER, {kDelay});
  PlugInEntry& swap = *Chain(&vip->pi_MixMaster.mm_Aux1Chain, CHAINKIND_AUX, {kStereo})->pc_PlugIns[0];
  sent->si_Mix.mt_Aux1Send = 1.0f;
  vip->pi_MixMaster.mm_Aux1Return = 1.0f;
  const std::string path = TempDir() + "stems.wav";
  // The render with the chains switched on or off (the AUX chain passes
  // through), a track muted, the send returned, the sending track heard.
  auto render = [&](bool chains, SampleInfo* muted, bool aux, bool sentHeard) {
    sent->si_Mix.mt_Flags = (sent->si_Mix.mt_Flags & ~(MT_PLUGINS | MT_AUDIBLE)) | (chains ? MT_PLUGINS : 0) |
                            (sentHeard ? MT_AUDIBLE : 0);
    MixMaster& m = vip->pi_MixMaster;
    m.mm_Flags = (m.mm_Flags & ~(MM_PLUGINS | MM_AUX1SEND | MM_AUX1RETURN)) | (chains ? MM_PLUGINS : 0) |
                 (aux ? MM_AUX1SEND | MM_AUX1RETURN : 0);
    SetControl(swap, "swap", chains ? 1.0f : 0.0f);
    for (SampleInfo* t : {dry, sent}) t->si_TrackFlags = (t->si_TrackFlags & ~TRK_MUTE) | (t == muted ? TRK_MUTE : 0);
    EXPECT_EQ(engine::RenderProjektToWaveFile(vip, path, frames), 1);
    WavContents w;
    std::string error;
    EXPECT_TRUE(ReadWavFile(path, &w, &error)) << error;
    std::vector<int16_t> s = WavSamples16(w);
    EXPECT_EQ(s.size(), static_cast<size_t>(2 * frames));
    s.resize(static_cast<size_t>(2 * frames));
    return s;
  };
  const std::vector<int16_t> dryStem = render(false, sent, false, true);
  const std::vector<int16_t> sentStem = render(false, dry, false, true);
  const std::vector<int16_t> auxStem = render(false, dry, true, false);
  const std::vector<int16_t> got = render(true, nullptr, true, true);
  const int32_t latency = 64;  // the delay's report
  auto sat = [](int v) { return std::clamp(v, -32768, 32767); };
  int wrong = 0, heardAux = 0;
  for (int32_t i = 0; i < frames; i++)
    for (int c = 0; c < 2; c++) {
      const size_t k = static_cast<size_t>(2 * i + c), back = static_cast<size_t>(2 * (i - latency) + c);
      const int direct = i < latency ? 0 : sat(dryStem[back] + Gained(sentStem[back], 0.5f));
      const int fromAux = Gained(auxStem[static_cast<size_t>(2 * i + 1 - c)], 0.5f);
      wrong += std::abs(got[k] - sat(direct + fromAux)) > 1;
      heardAux += fromAux != 0;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(heardAux, frames);  // the send carried the track
}

// A plug-in that puts out infinities (a gain of infinity) and one held at
// full scale (DC pushed far past it, as a filter run away gives): in a
// bounce, neither reaches the mix past half a second of full scale, and one
// box afterwards names each plug-in and its track, in the string table's
// words: the second bounce runs under a language file.
TEST_F(VipChainTest, ARunawayPlugInIsSilencedAndNamedOnce) {
  InstallEngine();
  InstallVipPlay();
  setenv("TESSAROVEN_AUDIO", "null", 1);
  struct NullAudio {
    NullAudio() { ShutdownAudio(), ResetNullAudio(), InitPlayUnits(); }
    ~NullAudio() { ClosePlayUnits(), ShutdownAudio(), ResetNullAudio(); }
  } audio;
  TheSettings.PlayDevice = 0;
  InternalPrecision = PRECISION_INT16;
  const int32_t rate = 48000, frames = 2 * rate;
  ProjektInfo* source = Make("DC.RAP", 2, frames, true);
  ASSERT_NE(source, nullptr);
  for (int t = 0; t < 2; t++) {
    SampleInfo* st = GetTrack(source, t);
    sample_values::Fill(st, std::vector<int>(static_cast<size_t>(frames) * (st->si_Channels == 2 ? 2 : 1), 4000));
  }
  ProjektInfo* vip = MakeVip(2, rate);
  Place(vip, 0, source, 0, 0, 0, frames);
  Place(vip, 1, source, 1, 0, 0, frames);
  vip->pi_Size = frames;
  vip->pi_MixHeadroom = 0;
  const float gains[2] = {INFINITY, 1000.0f};
  for (int t = 0; t < 2; t++) {
    SampleInfo* track = GetTrack(vip, t);
    SetControl(*Chain(&track->si_Mix.mt_PlugInChain, CHAINKIND_TRACK, {kGain})->pc_PlugIns[0], "gain", gains[t]);
    track->si_Mix.mt_Flags |= MT_PLUGINS;
  }
  const std::string path = TempDir() + "runaway.wav";
  const std::string language = TempDir() + "runaway.lang";
  std::ofstream(language) << "620\tDas Plug-In \"%s\" %s lieferte Werte ausserhalb des Bereichs.\n"
                              "625\tauf Spur %d von %s\n";
  struct OwnTexts {
    ~OwnTexts() { LoadResStringFile(""); }
  } ownTexts;
  for (int pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(pass);
    if (pass == 1) ASSERT_TRUE(LoadResStringFile(language));
    ui->shown.clear();
    ASSERT_EQ(engine::RenderProjektToWaveFile(vip, path, frames), 1);
    WavContents w;
    std::string error;
    ASSERT_TRUE(ReadWavFile(path, &w, &error)) << error;
    const std::vector<int16_t> s = WavSamples16(w);
    ASSERT_EQ(s.size(), static_cast<size_t>(2 * frames));
    int32_t lastLoud = -1;
    for (int32_t i = 0; i < frames; i++)
      if (std::abs(s[static_cast<size_t>(2 * i)]) >= 32767 || std::abs(s[static_cast<size_t>(2 * i + 1)]) >= 32767)
        lastLoud = i;
    // Full scale for the allowed half second, then silence.
    EXPECT_GE(lastLoud, rate / 2 - 1);
    EXPECT_LT(lastLoud, rate / 2 + 1);
    EXPECT_EQ(s.back(), 0);
    PumpMessages();
    const std::string told = FillResText(620, {"Test Gain", FillResText(625, {1, "MIX.VIP"})}) + "\n\n" +
                             FillResText(620, {"Test Gain", FillResText(625, {2, "MIX.VIP"})});
    EXPECT_NE(told.find(pass == 0 ? "\"Test Gain\" on track 2 of MIX.VIP sent values out of range"
                                  : "\"Test Gain\" auf Spur 2 von MIX.VIP lieferte"),
              std::string::npos)
        << told;
    const int boxes = static_cast<int>(std::count_if(ui->shown.begin(), ui->shown.end(),
                                                     [&](const auto& shown) { return shown.text == told; }));
    EXPECT_EQ(boxes, 1) << Shown();
  }
}

TEST_F(VipChainTest, ChainsGoWithTheirTrackAndVipAndComeBackFromUndo) {
  ProjektInfo* vip = MakeVip(3);
  Chain(&GetTrack(vip, 0)->si_Mix.mt_PlugInChain, CHAINKIND_TRACK, {kGain});
  PlugInChain* delay = Chain(&GetTrack(vip, 2)->si_Mix.mt_PlugInChain, CHAINKIND_TRACK, {kDelay, kGain});
  SetControl(*delay->pc_PlugIns[1], "gain", 3.0f);  // a setting made after the append
  Chain(&vip->pi_MixMaster.mm_Aux1Chain, CHAINKIND_AUX, {kStereo});
  ASSERT_NE(CreateUndoProjekt(vip), nullptr);
  // OK on an emptied chain destroys it; the track keeps no blob of it.
  plugins::DestroyPlugInChain(&GetTrack(vip, 0)->si_Mix.mt_PlugInChain);
  EXPECT_TRUE(GetTrack(vip, 0)->si_ChainData.empty());
  // A deleted track takes its chain (the leak check would name it).
  vip->pi_RangeInfo.ri_StartChannel = 2;
  vip->pi_RangeInfo.ri_EndChannel = 2;
  ASSERT_EQ(DeleteVipRange(vip, 1, 0), 1);
  ASSERT_EQ(TrackCount(vip), 2);
  ASSERT_GE(EditUndo(vip), 1);
  ASSERT_EQ(TrackCount(vip), 3);
  RunAllChains(vip);
  PlugInChain* back = GetTrack(vip, 2)->si_Mix.mt_PlugInChain;
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->pc_PlugIns.size(), 2u);
  EXPECT_EQ(back->pc_PlugIns[0]->pie_Uri, kDelay);
  EXPECT_EQ(back->pc_PlugIns[1]->pie_Instance[0]->Control(0), 3.0f);
  StopAllChains(vip);
  DeleteAllChains(vip);
  EXPECT_EQ(vip->pi_MixMaster.mm_Aux1Chain, nullptr);
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) EXPECT_EQ(t->si_Mix.mt_PlugInChain, nullptr);
}

TEST_F(VipChainTest, SavedAndReopenedWithSettingsStateAndPlaceholders) {
  ProjektInfo* vip = MakeVip(2);
  PlugInChain* track = Chain(&GetTrack(vip, 0)->si_Mix.mt_PlugInChain, CHAINKIND_TRACK, {kGain, kStateful});
  SetControl(*track->pc_PlugIns[0], "gain", 0.75f);
  SetControl(*track->pc_PlugIns[1], "set", 1.5f);
  std::vector<float> v(1, 0.0f), w(1, 0.0f);
  float* ch[2] = {v.data(), w.data()};
  plugins::RunChain(track, ch, 1);
  SetControl(*track->pc_PlugIns[1], "set", 0.0f);
  Chain(&vip->pi_MixMaster.mm_PlugInChain, CHAINKIND_MASTER, {kDelay});
  // A record of another platform on AUX 2.
  std::string foreign(128, '\0');
  foreign.replace(0, 10, "Old Chorus");
  foreign += std::string(16, '\x11') + std::string("\x03\0\0\0\0\0\0\0", 8) + "abc";
  std::string end = "END_OF_FILTERGRAF";
  end.resize(128, '\0');
  vip->pi_ChainData[2] = foreign + end;
  ASSERT_EQ(SaveVIP(vip), 1);
  const std::string path = vip->pi_Directory + vip->pi_Name;
  std::vector<std::string> blobs = {GetTrack(vip, 0)->si_ChainData, vip->pi_ChainData[0], vip->pi_ChainData[2]};
  EXPECT_EQ(blobs[2], foreign + end);
  ASSERT_FALSE(blobs[0].empty());

  DeleteAllProjekts();
  ui->shown.clear();
  std::string name = path;
  HMMIO f = MyOpenFile(name, MMIO_READ, 1);
  ASSERT_NE(f, nullptr);
  ProjektInfo* back = LoadProjektFile(path, f, 1);
  Close(f);
  ASSERT_NE(back, nullptr);
  // One message names the record that gave no plug-in.
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find("Old Chorus"), std::string::npos);
  PlugInChain* again = GetTrack(back, 0)->si_Mix.mt_PlugInChain;
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->pc_PlugIns.size(), 2u);
  EXPECT_EQ(again->pc_PlugIns[0]->pie_Instance[0]->Control(0), 0.75f);
  ASSERT_NE(back->pi_MixMaster.mm_Aux2Chain, nullptr);
  EXPECT_TRUE(back->pi_MixMaster.mm_Aux2Chain->pc_PlugIns[0]->pie_Placeholder);
  // The state: 1.5 latched before saving, not a control.
  v[0] = 0.5f;
  plugins::RunChain(again, ch, 1);
  EXPECT_EQ(v[0], 0.5f * 0.75f * 1.5f);
  StoreChains(back);
  EXPECT_EQ(GetTrack(back, 0)->si_ChainData, blobs[0]);
  EXPECT_EQ(back->pi_ChainData[0], blobs[1]);
  EXPECT_EQ(back->pi_ChainData[2], blobs[2]);
}

TEST_F(VipChainTest, TestPlayRepeatsTheRangeThroughTheOfflineChain) {
  ProjektInfo* p = Make("test", 1, 5000, true);
  PlugInChain* chain = plugins::NewOfflineChain(p);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kGain));
  SetControl(*chain->pc_PlugIns[0], "gain", 0.5f);
  ASSERT_TRUE(plugins::BeginPlugInTest(p, 100, 400));  // shorter than a buffer: wraps in each
  std::vector<int16_t> b0(2 * 512), b1(2 * 512);
  PlayUnit unit{};
  unit.pu_Buffers[0] = b0.data();
  unit.pu_Buffers[1] = b1.data();
  unit.pu_BufferCount = 2;
  unit.pu_BufferBytes = 2 * 512 * 2;
  unit.pu_Channels = 2;
  unit.pu_Projekt = p;
  p->pi_MixHeadroom = 2;
  for (int i = 0; i < 2; i++) {
    // The tested project takes the first VIP's output-volume step, 0 while
    // there is none.
    if (i == 1) MakeVip(1)->pi_MixHeadroom = 3;
    unit.pu_RingIndex = i;
    SendOneBufferPlugInTest(&unit);
    EXPECT_EQ(p->pi_MixHeadroom, i == 0 ? 0 : 3);
  }
  const effect_test::Values in = effect_test::Read(GetTrack(p, 0));
  int wrong = 0;
  for (int k = 0; k < 1024; k++) {
    const int frame = 100 + k % 300;
    const std::vector<int16_t>& b = k < 512 ? b0 : b1;
    const int at = k % 512;
    for (int c = 0; c < 2; c++) wrong += b[2 * at + c] != Gained(static_cast<int16_t>(in[2 * frame + c]), 0.5f);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(unit.pu_RenderPos, 1024);
}

// A play buffer longer than the instances' buffers is played whole through
// the chain (in pieces), at every buffer length the options allow.
TEST_F(VipChainTest, TestBuffersLongerThanTheInstancesAreFilteredWhole) {
  ProjektInfo* p = Make("long", 1, 40000, true);
  PlugInChain* chain = plugins::NewOfflineChain(p);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kGain));
  SetControl(*chain->pc_PlugIns[0], "gain", 0.5f);
  const effect_test::Values in = effect_test::Read(GetTrack(p, 0));
  for (int32_t frames : {4096, 8192, 8193, 16384, 16738}) {
    SCOPED_TRACE(frames);
    ASSERT_TRUE(plugins::BeginPlugInTest(p, 1000, 31000));
    std::vector<int16_t> b(2 * static_cast<size_t>(frames));
    PlayUnit unit{};
    unit.pu_Buffers[0] = b.data();
    unit.pu_BufferCount = 1;
    unit.pu_BufferBytes = 2 * frames * 2;
    unit.pu_Channels = 2;
    unit.pu_Projekt = p;
    unit.pu_RingIndex = 0;
    SendOneBufferPlugInTest(&unit);
    int wrong = 0;
    for (int32_t k = 0; k < frames; k++) {
      const int32_t frame = 1000 + k % 30000;
      for (int c = 0; c < 2; c++)
        wrong += b[2 * static_cast<size_t>(k) + c] != Gained(static_cast<int16_t>(in[2 * frame + c]), 0.5f);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(unit.pu_RenderPos, frames);
  }
}

}  // namespace
