/*
 * Applies effects in place to interleaved 16-bit stereo buffers, first per track and then on the
 * sum. A track passes through plug-ins, EQ, echo, dynamics and distortion; the master adds gains
 * and width, and mixes in the AUX returns near its end. Effects at neutral settings are skipped.
 * The stages share the global clip counters, which are reset, moved and added up between calls, so
 * a new stage has to fit into that bookkeeping.
 */
#include "mixer/chain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/kernels.h"
#include "engine/playcontrol.h"
#include "mixer/fader_law.h"
#include "mixer/kernels.h"
#include "mixer/services/chains.h"
#include "mixer/strips.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

namespace {

int32_t Gain16(double gain) { return SaturateToInt(std::trunc(gain * 65536)); }

// Width 100 gives 0, width 0 gives 32700 and width 200 gives -32700. The product is formed in 64
// bits, so an extreme width is clamped instead of overflowing.
int32_t WidthFactor(int32_t width) {
  return static_cast<int32_t>(std::clamp<int64_t>(327 * (100 - static_cast<int64_t>(width)), INT32_MIN, INT32_MAX));
}

// Adds one AUX send buffer to the master output after scaling it and running its plug-ins, then
// empties it.
void ReturnAux(MixMaster& m, int aux, int16_t* out, int32_t frames, int ringIndex, double speed) {
  int16_t* a = GetAuxSendBuffer(aux, ringIndex, speed);
  if (!a) return;
  const double ret = aux == 1 ? m.mm_Aux1Return : m.mm_Aux2Return;
  // The return joins the output after the master gains were applied there, so they are multiplied
  // in here.
  const double left = m.mm_GainL * ret, right = m.mm_GainR * ret;
  if (left != 1.0) ScaleSamples16(a, frames, Gain16(left), 2);
  if (right != 1.0) ScaleSamples16(a + 1, frames, Gain16(right), 2);
  ClipCountBoth = 0;
  if (PlugInChain* chain = aux == 1 ? m.mm_Aux1Chain : m.mm_Aux2Chain) ProcessChainBuffer(a, frames * 4, chain);
  ClipCount clips;
  MixStereoPan(a, out, 2 * frames, 0, 0, MixMode::Add, clips);
  ClipCountLeft += clips.left;
  ClipCountRight += clips.right;
  // Emptied once it has been mixed in, so that this signal is not returned again when the ring
  // slot is next used.
  std::memset(a, 0, static_cast<size_t>(frames) * 4);
}

// The AUX device outputs of the AUX play mode, scaled or silenced here.
void ScaleAuxOutputs(ProjektInfo* p, MixMaster& m, int32_t frames, int ringIndex, double speed) {
  int16_t* a1 = GetAuxSendBuffer(1, ringIndex, speed);
  int16_t* a2 = GetAuxSendBuffer(2, ringIndex, speed);
  const bool mute = m.mm_Flags & MM_AUXMUTE;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  if (!first || !(first->si_Flags & MEM_STEREO)) {
    // One buffer carries AUX 1 left and AUX 2 right.
    if (!a1) return;
    if (mute) {
      std::memset(a1, 0, static_cast<size_t>(frames) * 4);
      return;
    }
    if (m.mm_Aux1Return != 1.0f) ScaleSamples16(a1, frames, Gain16(m.mm_Aux1Return), 2);
    if (m.mm_Aux2Return != 1.0f) ScaleSamples16(a1 + 1, frames, Gain16(m.mm_Aux2Return), 2);
    return;
  }
  const struct {
    int16_t* buffer;
    uint32_t out;
    float gain;
  } sends[2] = {{a1, MM_AUX1OUT, m.mm_Aux1Return}, {a2, MM_AUX2OUT, m.mm_Aux2Return}};
  // Each AUX has a stereo buffer of its own here, so one gain covers all 2 * frames samples.
  // Buffers whose output is off are left alone.
  for (const auto& s : sends) {
    if (!s.buffer || !(m.mm_Flags & s.out)) continue;
    if (mute)
      std::memset(s.buffer, 0, static_cast<size_t>(frames) * 4);
    else if (s.gain != 1.0f)
      ScaleSamples16(s.buffer, 2 * frames, Gain16(s.gain), 1);
  }
}

}  // namespace

// The bit pattern of a negative float grows with its magnitude. So a gate of -60 counts as active,
// -100 and -120 do not, and positive gates do, having no sign bit.
bool DynamicsActive(const DynamicsRecord& d) {
  // Compared on the bit pattern: every gate whose pattern lies below -100's.
  return d.dyn_Ratio != 1.0f || std::bit_cast<uint32_t>(d.dyn_Gate) < std::bit_cast<uint32_t>(-100.0f);
}

void ProcessTrackChain(ProjektInfo* p, int trackIndex, int channels, int16_t* buffer, int16_t* mono,
                       int32_t frames) {
  // A bypass returns before the clip counters are touched, so they keep their earlier values.
  if (!p || !buffer || frames <= 0 || (p->pi_MixMaster.mm_Flags & MM_FXBYPASS)) return;
  MixTrack* m = GetMixTrackPtr(p, trackIndex);
  if (!m) return;
  const bool stereo = channels == 2;
  const bool odd = trackIndex % 2 == 1;
  int32_t savedLeft = 0;
  if (stereo) {
    ClipCountLeft = ClipCountRight = ClipCountBoth = 0;
  } else {
    if (odd) {
      // A mono track with an odd index owns the right channel: starting one sample later lets the
      // same every-second-sample steps work on it. Its clips are counted on the left for now, so
      // the left track's count is put aside until the end.
      buffer++;
      savedLeft = ClipCountLeft;
    }
    ClipCountLeft = 0;
  }
  if ((m->mt_Flags & MT_PLUGINS) && m->mt_PlugInChain) {
    if (stereo) {
      ProcessChainBuffer(buffer, frames * 4, m->mt_PlugInChain);
    } else if (mono) {
      // The plug-ins get a mono track as a contiguous buffer, so the channel is copied out and
      // back. Without the mono buffer the plug-ins are skipped.
      ExtractChannel(mono, buffer, frames);
      ProcessChainBuffer(mono, frames * 2, m->mt_PlugInChain);
      InsertChannel(buffer, mono, frames);
    }
  }
  // The bands in use, each channel on its own state, in one pass (the same
  // as band after band over the left channel, then over the right).
  EQFilterState* bands[2][3];
  int used = 0;
  for (int b = 0; b < 3; b++)
    if (m->mt_EQ[b].eqb_Level != 0.0f) {
      // The filter states lie in left and right pairs: band 1 uses entries 2 and 3. Bands at level
      // 0 are left out and the rest move up, so used is also the number of bands to run.
      bands[0][used] = &m->mt_EQState[2 * b];
      bands[1][used++] = &m->mt_EQState[2 * b + 1];
    }
  RunEQCascade(bands, used, buffer, frames, stereo ? 2 : 1);
  if (m->mt_Echo.echo_Decay != 0) RunEcho(&m->mt_Echo, buffer, frames, stereo ? 2 : 1);
  DynamicsRecord& d = m->mt_Dynamics;
  if (DynamicsActive(d)) {
    if (stereo) {
      ClipCountBoth = 0;
      RunDynamicsLinked(&d, buffer, frames);
      ClipCountLeft += ClipCountBoth;
    } else {
      RunDynamicsChannel(&d, buffer, frames);
    }
  }
  if (d.dyn_Distortion != 0) RunWaveshaper(&d, buffer, frames, stereo ? 2 : 1);
  // Moves the odd track's count to the right and gives the left track its own back.
  if (!stereo && odd) {
    ClipCountRight = ClipCountLeft;
    ClipCountLeft = savedLeft;
  }
}

void ProcessMasterChain(ProjektInfo* p, int16_t* buffer, int32_t frames, int ringIndex, double playSpeed) {
  // Reset before the early return, so that an unusable call leaves no old counts behind.
  ClipCountLeft = ClipCountRight = ClipCountBoth = 0;
  if (!p || !buffer || frames <= 0) return;
  MixMaster& m = p->pi_MixMaster;
  if ((m.mm_Flags & MM_PLUGINS) && m.mm_PlugInChain) ProcessChainBuffer(buffer, frames * 4, m.mm_PlugInChain);
  if (m.mm_GainL != 1.0f) {
    ScaleSamples16(buffer, frames, Gain16(m.mm_GainL), 2);
    // The scaling counts into ClipCountBoth. It is moved to its side and zeroed at once, or the
    // right gain would count the left clips again.
    ClipCountLeft += ClipCountBoth;
    ClipCountBoth = 0;
  }
  if (m.mm_GainR != 1.0f) {
    ScaleSamples16(buffer + 1, frames, Gain16(m.mm_GainR), 2);
    ClipCountRight += ClipCountBoth;
    ClipCountBoth = 0;
  }
  if (!(m.mm_Flags & MM_FXBYPASS)) {
    if (m.mm_Width != 100) ApplyStereoWidth(buffer, frames, WidthFactor(m.mm_Width));
    // With other card modes only the width is applied out of this group.
    if (p->pi_CardMode == VIPCARDS_SINGLE) {
      EQFilterState* bands[2][3];
      int used = 0;
      for (int b = 0; b < 3; b++)
        if (m.mm_EQ[b].eqb_Level != 0.0f) {
          bands[0][used] = bands[1][used] = &m.mm_EQState[b];
          used++;
        }
      RunEQCascade(bands, used, buffer, frames, 2);
      if (DynamicsActive(m.mm_Dynamics)) {
        ClipCountBoth = 0;
        RunDynamicsLinked(&m.mm_Dynamics, buffer, frames);
        ClipCountLeft += ClipCountBoth;
        ClipCountRight += ClipCountBoth;
      }
      if (m.mm_Dynamics.dyn_Distortion != 0) RunWaveshaper(&m.mm_Dynamics, buffer, frames, 2);
    }
  }
  // Stands outside the bypass test, so the returns are still heard while the effects are bypassed.
  if (m.mm_Flags & MM_AUX1RETURN) ReturnAux(m, 1, buffer, frames, ringIndex, playSpeed);
  if (m.mm_Flags & MM_AUX2RETURN) ReturnAux(m, 2, buffer, frames, ringIndex, playSpeed);
  if (PlayMode == PLAYMODE_AUX) ScaleAuxOutputs(p, m, frames, ringIndex, playSpeed);
}
