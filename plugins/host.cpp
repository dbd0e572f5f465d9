/*
 * Keeps the program's plug-in chains and moves audio through them. Mixer chains hang in slots of a
 * VIP's tracks and mix master, each beside a stored blob; ForEachSlot pairs slot, blob, channels
 * and kind, and loading, storing, running and deleting are built on that walk. Audio goes from
 * 16-bit interleaved to planar floats in the chain's pc_Work, through RunChain and back. The one
 * offline chain and the state of its test play live in gHost: a test needs NewOfflineChain, then
 * BeginPlugInTest, then refills by FillPlugInTestBuffer. Entries that went wrong are reported
 * later, through a message window.
 */
#include "plugins/host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/sample_runs.h"
#include "engine/playunit.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/msg/msg.h"
#include "platform/plugin/lv2host.h"
#include "platform/ui/messages.h"
#include "plugins/blob.h"
#include "plugins/chain.h"
#include "plugins/offline.h"
#include "plugins/services/dialogs.h"
#include "res/strings.h"
#include "res/text.h"

namespace plugins {

const char* const kTooManyTracks =
    "The plug-in chain takes a mono or a stereo project (one or two tracks); this project has more.";

namespace {

struct HostState {
  PlugInChain* offline = nullptr;
  bool chainsRunning = false;
  // No test runs while projekt is null. While one does, position stays in [left, right) and is the
  // next frame to read.
  struct Test {
    ProjektInfo* projekt = nullptr;
    int32_t left = 0, right = 0, position = 0;
  } test;
  // Where a run that went wrong is said, on the ui thread's queue.
  MsgWindow runawayWindow = 0;
};

// The box of plug-ins whose output was silenced, and the places it names
// (the plug-in's name and one place fill the box's text).
constexpr int kRunawayText = 620;
constexpr int kRunawayOnTrack = 625;  // track number, VIP
constexpr int kRunawayOnMaster = 626;
constexpr int kRunawayOnAux1 = 627;
constexpr int kRunawayOnAux2 = 628;
constexpr int kRunawayInEffect = 629;
HostState gHost;

// The chain and the window are let go before gHost is overwritten, since the assignment drops the
// only handles to them kept here. It also ends a test.
void ResetHost() {
  if (gHost.offline) FreeChain(gHost.offline);
  if (gHost.runawayWindow && IsMsgWindow(gHost.runawayWindow)) UnregisterMsgWindow(gHost.runawayWindow);
  gHost = HostState{};
  // The probes' verdicts belong to the run: a program started afresh probes
  // its plug-ins again.
  lv2::ForgetProbeVerdicts();
}
const bool kRegistered = RegisterStateReset(&ResetHost);

int TrackChannels(const SampleInfo* t) { return t && t->si_Channels == 2 ? 2 : 1; }

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

// The index order 0 master, 1 AUX 1, 2 AUX 2 must match pi_ChainData, because ForEachSlot pairs
// the two by index; another order here would give a chain its neighbour's blob.
PlugInChain** MasterSlot(ProjektInfo* p, int i) {
  MixMaster& m = p->pi_MixMaster;
  return i == 0 ? &m.mm_PlugInChain : i == 1 ? &m.mm_Aux1Chain : &m.mm_Aux2Chain;
}

// Every chain slot of the VIP with the blob its owner keeps and the
// channels of the chain: f(slot, blob, channels, kind).
template <typename F>
void ForEachSlot(ProjektInfo* vip, F&& f) {
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t))
    f(&t->si_Mix.mt_PlugInChain, t->si_ChainData, TrackChannels(t), CHAINKIND_TRACK);
  for (int i = 0; i < 3; i++) f(MasterSlot(vip, i), vip->pi_ChainData[i], 2, i == 0 ? CHAINKIND_MASTER : CHAINKIND_AUX);
}

// Finds the blob by looking for the slot that holds this very chain, so it works only while the
// chain is still in its slot. An offline chain, or one whose project is no VIP, has no blob and
// gives null.
std::string* BlobOf(PlugInChain* chain) {
  ProjektInfo* vip = chain ? chain->pc_Projekt : nullptr;
  if (!IsVip(vip) || chain->pc_Mode != CHAIN_MIXER) return nullptr;
  std::string* found = nullptr;
  ForEachSlot(vip, [&](PlugInChain** slot, std::string& blob, int, int) {
    if (*slot == chain) found = &blob;
  });
  return found;
}

// The flag set means the send is off. A send without a chain counts as inactive too.
bool AuxActive(const MixMaster& m, int send) {
  return !(m.mm_Flags & (send == 1 ? MM_AUX1OUT : MM_AUX2OUT)) && (send == 1 ? m.mm_Aux1Chain : m.mm_Aux2Chain);
}

template <typename T>
T Saturate16(float v) {
  // NaN is caught first because clamp would let it through and converting it to an integer is
  // undefined. Full scale is uneven: -1.0 gives -32768, while 1.0 would be 32768 and is held at
  // 32767.
  if (std::isnan(v)) return 0;
  const float r = std::nearbyint(std::clamp(v * 32768.0f, -32768.0f, 32767.0f));
  return static_cast<T>(r);
}

// 16-bit interleaved <-> planar floats of full scale 1.0: plain loops the
// compiler vectorises on the way in, SSE2 on the way out (round to nearest
// even as nearbyint, saturating, NaN 0).
void Int16ToPlanar(const int16_t* b, int ch, int32_t n, float* l, float* r) {
  constexpr float k = 1.0f / 32768.0f;
  // For a mono chain r is neither read nor written.
  if (ch == 2) {
    for (int32_t i = 0; i < n; i++) {
      l[i] = b[2 * i] * k;
      r[i] = b[2 * i + 1] * k;
    }
  } else {
    for (int32_t i = 0; i < n; i++) l[i] = b[i] * k;
  }
}

void PlanarToInt16(const float* l, const float* r, int ch, int32_t n, int16_t* b) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(32768.0f), lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
  auto ints = [&](const float* p) {
    __m128 x = _mm_mul_ps(_mm_loadu_ps(p), scale);
    // A NaN is unordered with itself, so its mask is all zeros and the value becomes 0. This must
    // come before the min and max, which do not carry a NaN through reliably.
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    // The clamp is needed before the conversion: a float beyond the 32-bit range converts to the
    // lowest integer, so a loud positive peak would come out as -32768.
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(x, lo), hi));
  };
  if (ch == 2) {
    for (; i + 4 <= n; i += 4) {
      // With a = L0 L1 L2 L3 and c = R0 R1 R2 R3, the unpacks give L0 R0 L1 R1 and L2 R2 L3 R3,
      // which the pack joins into eight 16-bit values in playing order.
      const __m128i a = ints(l + i), c = ints(r + i);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 2 * i),
                       _mm_packs_epi32(_mm_unpacklo_epi32(a, c), _mm_unpackhi_epi32(a, c)));
    }
  } else {
    for (; i + 8 <= n; i += 8)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), _mm_packs_epi32(ints(l + i), ints(l + i + 4)));
  }
#endif
  // Takes what the vector loops left, or everything without SSE2. Ten stereo frames go as two
  // groups of four and then two frames here, so both ways must round and saturate alike.
  for (; i < n; i++) {
    b[i * ch] = Saturate16<int16_t>(l[i]);
    if (ch == 2) b[i * ch + 1] = Saturate16<int16_t>(r[i]);
  }
}

int FirstVipVolumeStep() {
  SampleBase* sb = TheSampleBase;
  const ProjektInfo* vip = sb ? FirstEntry<ProjektInfo>(&sb->sb_PLProjekts.list) : nullptr;
  return vip ? vip->pi_MixHeadroom : 0;
}

// One box for every entry gone wrong since the last: which plug-in, where.
void TellRunawayPlugIns() {
  std::string text;
  auto add = [&](PlugInChain* chain, const std::string& where) {
    if (!chain) return;
    for (auto& e : chain->pc_PlugIns)
      if (e->pie_Runaway == 1) {
        // Marking the entry as told while collecting keeps it out of the next box. A second
        // message already in the queue then finds nothing, leaves text empty and shows no box.
        e->pie_Runaway = 2;
        text += (text.empty() ? "" : "\n\n") + FillResText(kRunawayText, {e->pie_Name, where});
      }
  };
  if (SampleBase* sb = TheSampleBase)
    for (auto* p = FirstEntry<ProjektInfo>(&sb->sb_PLProjekts.list); p; p = NextEntry(p)) {
      if (!IsVip(p)) continue;
      int n = 0;
      // The number rises for tracks without a chain as well, so it is the track's place in the
      // project, counted from 1.
      for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
        add(t->si_Mix.mt_PlugInChain, FillResText(kRunawayOnTrack, {++n, p->pi_Name}));
      const MixMaster& m = p->pi_MixMaster;
      add(m.mm_PlugInChain, FillResText(kRunawayOnMaster, {p->pi_Name}));
      add(m.mm_Aux1Chain, FillResText(kRunawayOnAux1, {p->pi_Name}));
      add(m.mm_Aux2Chain, FillResText(kRunawayOnAux2, {p->pi_Name}));
    }
  add(gHost.offline, std::string(ResText(kRunawayInEffect)));
  if (!text.empty()) MessageBoxText(text);
}

}  // namespace

// Only posts a message, so the box opens when the queue is served and not in the middle of
// rendering a buffer. The window is made on first use, and again if the one remembered is no
// longer registered.
void NoteRunawayPlugIn() {
  if (!gHost.runawayWindow || !IsMsgWindow(gHost.runawayWindow))
    gHost.runawayWindow = RegisterMsgWindow([](const Message&) { TellRunawayPlugIns(); });
  PostMsg(gHost.runawayWindow, WM_APP_FIRST);
}

// Compares the addresses of slots, not the chains in them, so the owner of a slot that is still
// empty is found too.
ProjektInfo* SlotOwner(PlugInChain** slot, int* channels) {
  SampleBase* sb = TheSampleBase;
  if (!sb || !slot) return nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&sb->sb_PLProjekts.list); p; p = NextEntry(p)) {
    ProjektInfo* owner = nullptr;
    ForEachSlot(p, [&](PlugInChain** s, std::string&, int ch, int) {
      if (s == slot) {
        owner = p;
        if (channels) *channels = ch;
      }
    });
    if (owner) return owner;
  }
  return nullptr;
}

void ShowPlugInChain(PlugInChain** slot, int kind) {
  int channels = 2;
  ProjektInfo* vip = SlotOwner(slot, &channels);
  if (!vip) return;
  // Loading comes before the test for an empty slot. Otherwise a new empty chain would take the
  // place of the one still in the blob, and the next StoreChains would write over that blob.
  LoadChains(vip);
  if (!*slot) *slot = NewChain(CHAIN_MIXER, kind, vip, channels);
  OpenPlugInWindow(slot);
}

void DestroyPlugInChain(PlugInChain** slot) {
  if (!slot || !*slot) return;
  PlugInChain* chain = *slot;
  // The blob has to be cleared while the slot still holds the chain, as BlobOf searches by it.
  // Then the slot is emptied and the windows closed before the chain they show is freed. An empty
  // slot returns above, and its blob stays.
  if (std::string* blob = BlobOf(chain)) blob->clear();
  *slot = nullptr;
  if (chain->pc_Window) ClosePlugInWindows(chain);
  FreeChain(chain);
}

void ProcessChainBuffer16(int16_t* buffer, int32_t bytes, PlugInChain* chain) {
  if (!chain || !buffer || bytes <= 0 || chain->pc_PlugIns.empty()) return;
  const int ch = chain->pc_Channels;
  if (!chain->pc_Built) RebuildChainIfNeeded(chain, chain->pc_Rate, ch);
  // Two bytes a value: 4096 bytes are 1024 stereo or 2048 mono frames. Bytes at the end that fill
  // no whole frame are left as they were.
  const int32_t frames = bytes / (2 * ch);
  float* work[2] = {chain->pc_Work[0].data(), chain->pc_Work[1].data()};
  for (int32_t done = 0; done < frames;) {
    // pc_Work holds kMaxBlock frames a channel, so a longer buffer is taken in pieces of at most
    // that.
    const int32_t n = std::min<int32_t>(frames - done, static_cast<int32_t>(lv2::kMaxBlock));
    int16_t* b = buffer + static_cast<size_t>(done) * ch;
    Int16ToPlanar(b, ch, n, work[0], work[1]);
    RunChain(chain, work, static_cast<uint32_t>(n));
    PlanarToInt16(work[0], work[1], ch, n, b);
    done += n;
  }
}

void LoadChains(ProjektInfo* vip) {
  if (!IsVip(vip)) return;
  std::string all;
  ForEachSlot(vip, [&](PlugInChain** slot, std::string& blob, int channels, int kind) {
    // A slot that already has a chain is passed over, so calling this again neither replaces live
    // chains nor repeats their messages.
    if (*slot || blob.empty()) return;
    PlugInChain* chain = NewChain(CHAIN_MIXER, kind, vip, channels);
    std::string message;
    ChainFromBlob(chain, blob, &message);
    *slot = chain;
    if (!message.empty()) all += (all.empty() ? "" : "\n\n") + message;
  });
  if (!all.empty()) MessageBoxText(all);
}

void StoreChains(ProjektInfo* vip) {
  if (!IsVip(vip)) return;
  ForEachSlot(vip, [&](PlugInChain** slot, std::string& blob, int, int) {
    // A slot without a chain leaves its blob alone, so settings not loaded yet survive a save.
    if (*slot) blob = ChainToBlob(*slot);
  });
}

// Does nothing for the offline chain, which has no blob.
void ChainChanged(PlugInChain* chain) {
  if (std::string* blob = BlobOf(chain)) *blob = ChainToBlob(chain);
}

// Readies the chains before playing: anything still in blobs is loaded, instances are fitted to
// the project's rate and the track's channels, and earlier audio is cleared. This is the place for
// the allocations a rebuild makes, ahead of the buffers.
void RunAllChains(ProjektInfo* p) {
  if (!IsVip(p)) return;
  LoadChains(p);
  const MixMaster& m = p->pi_MixMaster;
  ForEachSlot(p, [&](PlugInChain** slot, std::string&, int channels, int) {
    PlugInChain* c = *slot;
    if (!c) return;
    if (slot == &p->pi_MixMaster.mm_Aux1Chain && !AuxActive(m, 1)) return;
    if (slot == &p->pi_MixMaster.mm_Aux2Chain && !AuxActive(m, 2)) return;
    c->pc_Projekt = p;
    // A project without a positive rate leaves the chain at the rate it has.
    RebuildChainIfNeeded(c, p->pi_Rate > 0 ? p->pi_Rate : c->pc_Rate, channels);
    ResetChain(c);
  });
  gHost.chainsRunning = true;
}

void StopAllChains(ProjektInfo* p) {
  if (!IsVip(p) || !gHost.chainsRunning) return;
  // Synchronous chains hold nothing between buffers that must be let go.
  gHost.chainsRunning = false;
}

void DeleteAllChains(ProjektInfo* vip) {
  if (!IsVip(vip)) return;
  ForEachSlot(vip, [&](PlugInChain** slot, std::string&, int, int) { DestroyPlugInChain(slot); });
}

PlugInChain*& OfflinePlugInChain() { return gHost.offline; }

PlugInChain* NewOfflineChain(ProjektInfo* projekt) {
  DestroyOfflineChain();
  const int channels = ProjektChainChannels(projekt);
  // A project the chain cannot take, or none, counts 0 channels; the chain is then made for stereo
  // so that there is one all the same.
  gHost.offline = NewChain(CHAIN_OFFLINE, CHAINKIND_EFFECT, projekt, channels ? channels : 2);
  return gHost.offline;
}

void DestroyOfflineChain() {
  // The test ends first, so that no refill finds it set once its chain is gone.
  EndPlugInTest();
  if (gHost.offline) {
    if (gHost.offline->pc_Window) ClosePlugInWindows(gHost.offline);
    FreeChain(gHost.offline);
  }
  gHost.offline = nullptr;
}

int ApplyPlugInChain(ProjektInfo* p, int32_t start, int32_t length, int32_t target) {
  if (!gHost.offline) return 0;
  if (ProjektChainChannels(p) == 0) {
    MessageBoxText(kTooManyTracks);
    return 0;
  }
  return ApplyChainToProjekt(gHost.offline, p, start, length, target);
}

bool BeginPlugInTest(ProjektInfo* p, int32_t left, int32_t right) {
  EndPlugInTest();
  // An empty stretch must be refused: the refill reads right - position frames at a time and would
  // never get on with 0.
  if (!p || !gHost.offline || left >= right || ProjektChainChannels(p) == 0) return false;
  // Instances are made here because FillPlugInTestBuffer does not build them itself.
  RebuildChainIfNeeded(gHost.offline, p->pi_Rate, ProjektChainChannels(p));
  ResetChain(gHost.offline);
  gHost.test = {p, left, right, left};
  return true;
}

void EndPlugInTest() { gHost.test = HostState::Test{}; }

void FillPlugInTestBuffer(PlayUnit* unit) {
  if (!unit || unit->pu_RingIndex < 0 || unit->pu_RingIndex >= unit->pu_BufferCount) return;
  int16_t* out = unit->pu_Buffers[unit->pu_RingIndex];
  // Counts 16-bit values, not frames; a stereo unit has two a frame.
  const int32_t values = unit->pu_BufferBytes / 2;
  auto& t = gHost.test;
  PlugInChain* chain = gHost.offline;
  if (!out) return;
  // A physical project plays at the output-volume step of the first open
  // VIP: the tested project keeps a copy of it (0 without a VIP).
  if (ProjektInfo* tested = t.projekt ? t.projekt : unit->pu_Projekt) tested->pi_MixHeadroom = FirstVipVolumeStep();
  if (!t.projekt || !chain) {
    std::memset(out, 0, static_cast<size_t>(values) * 2);
    return;
  }
  const int unitCh = unit->pu_Channels == 2 ? 2 : 1;
  const int32_t frames = values / unitCh;
  float* work[2] = {chain->pc_Work[0].data(), chain->pc_Work[1].data()};
  const int ch = chain->pc_Channels;
  // A play buffer may be longer than the instances' buffers: the chain runs
  // over it piece by piece, as the offline pass does.
  for (int32_t done = 0; done < frames;) {
    const int32_t piece = std::min<int32_t>(frames - done, static_cast<int32_t>(lv2::kMaxBlock));
    // The stretch round and round: a piece may take its end and its start.
    for (int32_t got = 0; got < piece;) {
      // Reads up to the end of the stretch at most, then goes on from its start. With [1000, 1300)
      // and a piece of 512 frames, 300 are read from 1000, then 212 from 1000 again, and position
      // is left at 1212.
      const int32_t n = std::min(piece - got, t.right - t.position);
      float* part[2] = {work[0] + got, work[1] + got};
      ReadChainInput(t.projekt, t.position, n, part);
      got += n;
      t.position += n;
      if (t.position >= t.right) t.position = t.left;
    }
    RunChain(chain, work, static_cast<uint32_t>(piece));
    int16_t* o = out + static_cast<size_t>(done) * unitCh;
    // The channel index is held to the chain's last: a mono chain feeds both sides of a stereo
    // unit, and a mono unit plays the left channel of a stereo chain.
    for (int32_t i = 0; i < piece; i++)
      for (int c = 0; c < unitCh; c++) o[i * unitCh + c] = Saturate16<int16_t>(work[std::min(c, ch - 1)][i]);
    done += piece;
  }
  if (frames * unitCh < values)
    std::memset(out + frames * unitCh, 0, static_cast<size_t>(values - frames * unitCh) * 2);
  unit->pu_RenderPos += frames;
}

}  // namespace plugins
