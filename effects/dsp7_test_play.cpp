#include "effects/dsp7_test_play.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/dsp7.h"
#include "effects/dynamics.h"
#include "effects/eq_filter.h"
#include "effects/preview.h"
#include "engine/playunit.h"
#include "engine/services/effects.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

constexpr const char* kFile = "DSP7TEST";

struct TestPlay {
  std::vector<Dsp7State> states;  // one per channel of the track
  ProjektInfo* projekt = nullptr;
  VPointer* in = nullptr;
  int channels = 1;
  int width = 2;  // bytes per value: 2, or 4 for a float track
  int32_t left = 0, right = 0, position = 0;
};
TestPlay gTest;

void ResetTest() { EndDsp7Test(); }
const bool kRegistered = RegisterStateReset(&ResetTest);

// The unit's buffer to refill and its length in 16-bit values; null when the
// unit has none there.
int16_t* UnitBuffer(PlayUnit* unit, int32_t* values) {
  if (!unit || unit->pu_RingIndex < 0 || unit->pu_RingIndex >= unit->pu_BufferCount) return nullptr;
  *values = unit->pu_BufferBytes / 2;
  return unit->pu_Buffers[unit->pu_RingIndex];
}

// A float track's value (on the 24-bit scale, as OK leaves it unclipped)
// as the play path hands it to the device.
int16_t Played(float v) {
  const float w = std::floor(v * (1.0f / 256.0f));
  return static_cast<int16_t>(w >= 32767.0f ? 32767 : w <= -32768.0f ? -32768 : w == w ? static_cast<int32_t>(w) : 0);
}

struct EffectTests final : EngineEffectTests {
  void SendOneBufferEQTest(PlayUnit* unit) override { SendOneBufferEQ(unit); }
  void SendOneBufferDynamicsTest(PlayUnit* unit) override { SendOneBufferDynamics(unit); }
  void SendOneBufferDSP7Test(PlayUnit* unit) override { FillDsp7TestBuffer(unit); }
};

}  // namespace

ProjektInfo* BeginDsp7Test(ProjektInfo* projekt) {
  EndDsp7Test();
  int32_t l = 0, r = 0;
  ProjektInfo* p = EffectSourceProjekt(projekt, &l, &r);
  SampleInfo* t = p ? GetTrack(p, 0) : nullptr;
  if (!t || (t->si_BytesPerSample != 2 && t->si_BytesPerSample != 4) || t->si_Length <= 0) return nullptr;
  const int ch = std::max(t->si_Channels, 1);
  const int32_t frames = t->si_Length / ch;
  if (l == r) {
    l = 0;
    r = frames;
  }
  l = std::clamp(l, 0, frames);
  r = std::clamp(r, 0, frames);
  if (l >= r) return nullptr;
  // Each channel through lines of its own, as the offline pass runs them;
  // they start from what lies before the span, silence before the track.
  std::vector<Dsp7State> states = Dsp7States(ch);
  const int32_t longest = states[0].Longest();
  const int32_t before = std::min(longest, l);
  for (Dsp7State& state : states)
    for (int32_t i = before; i < longest; ++i) state.Prime(0.0f);
  VPointer* in = CreateVPointer(t, (l - before) * ch, VP_READ, t->si_BytesPerSample, kFile, __LINE__, 0);
  if (!in) return nullptr;
  for (int32_t i = 0; i < before * ch; ++i) states[static_cast<size_t>(i % ch)].Prime(ReadSample(in));
  gTest.states = std::move(states);
  gTest.projekt = p;
  gTest.in = in;
  gTest.channels = ch;
  gTest.width = t->si_BytesPerSample;
  gTest.left = l;
  gTest.right = r;
  gTest.position = l;
  return p;
}

void EndDsp7Test() {
  if (gTest.in) FreeVPointer(gTest.in, kFile, __LINE__);
  gTest = TestPlay{};
}

bool Dsp7TestRunning() { return !gTest.states.empty(); }

int Dsp7TestChannels() { return std::min(gTest.channels, 2); }

void FillDsp7TestBuffer(PlayUnit* unit) {
  int32_t n = 0;
  int16_t* out = UnitBuffer(unit, &n);
  if (!out) return;
  if (gTest.states.empty() || !unit->pu_Projekt || unit->pu_Projekt != gTest.projekt) {
    std::memset(out, 0, static_cast<size_t>(n) * 2);
    return;
  }
  const int outCh = std::max(unit->pu_Channels, 1);
  const int32_t frames = n / outCh;
  const int ch = gTest.channels;
  for (int32_t f = 0; f < frames; ++f) {
    // Every channel steps its own lines; an output channel plays the
    // track's channel of its number (the last one past that).
    int16_t y[2] = {0, 0};
    for (int k = 0; k < ch; ++k) {
      Dsp7State& state = gTest.states[static_cast<size_t>(k)];
      const float x = ReadSample(gTest.in);
      const int16_t v = gTest.width == 2 ? state.Step(x) : Played(state.Next(x));
      if (k < 2) y[k] = v;
    }
    for (int k = 0; k < outCh; ++k) out[static_cast<size_t>(f) * outCh + k] = y[std::min(k, std::min(ch, 2) - 1)];
    if (++gTest.position == gTest.right) {
      gTest.position = gTest.left;
      MovePointer(gTest.in, gTest.left * gTest.channels);
    }
  }
  std::memset(out + static_cast<size_t>(frames) * outCh, 0, static_cast<size_t>(n - frames * outCh) * 2);
}

void InstallEffectTests() {
  static EffectTests tests;
  Service<EngineEffectTests>::Install(&tests);
}
