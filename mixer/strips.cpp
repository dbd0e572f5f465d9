/*
 * Keeps the eight strips and the current master pointing at live mix records, and turns the
 * settings in those records into working values, echo rings and shaping tables. Showing a project
 * points the strips at its tracks' own records, so nothing is copied, and freeing a track's mix
 * also moves the strips off it. SetEchoDelay and SetupDynamics look up the rate themselves, while
 * their At forms are given it. A record's buffers must be freed before a template overwrites it,
 * since it holds the pointers to them.
 */
#include "mixer/strips.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "effects/dynamics_table.h"
#include "engine/playunit.h"
#include "mixer/services/chains.h"
#include "mixer/services/window.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/project/mix.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

namespace {

constexpr int32_t kDefaultRate = 44100;
constexpr int32_t kLongestEchoMs = 60000;  // the echo dialog's longest delay

int32_t RateOf(const ProjektInfo* p) { return p && p->pi_Rate > 0 ? p->pi_Rate : kDefaultRate; }
int ChannelsOf(const SampleInfo* t) { return t && (t->si_Flags & MEM_STEREO) ? 2 : 1; }

// The track (and its project) whose mix record holds the echo, searched over
// every open project; false for a scratch strip.
bool FindEchoOwner(const EchoRecord* echo, ProjektInfo** projekt, SampleInfo** track) {
  if (!TheSampleBase) return false;
  for (CountedList* list : {&TheSampleBase->sb_PLProjekts, &TheSampleBase->sb_Projekts})
    for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p))
      for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
        if (&t->si_Mix.mt_Echo == echo) {
          *projekt = p;
          *track = t;
          return true;
        }
  return false;
}

// The format an echo ring is sized for: the owning track's at its project's
// rate; a scratch strip's at the shown project's rate, stereo when that
// project's first track is.
void EchoFormat(const EchoRecord* echo, int32_t& rate, int& channels) {
  ProjektInfo* p = nullptr;
  SampleInfo* t = nullptr;
  if (FindEchoOwner(echo, &p, &t)) {
    rate = RateOf(p);
    channels = ChannelsOf(t);
    return;
  }
  p = MixerProjekt();
  rate = RateOf(p);
  channels = p ? ChannelsOf(FirstEntry<SampleInfo>(&p->pi_Tracks.list)) : 1;
}

void FreeEchoRing(EchoRecord& e) {
  if (e.echo_Buffer) MyFreeGlobalPtr(e.echo_Buffer, e.echo_BufferBytes, MEMTYPE_TEMP);
  e.echo_Buffer = nullptr;
  e.echo_BufferBytes = 0;
}

int32_t WholeMs(float ms) {
  // Only NaN differs from itself; it is caught here because clamp would pass it on to the cast.
  // Otherwise 0.4 becomes 1 and 12.9 becomes 12.
  if (!(ms == ms)) return 1;
  return static_cast<int32_t>(std::clamp(std::trunc(static_cast<double>(ms)), 1.0, 32767.0));
}

double RatioOrOne(float r) { return r == 0 || r != r ? 1.0 : r; }

void FiltersAtRest(EQFilterState& s) {
  s.flt_In1 = s.flt_In2 = s.flt_In1B = s.flt_In2B = 0;
  s.flt_Out1 = s.flt_Out2 = s.flt_Out1B = s.flt_Out2B = 0;
}

void EnvelopeAtRest(DynamicsRecord& d) {
  d.dyn_PrevPeak = d.dyn_Peak = 0;
  d.dyn_Countdown = 0;
  d.dyn_GainStep = 0;
  d.dyn_GainNow = 1.0f;
}

// Settings changed while playing take effect without a click.
void DynamicsAtRest(DynamicsRecord& d) {
  if (!IsPlaying) EnvelopeAtRest(d);
}

void ShowScratchStrips() {
  for (int i = 0; i < kMixStrips; i++) TheMixerState.mixStrips[i] = &TheMixerState.scratchStrips[i];
}

}  // namespace

// The bounds are tested before the cast because C++ leaves converting a NaN or out-of-range double
// to an integer undefined.
int32_t SaturateToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

ProjektInfo* MixerProjekt() { return TheMixerState.mixerProjekt; }

void MixerResetMixStrips() {
  for (int i = 0; i < kMixStrips; i++) {
    MixTrack& m = TheMixerState.scratchStrips[i];
    FreeMixTrackBuffers(&m);
    m = MixStripTemplate;
    m.mt_Flags = MT_AUDIBLE;
    m.mt_Pan = 1.0f;
  }
  ShowScratchStrips();
}

void MixerSetMixerProjekt(ProjektInfo* p) {
  // The new set is built aside so it can be compared with the strips still shown. With three
  // tracks from the start track on, strips 0 to 2 take them and 3 to 7 keep their scratch records.
  MixTrack* next[kMixStrips];
  for (int i = 0; i < kMixStrips; i++) next[i] = &TheMixerState.scratchStrips[i];
  if (p) {
    SampleInfo* t = GetTrack(p, p->pi_MixerStartTrack);
    for (int i = 0; i < kMixStrips && t; i++, t = NextEntry(t)) next[i] = &t->si_Mix;
  }
  MixMaster* master = p ? &p->pi_MixMaster : &TheMixerState.defaultMixMaster;
  // The strips always follow the tracks as they are now (an undo may have
  // freed the ones shown before); the window is rebuilt only for a change.
  bool changed = master != CurrentMixMaster || p != TheMixerState.mixerProjekt;
  for (int i = 0; i < kMixStrips; i++) {
    changed = changed || next[i] != MixStrips[i];
    MixStrips[i] = next[i];
  }
  CurrentMixMaster = master;
  TheMixerState.mixerProjekt = p;
  if (changed) RebuildMixerWindow();
}

void FreeDynamicsBuffers(DynamicsRecord* d) {
  if (d) FreeDynamicsTable(&d->dyn_DistTable);
}

void FreeMixTrackBuffers(MixTrack* m) {
  if (!m) return;
  FreeEchoRing(m->mt_Echo);
  FreeDynamicsBuffers(&m->mt_Dynamics);
}

void MixerFreeTrackMixBuffers(SampleInfo* t) {
  if (!t) return;
  FreeMixTrackBuffers(&t->si_Mix);
  if (t->si_Mix.mt_PlugInChain) DestroyTrackChain(&t->si_Mix.mt_PlugInChain);
  // A strip never shows a record that is going away.
  for (int i = 0; i < kMixStrips; i++)
    if (MixStrips[i] == &t->si_Mix) MixStrips[i] = &TheMixerState.scratchStrips[i];
}

void MixerFreeProjektMix(ProjektInfo* p) {
  if (!p) return;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) MixerFreeTrackMixBuffers(t);
  FreeDynamicsBuffers(&p->pi_MixMaster.mm_Dynamics);
  if (CurrentMixMaster != &p->pi_MixMaster && TheMixerState.mixerProjekt != p) return;
  for (int i = 0; i < kMixStrips; i++) {
    MixTrack& m = TheMixerState.scratchStrips[i];
    FreeMixTrackBuffers(&m);
    m = MixStripTemplate;
    if (i % 2 == 1) m.mt_Pan = 2.0f;
  }
  ShowScratchStrips();
  CurrentMixMaster = &TheMixerState.defaultMixMaster;
  TheMixerState.mixerProjekt = nullptr;
  RebuildMixerWindow();
}

void InitStripEffects(MixTrack* m) {
  if (!m) return;
  // The copy shares its original's ring and table: forget them, not free.
  m->mt_Echo.echo_Buffer = nullptr;
  m->mt_Echo.echo_BufferBytes = 0;
  // The owner is found by the record's address, so the copy must already sit in a track of an open
  // project; elsewhere it is sized like a scratch strip.
  SetEchoDelay(&m->mt_Echo, m->mt_Echo.echo_Decay / 16384.0);
  m->mt_Dynamics.dyn_DistTable = nullptr;
  SetupDynamics(&m->mt_Dynamics);
}

void MixerInitProjektMixEffects(ProjektInfo* p) {
  if (!p) return;
  const int32_t rate = RateOf(p);
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    MixTrack& m = t->si_Mix;
    FreeMixTrackBuffers(&m);
    // The At forms take this project's own rate, which matters because SetupDynamics would use
    // that of the project the mixer shows, perhaps another one.
    SetEchoDelayAt(&m.mt_Echo, m.mt_Echo.echo_Decay / 16384.0, rate, ChannelsOf(t));
    SetupDynamicsAt(&m.mt_Dynamics, rate);
  }
  FreeDynamicsBuffers(&p->pi_MixMaster.mm_Dynamics);
  SetupDynamicsAt(&p->pi_MixMaster.mm_Dynamics, rate);
  RebuildMixerWindow();
}

void MixerClearStripDelays(ProjektInfo* p) {
  if (!p) return;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    MixTrack& m = t->si_Mix;
    if (m.mt_Echo.echo_Buffer) std::memset(m.mt_Echo.echo_Buffer, 0, m.mt_Echo.echo_BufferBytes);
    m.mt_Echo.echo_Pos = 0;
    for (EQFilterState& s : m.mt_EQState) FiltersAtRest(s);
    // EnvelopeAtRest is called directly, not through DynamicsAtRest, so the reset happens even
    // while playing.
    EnvelopeAtRest(m.mt_Dynamics);
  }
  for (EQFilterState& s : p->pi_MixMaster.mm_EQState) FiltersAtRest(s);
  EnvelopeAtRest(p->pi_MixMaster.mm_Dynamics);
}

void SetEchoParameters(int32_t delayMs, int32_t decayPercent, int32_t third) {
  EchoRecord& e = TheMixerState.echoParameters;
  // Counts the samples of two channels. 64 bits are needed: 60000 ms times 88200 is over 5
  // billion. At 44100, 250 ms gives 22050, and a decay of 50 percent gives 8192.
  const int64_t perSecond = CurrentProjekt ? static_cast<int64_t>(RateOf(CurrentProjekt)) * 2 : 88200;
  e.echo_Delay = delayMs;
  e.echo_DelaySamples = SaturateToInt(static_cast<double>(delayMs * perSecond / 1000));
  e.echo_Decay = SaturateToInt(static_cast<double>(static_cast<int64_t>(decayPercent) * 16384 / 100));
  TheMixerState.echoParameterThird = third;
}

void SetupDynamics(DynamicsRecord* d) { SetupDynamicsAt(d, RateOf(MixerProjekt())); }

void SetupDynamicsAt(DynamicsRecord* d, int32_t rate) {
  if (!d) return;
  if (d->dyn_Distortion != 0) BuildDynamicsTable(d->dyn_Distortion, d->dyn_DistDB, &d->dyn_DistTable);
  DynamicsAtRest(*d);
  if (rate <= 0) rate = kDefaultRate;
  // Both interleaved channels count, hence the factor 2.
  d->dyn_AttackSamples = static_cast<float>(WholeMs(d->dyn_Attack) * static_cast<double>(rate) * 2 * 0.001);
  d->dyn_ReleaseSamples = static_cast<float>(WholeMs(d->dyn_Release) * static_cast<double>(rate) * 2 * 0.001);
  // At 44100, an attack of 10 ms is 882 samples and a release of 100 ms is 8820, so the block is
  // the shorter 882. The floor of 1 covers very low rates.
  d->dyn_BlockLen = std::max(1, SaturateToInt(std::min(d->dyn_AttackSamples, d->dyn_ReleaseSamples)));
  d->dyn_Countdown = d->dyn_BlockLen;
  d->dyn_ThresLevel = static_cast<float>(SaturateToInt(std::trunc(std::pow(10.0, d->dyn_Thres * 0.05) * 32767)));
  float t = d->dyn_ThresLevel * 0.00003051851f;
  const float ratio = static_cast<float>(RatioOrOne(d->dyn_Ratio));
  switch (d->dyn_Typ) {
    case DYNTYPE_COMPRESSOR:
      // Below the knee the gain is the ratio itself, and InKnee is where that gain reaches the
      // threshold: with t 0.5 and ratio 2, an input of 0.25 comes out at 0.5.
      d->dyn_LowGain = ratio;
      d->dyn_OutKnee = t;
      d->dyn_InKnee = t / ratio;
      break;
    case DYNTYPE_EXPANDER:
      // The reverse: with t 0.5 and ratio 2, input below 0.5 is halved, so the knee comes out at
      // 0.25.
      d->dyn_LowGain = 1.0f / ratio;
      d->dyn_InKnee = t;
      d->dyn_OutKnee = t / ratio;
      break;
    case DYNTYPE_LIMITER:
    case DYNTYPE_LIMITER100:
      // A limit at full scale would divide by 1 - knee = 0: it works at -1 dB.
      if (d->dyn_ThresLevel >= 32767.0f) t = std::trunc(std::pow(10.0f, -0.05f) * 32767) * 0.00003051851f;
      d->dyn_LowGain = 1.0f;
      d->dyn_InKnee = d->dyn_OutKnee = t;
      // For a threshold of -12 dB the exponent is -0.5 and the make-up about 3.16, or 10 dB. Other
      // types keep the make-up they came with.
      if (d->dyn_Typ == DYNTYPE_LIMITER100)
        d->dyn_MakeUp = static_cast<float>(std::pow(0.1, (d->dyn_Thres + 2) * 0.05));
      break;
    default:
      d->dyn_LowGain = 1.0f;
      d->dyn_InKnee = d->dyn_OutKnee = 1.0f;
      break;
  }
  // Above the knee a straight line runs from the knee to full scale, input 1 giving output 1. The
  // compressor example gives slope 0.667 and offset 0.333, and 0.25 * 0.667 + 0.333 is again 0.5.
  // The default case has InKnee 1, where 1.00001 keeps the divisor off zero.
  d->dyn_Slope = (1 - d->dyn_OutKnee) / (1.00001f - d->dyn_InKnee);
  d->dyn_Offset = 1 - d->dyn_Slope;
  d->dyn_GateLevel = static_cast<float>(std::pow(10.0, d->dyn_Gate * 0.05) * 32767);
  // When stopped, this takes the countdown just loaded back to 0; while playing, the envelope is
  // left as it is and the countdown begins a new block.
  DynamicsAtRest(*d);
}

void SetEchoDelay(EchoRecord* e, double feedback) {
  if (!e) return;
  int32_t rate = kDefaultRate;
  int channels = 1;
  EchoFormat(e, rate, channels);
  SetEchoDelayAt(e, feedback, rate, channels);
}

void SetEchoDelayAt(EchoRecord* e, double feedback, int32_t rate, int channels) {
  if (!e) return;
  e->echo_Decay = SaturateToInt(std::trunc(feedback * 16384));
  if (rate <= 0) rate = kDefaultRate;
  const int64_t ms = std::clamp<int32_t>(e->echo_Delay, 0, kLongestEchoMs);
  // The division comes before the channel factor so a stereo ring holds whole frames: 5 ms at
  // 44100 is 220 frames and 440 slots, not 441. At two bytes a slot that is 880 bytes.
  const int64_t slots = ms * rate / 1000 * (channels == 2 ? 2 : 1);
  const bool fits = slots * 2 <= std::numeric_limits<int32_t>::max();
  e->echo_DelaySamples = fits ? static_cast<int32_t>(slots) : 0;
  if (e->echo_Decay == 0) {
    FreeEchoRing(*e);
    return;
  }
  // A ring of the right size stays, with its contents and position, so changing only the feedback
  // does not cut off echoes already in it.
  if (fits && e->echo_Buffer && e->echo_BufferBytes == 2 * slots) return;
  FreeEchoRing(*e);
  e->echo_Pos = 0;
  if (slots == 0) return;  // no ring, no echo stage
  void* ring = fits ? MyAllocGlobalPtr(slots * 2, MEMTYPE_TEMP) : nullptr;
  if (!ring) {
    e->echo_Decay = 0;  // echo off
    return;
  }
  std::memset(ring, 0, static_cast<size_t>(slots * 2));
  e->echo_Buffer = static_cast<int16_t*>(ring);
  e->echo_BufferBytes = static_cast<int32_t>(slots * 2);
}
