#include "engine/vip/viprender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dither.h"
#include "engine/kernels.h"
#include "engine/mixtofile.h"
#include "engine/physrender.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/services/record_input.h"
#include "engine/vip/aux.h"
#include "engine/vip/objmix.h"
#include "mixer/automation_play.h"
#include "mixer/chain.h"
#include "mixer/kernels.h"
#include "model/base/settings.h"
#include "mixer/strips.h"
#include "model/project/projekt.h"
#include "model/store/mixrecords.h"
#include "model/store/sample.h"

namespace {

// The source frames the resampler will take of this buffer's m + 1: its
// phase advanced over the output frames, as VarispeedPlay16 steps it.
int32_t ConsumedFrames(const PlayUnit* unit, int32_t n, double speed) {
  const int64_t step = static_cast<int64_t>(speed * 65536.0);
  return static_cast<int32_t>((unit->pu_Vari16.vs_Phase + static_cast<int64_t>(n) * step) >> 16);
}

void ReverseFloatFrames(float* f, int32_t frames) {
  for (int32_t a = 0, b = frames - 1; a < b; ++a, --b) {
    std::swap(f[2 * a], f[2 * b]);
    std::swap(f[2 * a + 1], f[2 * b + 1]);
  }
}

constexpr uint32_t kOnceModes =
    PLAYOPT_ONCE | PLAYOPT_FROM_CUT_START | PLAYOPT_FROM_CUT_END | PLAYOPT_TO_CUT_START | PLAYOPT_TO_CUT_END;

int TrackChannels(const SampleInfo* t) { return (t->si_Flags & MEM_STEREO) || !(t->si_Flags & (MEM_LEFT | MEM_RIGHT)) ? 2 : 1; }
bool IsFloat(const VipRenderContext* c) { return c->vr_Precision == PRECISION_FLOAT; }

bool HasObjects(SampleInfo* t) { return FirstEntry<PlayListEntry>(&t->si_Objects.list) != nullptr; }
// The live input mode: a record track plays its input in place of its objects.
bool PlaysInput(const SampleInfo* t) {
  return (TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME) && (t->si_TrackFlags & TRK_RECORD);
}
bool Audible(const SampleInfo* t) { return (t->si_Mix.mt_Flags & MT_AUDIBLE) != 0; }

// Whether a 16-bit stage of the track's strip would run: only then does a
// float scratch make the trip to 16 bits and back.
bool TrackStripActive(const ProjektInfo* p, const SampleInfo* t) {
  if (t->si_TrackFlags & TRK_SURROUND) return true;
  if (p->pi_MixMaster.mm_Flags & MM_FXBYPASS) return false;
  const MixTrack& m = t->si_Mix;
  if ((m.mt_Flags & MT_PLUGINS) && m.mt_PlugInChain) return true;
  for (const EQBand& b : m.mt_EQ)
    if (b.eqb_Level != 0.0f) return true;
  return m.mt_Echo.echo_Decay != 0 || DynamicsActive(m.mt_Dynamics) || m.mt_Dynamics.dyn_Distortion != 0;
}

bool MasterChainActive(const ProjektInfo* p) {
  const MixMaster& m = p->pi_MixMaster;
  if ((m.mm_Flags & MM_PLUGINS) && m.mm_PlugInChain) return true;
  if (m.mm_GainL != 1.0f || m.mm_GainR != 1.0f) return true;
  if (m.mm_Flags & (MM_AUX1RETURN | MM_AUX2RETURN)) return true;
  if (m.mm_Flags & MM_FXBYPASS) return false;
  if (m.mm_Width != 100) return true;
  if (p->pi_CardMode != VIPCARDS_SINGLE) return false;
  for (const EQBand& b : m.mm_EQ)
    if (b.eqb_Level != 0.0f) return true;
  return DynamicsActive(m.mm_Dynamics) || m.mm_Dynamics.dyn_Distortion != 0;
}

int16_t Round16(float v) {
  if (!(v == v)) return 0;
  const float r = std::round(v * (1.0f / 256.0f));
  return static_cast<int16_t>(r >= 32767.0f ? 32767 : r <= -32768.0f ? -32768 : static_cast<int32_t>(r));
}

void FloatTo16(const float* f, int16_t* out, int64_t count) {
  for (int64_t i = 0; i < count; ++i) out[i] = Round16(f[i]);
}
void Int16ToFloat(const int16_t* s, float* out, int64_t count) {
  for (int64_t i = count - 1; i >= 0; --i) out[i] = static_cast<float>(s[i]) * 256.0f;
}

// Runs a 16-bit stage over a float piece: the piece goes to 16 bits in the
// integer scratch and comes back, only where the stage has work to do.
template <typename F>
void Through16(float* piece, int32_t frames, int16_t* temp, F stage) {
  FloatTo16(piece, temp, 2 * static_cast<int64_t>(frames));
  stage(temp);
  Int16ToFloat(temp, piece, 2 * static_cast<int64_t>(frames));
}

// A pass of the loop window that ended on a buffer's last frame: the unit's
// next buffer starts the next pass there (a wrap, not a jump).
struct LoopRestart {
  const PlayUnit* unit = nullptr;
  int32_t at = -1;
};
LoopRestart& PendingLoopRestart() {
  static LoopRestart r;
  return r;
}

struct Render {
  VipRenderContext c{};
  PlayUnit* unit = nullptr;
  int ring = -1;  // the ring buffer rendered, -1 offline
  void* out = nullptr;  // the buffer of this render: int16_t or float stereo
  // The frames at the buffer's start that came from the project: fewer than
  // the buffer when a play once ended inside it (the rest is silence).
  int32_t played = 0;
  bool writesHeld = false;  // a live play forwards: held controls write (WriteHeld)

  size_t SampleBytes() const { return IsFloat(&c) ? 4 : 2; }
  void* At(void* base, int64_t frame) const {
    return static_cast<uint8_t*>(base) + frame * 2 * static_cast<int64_t>(SampleBytes());
  }

  void ClearScratch(SampleInfo* t, int32_t frames) {
    // Every track starts from a clear scratch (the float kernels only add);
    // a stereo track or a pair's first member clears both sides.
    if (TrackChannels(t) == 2 || !(t->si_Flags & MEM_RIGHT)) {
      std::memset(unit->pu_MixScratch, 0, static_cast<size_t>(frames) * 2 * SampleBytes());
      return;
    }
    SilenceSide(1, true, frames);
  }

  void RunTrackStrip(SampleInfo* t, int index, int32_t frames) {
    ProjektInfo* p = c.vr_Projekt;
    const int ch = TrackChannels(t);
    auto run = [&](int16_t* b) {
      if (t->si_TrackFlags & TRK_SURROUND) InvertLeftChannel(b, frames);
      ProcessTrackChain(p, index, ch, b, unit->pu_IntScratch, frames);
    };
    if (!IsFloat(&c)) {
      run(static_cast<int16_t*>(unit->pu_MixScratch));
      return;
    }
    if (!TrackStripActive(p, t)) return;
    // The mono plug-in path borrows the object buffer's room: the objects
    // are mixed by now.
    int16_t* temp = reinterpret_cast<int16_t*>(unit->pu_ChannelBuffers[0]);
    FloatTo16(static_cast<float*>(unit->pu_MixScratch), temp, 2 * static_cast<int64_t>(frames));
    if (t->si_TrackFlags & TRK_SURROUND) InvertLeftChannel(temp, frames);
    ProcessTrackChain(p, index, ch, temp, unit->pu_IntScratch, frames);
    Int16ToFloat(temp, static_cast<float*>(unit->pu_MixScratch), 2 * static_cast<int64_t>(frames));
  }

  // The scratch (a stereo track, or a mono pair closed by its right member)
  // into the output at frame offset.
  void MixIntoOutput(SampleInfo* left, SampleInfo* right, int32_t frames, int32_t offset) {
    if (IsFloat(&c)) {
      const float* s = static_cast<const float*>(unit->pu_MixScratch);
      float* o = static_cast<float*>(At(out, offset));
      if (right) {
        // The pair: each member's channel goes out by its pan.
        PairPan(left, right, s, o, frames);
        return;
      }
      for (int64_t i = 0; i < 2 * static_cast<int64_t>(frames); ++i) o[i] += s[i];
      return;
    }
    const int16_t* s = static_cast<const int16_t*>(unit->pu_MixScratch);
    int16_t* o = static_cast<int16_t*>(At(out, offset));
    if (right) {
      PairPan(left, right, s, o, frames);
      return;
    }
    for (int64_t i = 0; i < 2 * static_cast<int64_t>(frames); ++i) o[i] = Sat(o[i] + s[i]);
  }

  static int16_t Sat(int32_t v) {
    if (v > 32767 || v < -32768) {
      ++ClipCountBoth;
      return v > 0 ? 32767 : -32768;
    }
    return static_cast<int16_t>(v);
  }

  template <typename T>
  void PairPan(SampleInfo* lt, SampleInfo* rt, const T* s, T* o, int32_t frames) {
    const int32_t pl = std::clamp(lt->si_Pan, -32768, 32767), pr = std::clamp(rt->si_Pan, -32768, 32767);
    auto gl = [](int32_t pan) { return pan <= 0 ? 32768 : 32768 - pan; };
    auto gr = [](int32_t pan) { return pan >= 0 ? 32768 : pan + 32768; };
    const int32_t ll = gl(pl), lr = gr(pl), rl = gl(pr), rr = gr(pr);
    // Hard left and hard right is a stereo track: the gain of 1/32768 the
    // far side would get rounds negative samples one lower.
    if (pl == -32768 && pr == 32767) {
      for (int64_t i = 0; i < 2 * static_cast<int64_t>(frames); ++i) {
        if constexpr (std::is_same_v<T, float>)
          o[i] += s[i];
        else
          o[i] = Sat(o[i] + s[i]);
      }
      return;
    }
    for (int32_t i = 0; i < frames; ++i) {
      const T a = s[2 * i], b = s[2 * i + 1];
      if constexpr (std::is_same_v<T, float>) {
        o[2 * i] += a * (ll / 32768.0f) + b * (rl / 32768.0f);
        o[2 * i + 1] += a * (lr / 32768.0f) + b * (rr / 32768.0f);
      } else {
        if (pl == 0 && pr == 0) {
          const int16_t m = Sat(a + b);
          o[2 * i] = Sat(o[2 * i] + m);
          o[2 * i + 1] = Sat(o[2 * i + 1] + m);
          continue;
        }
        const int32_t l = o[2 * i] + ((a * ll) >> 15);
        o[2 * i] = Sat(static_cast<int16_t>(std::clamp(l, -32768, 32767)) + ((b * rl) >> 15));
        const int32_t r = o[2 * i + 1] + ((a * lr) >> 15);
        o[2 * i + 1] = Sat(static_cast<int16_t>(std::clamp(r, -32768, 32767)) + ((b * rr) >> 15));
      }
    }
  }

  bool PeakMeters() const {
    const ProjektInfo* p = c.vr_Projekt;
    return ((p->pi_DisplayMode == 1 ? TheSettings.ObjectDef2 : TheSettings.ObjectDef1) & 0x200) != 0;
  }

  // Sixteen entries over the frames of buffer (the scratch or the output
  // piece), each with the running peaks, stamped by when they are heard. At
  // speed 0 the stamps stay put.
  void AddMeterEntries(const void* buffer, int32_t frames, int32_t track, int32_t offset) {
    const int32_t part = frames / 16;
    if (part <= 0) return;
    const double speed = std::fabs(c.vr_Speed);
    int32_t left = 0, right = 0;
    for (int k = 0; k < 16; ++k) {
      if (IsFloat(&c)) {
        const float* f = static_cast<const float*>(buffer) + 2 * static_cast<int64_t>(k) * part;
        for (int32_t i = 0; i < part; ++i) {
          left = std::max(left, std::min(32768, static_cast<int32_t>(std::fabs(f[2 * i]) / 256.0f)));
          right = std::max(right, std::min(32768, static_cast<int32_t>(std::fabs(f[2 * i + 1]) / 256.0f)));
        }
      } else {
        ScanStereoPeaks(static_cast<const int16_t*>(buffer) + 2 * static_cast<int64_t>(k) * part, part, &left, &right, 2);
      }
      const double ahead = speed > 0 ? (offset + static_cast<double>(k) * part) / speed : 0.0;
      AddMeterEntry(ThePlayBase.sb_OutClock + static_cast<int64_t>(ahead), left, right, track);
    }
  }

  // The meters of a track (or the master, -1) after its stages: a clipped
  // side shows 33000, both sides clipped one entry without a scan.
  void Meters(const void* buffer, int32_t frames, int32_t track, int32_t offset) {
    const bool cl = ClipCountLeft != 0, cr = ClipCountRight != 0;
    if (PeakMeters() && !OfflineRender) {
      if (cl && cr) {
        AddMeterEntry(ThePlayBase.sb_OutClock + offset, 33000, 33000, track);
      } else {
        if (cl || cr) AddMeterEntry(ThePlayBase.sb_OutClock + offset, cl ? 33000 : 0, cl ? 0 : 33000, track);
        AddMeterEntries(buffer, frames, track, offset);
      }
    }
    ClipCountLeft = ClipCountRight = 0;
  }

  int Tracks(int32_t position, int32_t frames, int32_t offset) {
    ProjektInfo* p = c.vr_Projekt;
    SampleInfo* prev = nullptr;
    int index = 0;
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; prev = t, t = NextEntry(t), ++index) {
      if (index < c.vr_FirstTrack || index >= c.vr_EndTrack) continue;
      if (!TrackUsesDevice(p, index, c.vr_Device)) continue;
      const bool mono = TrackChannels(t) == 1;
      const bool input = PlaysInput(t);
      // A punch recording mutes the record track inside the window it records.
      int32_t punchIn = 0, punchOut = 0;
      const bool punch = !input && (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH) && (t->si_TrackFlags & TRK_RECORD) &&
                         RenderPunchWindow(p, t, &punchIn, &punchOut);
      const bool insidePunch = punch && punchIn <= position && position + frames <= punchOut;
      // A pair's right member keeps its partner's side of the scratch.
      ClearScratch(t, frames);
      if (!IsTrackMuted(t) && (input || (HasObjects(t) && !insidePunch))) {
        ClipCountLeft = ClipCountRight = ClipCountBoth = 0;
        void* piece = unit->pu_MixScratch;
        // Objects land at the piece's start of the scratch; the scratch is
        // one piece long.
        if (input) {
          // The input buffer lines up with the output buffer frame by frame.
          const RecordInputFrames in = CurrentRecordInput(t);
          const int32_t n = std::min(frames, in.count - offset);
          if (in.frames && offset >= 0 && n > 0)
            MixTrackInput(&c, t, in.frames + 2 * static_cast<int64_t>(offset), unit->pu_ChannelBuffers[0], piece, n);
        } else if (!MixTrackObjects(&c, t, unit->pu_ChannelBuffers[0], piece, position, frames, 0)) {
          return 0;
        }
        RunTrackStrip(t, index, frames);
        if (punch) {
          if (position <= punchIn && punchIn < position + frames) SilenceFrames(punchIn - position, frames);
          if (position <= punchOut && punchOut < position + frames) SilenceFrames(0, punchOut - position);
        }
        if (p->pi_MixMaster.mm_Flags & (MM_AUX1SEND | MM_AUX2SEND)) MixTrackAuxSends(t, frames);
      }
      if (!mono || (t->si_Flags & MEM_RIGHT)) {
        if (ring >= 0 && ring < 10) {
          if (ClipCountLeft) t->si_RingPeakL[ring] = 33000;
          if (ClipCountRight) t->si_RingPeakR[ring] = 33000;
        }
        Meters(unit->pu_MixScratch, frames, index, offset);
      }
      ClipCountLeft = ClipCountRight = 0;
      if (!mono) {
        if ((Audible(t) && HasObjects(t)) || input) MixIntoOutput(t, nullptr, frames, offset);
      } else if ((t->si_Flags & MEM_RIGHT) && prev && TrackChannels(prev) == 1) {
        const bool la = Audible(prev), ra = Audible(t);
        if ((la || ra) && (HasObjects(t) || HasObjects(prev))) {
          SilenceSide(0, !la, frames);
          SilenceSide(1, !ra, frames);
          MixIntoOutput(prev, t, frames, offset);
        }
      } else if (t->si_Flags & MEM_RIGHT) {
        // A lone right member: its own side.
        if (Audible(t) && HasObjects(t)) {
          SilenceSide(0, true, frames);
          MixIntoOutput(t, nullptr, frames, offset);
        }
      }
      // A MEM_LEFT member is mixed with its partner; a lone one (a
      // one-channel VIP) is paired with silence.
      if (mono && (t->si_Flags & MEM_LEFT) && !NextIsRightPartner(t)) {
        if (Audible(t) && HasObjects(t)) {
          SilenceSide(1, true, frames);
          MixIntoOutput(t, nullptr, frames, offset);
        }
      }
    }
    return 1;
  }

  // The track's scratch into the AUX send buffers by its send levels (the
  // 16-bit mix only). A stereo track feeds send 1 and send 2; a mono track
  // feeds the one buffer of send 1, send 1 on its left and send 2 on its
  // right. A send no unit serves is left out.
  void MixTrackAuxSends(SampleInfo* t, int32_t frames) {
    const uint32_t flags = c.vr_Projekt->pi_MixMaster.mm_Flags;
    if (IsFloat(&c) || (flags & MM_AUXMUTE)) return;
    auto level = [](float send) {
      const float v = send == send ? std::clamp(send, 0.0f, 1.0f) : 0.0f;
      return static_cast<int32_t>(v * 32767.0f);
    };
    const bool stereo = TrackChannels(t) == 2;
    const int32_t d = (flags & MM_AUX1SEND) ? level(t->si_Mix.mt_Aux1Send) : 0;
    const int32_t g = !stereo || (flags & MM_AUX2SEND) ? level(t->si_Mix.mt_Aux2Send) : 0;
    const int16_t* s = static_cast<const int16_t*>(unit->pu_MixScratch);
    int16_t* a1 = CurrentAuxSend(0);
    if (stereo) {
      int16_t* a2 = CurrentAuxSend(1);
      const int64_t count = 2 * static_cast<int64_t>(frames);
      if (a1 && d)
        for (int64_t i = 0; i < count; ++i) a1[i] = Sat(a1[i] + ((s[i] * d) >> 15));
      if (a2 && g)
        for (int64_t i = 0; i < count; ++i) a2[i] = Sat(a2[i] + ((s[i] * g) >> 15));
      return;
    }
    if (!a1) return;
    const int side = (t->si_Flags & MEM_RIGHT) ? 1 : 0;
    for (int32_t i = 0; i < frames; ++i) {
      const int32_t x = s[2 * i + side];
      a1[2 * i] = Sat(a1[2 * i] + ((x * d) >> 15));
      a1[2 * i + 1] = Sat(a1[2 * i + 1] + ((x * g) >> 15));
    }
  }

  // The ring peaks of the tracks this unit plays start clear (a track that
  // records keeps its own while the recording runs).
  void ClearTrackPeaks() {
    if (ring < 0 || ring >= 10 || !PeakMeters()) return;
    int index = 0;
    for (auto* t = FirstEntry<SampleInfo>(&c.vr_Projekt->pi_Tracks.list); t; t = NextEntry(t), ++index) {
      if (!TrackUsesDevice(c.vr_Projekt, index, c.vr_Device)) continue;
      if (MultiRecordPlay && (t->si_TrackFlags & TRK_RECORD)) continue;
      t->si_RingPeakL[ring] = t->si_RingPeakR[ring] = 0;
    }
  }

  bool NextIsRightPartner(SampleInfo* t) {
    SampleInfo* n = NextEntry(t);
    int idx = t->si_TrackIndex + 1;
    return n && idx < c.vr_EndTrack && TrackChannels(n) == 1 && (n->si_Flags & MEM_RIGHT);
  }

  // Frames [from, to) of the scratch, both sides.
  void SilenceFrames(int32_t from, int32_t to) {
    if (to <= from) return;
    std::memset(static_cast<uint8_t*>(unit->pu_MixScratch) + static_cast<int64_t>(from) * 2 * SampleBytes(), 0,
                static_cast<size_t>(to - from) * 2 * SampleBytes());
  }

  void SilenceSide(int side, bool silence, int32_t frames) {
    if (!silence) return;
    if (IsFloat(&c)) {
      auto* s = static_cast<float*>(unit->pu_MixScratch);
      for (int32_t i = 0; i < frames; ++i) s[2 * i + side] = 0;
    } else {
      auto* s = static_cast<int16_t*>(unit->pu_MixScratch);
      for (int32_t i = 0; i < frames; ++i) s[2 * i + side] = 0;
    }
  }

  void FinishMaster(int32_t frames, int32_t offset) {
    ProjektInfo* p = c.vr_Projekt;
    const int ring = unit->pu_RingIndex;
    if (!IsFloat(&c)) {
      ProcessMasterChain(p, static_cast<int16_t*>(At(out, offset)), frames, ring, c.vr_Speed);
    } else if (MasterChainActive(p)) {
      Through16(static_cast<float*>(At(out, offset)), frames, unit->pu_IntScratch, [&](int16_t* b) {
        ProcessMasterChain(p, b, frames, ring, c.vr_Speed);
      });
    }
    if (ring >= 0 && ring < 10 && ClipCountLeft && ClipCountRight) {
      p->pi_MixMaster.mm_PeakL[ring] = 33000;
      p->pi_MixMaster.mm_PeakR[ring] = 33000;
    }
    Meters(At(out, offset), frames, -1, offset);
    ClipCountBoth = 0;
  }

  int Piece(int32_t position, int32_t frames, int32_t offset) {
    if (frames <= 0) return 1;
    // The integer scratch holds a stereo 16-bit piece for the float path's
    // 16-bit stages; pieces are cut to what the scratch holds.
    SetAuxPieceOffset(offset);
    if (!Tracks(position, frames, offset)) return 0;
    FinishMaster(frames, offset);
    return 1;
  }

  // Pieces of at most the scratch's frames (a piece of the largest render
  // never exceeds it, but the repeat of a short loop window may ask less).
  int Span(int32_t position, int32_t frames, int32_t offset) { return Piece(position, frames, offset); }

  void Repeat(int32_t frames, int32_t from, int32_t to) {
    // Frame by frame upwards: an overlapping copy repeats the window.
    RepeatAuxSends(frames, from, to);
    const int64_t n = 2 * static_cast<int64_t>(frames);
    if (IsFloat(&c)) {
      float* o = static_cast<float*>(out);
      for (int64_t i = 0; i < n; ++i) o[2 * static_cast<int64_t>(to) + i] = o[2 * static_cast<int64_t>(from) + i];
    } else {
      int16_t* o = static_cast<int16_t*>(out);
      for (int64_t i = 0; i < n; ++i) o[2 * static_cast<int64_t>(to) + i] = o[2 * static_cast<int64_t>(from) + i];
    }
  }

  // Frames [0, frames) become the copies of the frames len above them, from
  // the top down.
  void RepeatDown(int32_t frames, int32_t len) {
    RepeatDownAuxSends(frames, len);
    for (int64_t i = 2 * static_cast<int64_t>(frames) - 1; i >= 0; --i) {
      if (IsFloat(&c)) {
        float* o = static_cast<float*>(out);
        o[i] = o[i + 2 * static_cast<int64_t>(len)];
      } else {
        int16_t* o = static_cast<int16_t*>(out);
        o[i] = o[i + 2 * static_cast<int64_t>(len)];
      }
    }
  }

  bool UpdateWindow() {
    unit->pu_RenderPos = c.vr_Pos;
    const int ok = UpdatePlayWindow(unit);
    c.vr_Pos = unit->pu_RenderPos;
    c.vr_WindowStart = unit->pu_WindowStart;
    c.vr_WindowEnd = unit->pu_WindowEnd;
    return ok && c.vr_WindowEnd > c.vr_WindowStart;
  }

  // The controls the user holds write their values over a stretch just
  // before it is rendered: it plays them, and the curve keeps what was heard.
  void WriteHeld(int32_t position, int32_t frames, bool wrapped) {
    if (writesHeld && frames > 0) WriteHeldAutomation(unit, position, position + frames, wrapped);
  }

  // 0 failed, 1 window end met, 2 inside.
  int Forward(int32_t frames) {
    ClearTrackPeaks();
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * SampleBytes());
    played = 0;
    LoopRestart& pending = PendingLoopRestart();
    const bool restart = pending.unit == unit && pending.at == c.vr_Pos;
    pending = LoopRestart{};
    if (!UpdateWindow()) return 1;
    played = frames;
    int32_t done = 0;
    bool wrapped = restart && c.vr_Pos == c.vr_WindowStart;
    for (;;) {
      const int32_t need = frames - done;
      const int32_t left = c.vr_WindowEnd - c.vr_Pos;
      if (need < left) {
        WriteHeld(c.vr_Pos, need, wrapped);
        if (!Span(c.vr_Pos, need, done)) return 0;
        if (need > 0) AddPositionEntries(unit, c.vr_Pos, need);
        c.vr_Pos += need;
        return 2;
      }
      if (left > 0) {
        WriteHeld(c.vr_Pos, left, wrapped);
        if (!Span(c.vr_Pos, left, done)) return 0;
        AddPositionEntries(unit, c.vr_Pos, left);
        c.vr_Pos += left;
        done += left;
      }
      wrapped = false;
      if (UnitPlayOptions(unit) & PLAYOPT_INTO_RANGE) {
        UnitPlayOptions(unit) &= ~PLAYOPT_INTO_RANGE;
        if (!UpdateWindow()) return 1;
        continue;
      }
      if (UnitPlayOptions(unit) & PLAYOPT_OVER_CUT) {
        c.vr_Pos = -1;
        UnitPlayOptions(unit) = PLAYOPT_FROM_CUT_END;
        if (!UpdateWindow()) return 1;
        continue;
      }
      if (UnitPlayOptions(unit) & kOnceModes) {
        PlayStoppedAtEnd = 1;
        StopRequest = 1;
        played = done;
        return 1;
      }
      PlayStoppedAtEnd = 0;
      c.vr_Pos = c.vr_WindowStart;
      const int32_t len = c.vr_WindowEnd - c.vr_WindowStart;
      const int32_t rest = frames - done;
      if (rest <= 0) {
        pending = LoopRestart{unit, c.vr_Pos};
        return 1;
      }
      WriteHeld(c.vr_Pos, std::min(rest, len), true);
      if (rest >= len) {
        if (!Span(c.vr_Pos, len, done)) return 0;
        Repeat(rest - len, done, done + len);
        c.vr_Pos = c.vr_WindowStart + rest - len * (rest / len);
      } else {
        if (!Span(c.vr_Pos, rest, done)) return 0;
        c.vr_Pos = c.vr_WindowStart + rest;
      }
      AddPositionEntries(unit, c.vr_WindowStart, rest, len);
      return 1;
    }
  }

  int Backward(int32_t frames) {
    ClearTrackPeaks();
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * SampleBytes());
    played = 0;
    if (!UpdateWindow()) return 1;
    played = frames;
    const int32_t avail = c.vr_Pos - c.vr_WindowStart;
    if (avail >= frames) {
      if (!Span(c.vr_Pos - frames, frames, 0)) return 0;
      AddPositionEntries(unit, c.vr_Pos, frames);
      c.vr_Pos -= frames;
      return 2;
    }
    // Rendered in time order: the buffer is reversed afterwards.
    if (!Span(c.vr_WindowStart, avail, frames - avail)) return 0;
    AddPositionEntries(unit, c.vr_Pos, avail);
    c.vr_Pos = c.vr_WindowStart;
    const int32_t rest = frames - avail;
    if (!(UnitPlayOptions(unit) & PLAYOPT_ONCE)) {
      const int32_t len = c.vr_WindowEnd - c.vr_WindowStart;
      if (rest >= len) {
        if (!Span(c.vr_WindowStart, len, rest - len)) return 0;
        // The window repeats down the rest of the buffer, pass after pass,
        // as it does forwards: a loop shorter than the buffer has no gap.
        RepeatDown(rest - len, len);
        c.vr_Pos = c.vr_WindowEnd - rest % len;
      } else {
        if (!Span(c.vr_WindowEnd - rest, rest, 0)) return 0;
        c.vr_Pos = c.vr_WindowEnd - rest;
      }
      AddPositionEntries(unit, c.vr_WindowEnd, rest, len);
    } else {
      PlayStoppedAtEnd = 1;
      StopRequest = 1;
      played = avail;  // at the buffer's start once it is turned round
    }
    if (UnitPlayOptions(unit) & PLAYOPT_INTO_RANGE) {
      UnitPlayOptions(unit) &= ~PLAYOPT_INTO_RANGE;
      UpdateWindow();
    }
    return 1;
  }
};

}  // namespace

int RenderVip(PlayUnit* unit, int ringIndex) {
  ProjektInfo* p = unit ? unit->pu_Projekt : nullptr;
  if (!p) return 0;
  // A unit that plays an AUX send is filled by the master side's render.
  if (PlayMode != PLAYMODE_SINGLE && VipGetAuxOfDevice(unit->pu_Device) != 0) return 1;
  Render r;
  r.unit = unit;
  r.ring = ringIndex;
  VipRenderContext& c = r.c;
  c.vr_Pos = unit->pu_RenderPos;
  c.vr_Projekt = p;
  c.vr_WindowStart = unit->pu_WindowStart;
  c.vr_WindowEnd = unit->pu_WindowEnd;
  c.vr_SelLeft = p->pi_RangeInfo.ri_Left;
  c.vr_SelRight = p->pi_RangeInfo.ri_Right;
  c.vr_FirstTrack = unit->pu_FirstTrack;
  c.vr_EndTrack = unit->pu_EndTrack;
  c.vr_SampleFormat = unit->pu_SampleFormat;
  c.vr_Device = unit->pu_Device;
  c.vr_Unit = unit;
  c.vr_Precision = InternalPrecision == PRECISION_FLOAT ? PRECISION_FLOAT : PRECISION_INT16;
  // Dither starts repeat from run to run: seeded by the samples played so far.
  c.vr_DitherSeed = static_cast<uint32_t>(unit->pu_SampleCount * 2654435761u + 1u);
  if (ringIndex >= 0 && ringIndex < 10) p->pi_MixMaster.mm_PeakL[ringIndex] = p->pi_MixMaster.mm_PeakR[ringIndex] = 0;

  // The live input: each record track this unit plays takes the next buffer
  // of its input, once per rendered buffer.
  if (TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME) {
    int index = 0;
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++index)
      if ((t->si_TrackFlags & TRK_RECORD) && TrackUsesDevice(p, index, unit->pu_Device)) TakeRecordInput(t);
  }
  EffectiveSpeed = std::trunc(UnitPlaySpeed(unit) * 65536.0) / 65536.0;
  c.vr_Speed = EffectiveSpeed;
  // Only a play the user hears, forwards, writes what the user holds: never
  // a render into a file, onto a disc or a bounce.
  r.writesHeld = unit->pu_Master && unit->pu_Device != -1 && unit->pu_RenderEnd == 0 && !OfflineRender &&
                 EffectiveSpeed > 0.5;
  const double speed = std::fabs(EffectiveSpeed);
  const bool direct = speed >= 0.99999 && speed <= 1.00001;
  const bool backward = EffectiveSpeed < 0;
  const bool mono = unit->pu_Channels == 1;
  const int32_t n = unit->pu_SamplesPerBuffer;
  int16_t* ring = unit->pu_Buffers[unit->pu_RingIndex];
  int32_t frames = n;
  if (!direct) {
    const int64_t step = static_cast<int64_t>(speed * 65536.0);
    frames = static_cast<int32_t>((unit->pu_Vari16.vs_Phase + static_cast<int64_t>(n) * step) >> 16) + 1;
  }
  // A stereo 16-bit target: the ring buffer itself when it is stereo and
  // played straight, else the varispeed buffer.
  int16_t* target = direct && !mono ? ring : unit->pu_VarispeedBuffer;
  r.out = IsFloat(&c) ? static_cast<void*>(unit->pu_ChannelBuffers[1]) : static_cast<void*>(target);
  const int32_t start = c.vr_Pos;
  // The master of an AUX run zeroes and finishes the sends itself; the
  // units of a multi-card run share them, zeroed and finished around all
  // their renders.
  const bool ownsSends = PlayMode == PLAYMODE_AUX;
  BeginAuxSends(ringIndex, EffectiveSpeed, ownsSends);
  const int result = backward ? r.Backward(frames) : r.Forward(frames);
  if (result != 0 && ownsSends) FinishAuxSends(ringIndex, EffectiveSpeed);
  EndAuxSends();
  if (result == 0) return 0;
  if (IsFloat(&c)) FloatTo16(static_cast<const float*>(r.out), target, 2 * static_cast<int64_t>(frames));
  if (backward) ReverseStereo16(target, 2 * frames);
  // Mix to File takes the source frames this buffer consumed, before the
  // resampler and the one-channel fold, in the precision of the mix.
  // A play once that ended inside the buffer gives no more than it played:
  // the silence behind the range's end is not the mix.
  const int32_t consumed = std::min(r.played, direct ? frames : ConsumedFrames(unit, n, speed));
  if (unit->pu_MixTarget && unit->pu_Device != -1) {
    if (IsFloat(&c)) {
      float* f = static_cast<float*>(r.out);
      if (backward) ReverseFloatFrames(f, frames);
      AppendMixToFile(unit, f, consumed, true);
    } else {
      AppendMixToFile(unit, target, consumed, false);
    }
  }
  if (mono)
    for (int32_t i = 0; i < frames; ++i) target[i] = target[2 * i];
  int32_t used = frames;
  if (!direct) {
    used = VarispeedPlay16(unit, ring, target, 2 * n, speed, mono ? 1 : 2);
    if (result == 2) c.vr_Pos = backward ? start - used : start + used;
  } else if (mono) {
    std::memcpy(ring, target, static_cast<size_t>(n) * 2);
  }
  if (WaveInstance* wi = unit->pu_WaveInstances[unit->pu_RingIndex]) wi->wi_Frames = used;
  unit->pu_RenderPos = c.vr_Pos;
  unit->pu_SampleCount += n;
  return 1;
}
