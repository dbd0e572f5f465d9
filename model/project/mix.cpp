/*
 * Builds the default mix records as compile-time constants and copies them over a project's tracks
 * and master, adjusting flags and pan to each track's storage and place in the list. The same code
 * carries a strip's mute and solo into the track's header buttons, a one-way copy that leaves the
 * mix record untouched.
 */
#include "model/project/mix.h"

#include "model/project/mixer_marks.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

namespace {

constexpr EQBand kDefaultBands[3] = {{0.0f, 100.0f, 1.0f}, {0.0f, 1000.0f, 1.0f},
                                     {0.0f, 10000.0f, 1.0f}};

constexpr DynamicsRecord DefaultDynamics() {
  DynamicsRecord d{};
  d.dyn_Attack = 50.0f;
  d.dyn_Release = 150.0f;
  d.dyn_Thres = -10.0f;
  d.dyn_Ratio = 1.0f;
  d.dyn_Gate = -100.0f;
  d.dyn_Distortion = 0;
  d.dyn_DistDB = -20;
  d.dyn_Typ = DYNTYPE_COMPRESSOR;
  return d;
}

// Zero-initialised first, so a field not set here is zero in a reset strip.
constexpr MixTrack MakeStripTemplate() {
  MixTrack m{};
  m.mt_Flags = 0;
  m.mt_Gain = 1.0f;
  m.mt_FaderPos = 90.0f;
  m.mt_Pan = 0.0f;
  m.mt_Aux1SendDb = m.mt_Aux2SendDb = -96.0f;
  for (int i = 0; i < 3; i++) m.mt_EQ[i] = kDefaultBands[i];
  m.mt_Dynamics = DefaultDynamics();
  m.mt_Echo.echo_Delay = 250;
  m.mt_Echo.echo_Mode = ECHOMODE_FEEDBACK;
  return m;
}

constexpr MixMaster MakeMasterTemplate() {
  MixMaster m{};
  m.mm_GainL = m.mm_GainR = 1.0f;
  m.mm_FaderL = m.mm_FaderR = 90.0f;
  m.mm_Width = 100;
  m.mm_Aux1Return = m.mm_Aux2Return = 1.0f;
  for (int i = 0; i < 3; i++) m.mm_EQ[i] = kDefaultBands[i];
  m.mm_Dynamics = DefaultDynamics();
  return m;
}

}  // namespace

// constinit makes both templates ready before any dynamic initialiser runs, so static objects
// elsewhere may copy them.
constinit const MixTrack MixStripTemplate = MakeStripTemplate();
constinit const MixMaster MixMasterTemplate = MakeMasterTemplate();

void ResetTrackMix(MixTrack* mix, uint32_t storageFlags, int index) {
  *mix = MixStripTemplate;
  mix->mt_Flags = MT_AUDIBLE;
  // Stereo wins over the index; mono tracks at indexes 0, 1, 2, 3 get 0.0, 2.0, 0.0, 2.0.
  if (storageFlags & MEM_STEREO)
    mix->mt_Pan = 1.0f;
  else if (index % 2 == 1)
    mix->mt_Pan = 2.0f;
}

void ResetProjektMix(ProjektInfo* p) {
  if (!p) return;
  int index = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), index++)
    ResetTrackMix(&t->si_Mix, t->si_Flags, index);
  // The assignment replaces mm_Flags too, so the stereo flags have to be added after it.
  p->pi_MixMaster = MixMasterTemplate;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  if (first && (first->si_Flags & MEM_STEREO)) p->pi_MixMaster.mm_Flags |= MM_STEREO | MM_STEREOTRACKS;
}

bool MarkMixerSwitches(SampleInfo* t) {
  if (!t) return false;
  bool changed = false;
  // Compares before storing and gathers with |=, so an unchanged solo cannot hide a changed mute;
  // other bits, such as the button's own press, stay.
  auto mark = [&changed](HeaderButton& b, bool on) {
    const uint32_t flags = on ? b.hb_Flags | HB_MIXERSET : b.hb_Flags & ~HB_MIXERSET;
    changed |= flags != b.hb_Flags;
    b.hb_Flags = flags;
  };
  mark(t->si_Buttons[HB_MUTE], t->si_Mix.mt_Flags & MT_MUTE);
  mark(t->si_Buttons[HB_SOLO], t->si_Mix.mt_Flags & MT_SOLO);
  return changed;
}
