#include "engine/physrender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/kernels.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/services/vip_play.h"
#include "model/store/pagecache.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/store/samplebuf.h"
#include "platform/ui/services.h"

namespace {

// The modes that play their window once.
constexpr uint32_t kOnceModes =
    PLAYOPT_ONCE | PLAYOPT_FROM_CUT_START | PLAYOPT_FROM_CUT_END | PLAYOPT_TO_CUT_START | PLAYOPT_TO_CUT_END;

int TrackChannels(const SampleInfo* t) { return (t->si_Flags & MEM_STEREO) || t->si_Channels == 2 ? 2 : 1; }

// The tracks that feed the two channel buffers.
int ReadTrackCount(const PlayUnit* unit) { return std::clamp(unit->pu_EndTrack - unit->pu_FirstTrack, 0, 2); }

template <typename F>
void ForReadTracks(PlayUnit* unit, F f) {
  SampleInfo* t = GetTrack(unit->pu_Projekt, unit->pu_FirstTrack);
  for (int k = 0; k < ReadTrackCount(unit) && t; ++k, t = NextEntry(t)) f(k, t);
}

// Float samples on the 24-bit scale down to 16 bits.
void FloatTo16(const float* source, int16_t* output, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const float v = std::floor(source[i] * (1.0f / 256.0f));
    output[i] = static_cast<int16_t>(v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : v == v ? static_cast<int32_t>(v) : 0);
  }
}

void Widen(const SampleInfo* t, const uint8_t* data, int16_t* out, int32_t count, bool fileForm) {
  switch (t->si_BytesPerSample) {
    case 1:
      if (fileForm)
        Unsigned8To16(t, data, out, count);
      else
        Unpack8To16(t, reinterpret_cast<const int8_t*>(data), out, count);
      break;
    case 2: Unpack16(t, reinterpret_cast<const int16_t*>(data), out, count); break;
    case 4: FloatTo16(reinterpret_cast<const float*>(data), out, count); break;
    default: std::memset(out, 0, static_cast<size_t>(count) * 2); break;
  }
}

// The output shift of a physical project: that of the first open VIP, for
// what is heard. A render for a file or a disc keeps the project's own
// samples: the open VIP's headroom made a burned HD project 6 dB quieter.
int OutputShift(const PlayUnit* unit) {
  if (!TheSampleBase || unit->pu_Unity) return 0;
  auto* vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
  return vip ? std::clamp(vip->pi_MixHeadroom, 0, 3) : 0;
}

}  // namespace

void MarkTracksPlaying(PlayUnit* unit) {
  if (!unit || !unit->pu_Projekt) return;
  SampleInfo* t = GetTrack(unit->pu_Projekt, unit->pu_FirstTrack);
  for (int i = unit->pu_FirstTrack; i < unit->pu_EndTrack && t; ++i, t = NextEntry(t)) t->si_TrackFlags |= TRK_PLAYING;
}

int FillOutputBuffer(PlayUnit* unit, int convert, int ringIndex, int extra) {
  ProjektInfo* p = unit ? unit->pu_Projekt : nullptr;
  if (!p) return 0;
  unit->pu_SourceSamples = unit->pu_SamplesPerBuffer;
  unit->pu_FillOffset = 0;
  if (ringIndex >= 0 && ringIndex < kMaxPlayBuffers)
    unit->pu_RingIndex = ringIndex;
  else
    unit->pu_RingIndex = unit->pu_RingIndex + 1 >= std::max(1, unit->pu_BufferCount) ? 0 : unit->pu_RingIndex + 1;
  if (p->pi_Kind == PROJEKT_VIRTUAL) return RenderVipBuffer(unit, ringIndex, extra);

  EffectiveSpeed = std::trunc(UnitPlaySpeed(unit) * 65536.0) / 65536.0;
  const double speed = std::fabs(EffectiveSpeed);
  const bool direct = speed >= 0.99999 && speed <= 1.00001;
  int16_t* out = unit->pu_Buffers[unit->pu_RingIndex];
  int16_t* target = direct ? out : unit->pu_VarispeedBuffer;
  int32_t n = unit->pu_SourceSamples;
  if (!direct) {
    const int64_t step = static_cast<int64_t>(speed * 65536.0);
    const VarispeedState& vs = unit->pu_SampleFormat == PU_FORMAT_24 ? unit->pu_Vari24 : unit->pu_Vari16;
    n = static_cast<int32_t>((static_cast<int64_t>(unit->pu_SourceSamples) * step + vs.vs_Phase) / 65536);
    unit->pu_SourceSamples = n + 1;
  }
  const bool reverse = (UnitPlayOptions(unit) & PLAYOPT_REVERSE) != 0;
  const bool intoRange = (UnitPlayOptions(unit) & PLAYOPT_INTO_RANGE) != 0;
  const bool overCut = (UnitPlayOptions(unit) & PLAYOPT_OVER_CUT) != 0;
  const int result = reverse ? ReadBackward(unit, unit->pu_RingIndex, target)
                             : ReadForward(unit, unit->pu_RingIndex, target);
  if (result == READ_FAILED) return 0;
  if (!convert) return 1;

  const int32_t frames = unit->pu_SourceSamples;
  SampleInfo* first = GetTrack(p, unit->pu_FirstTrack);
  if (!first) return 0;
  // Left and right in two tracks play at the level of the same audio in one
  // stereo track: both layouts take the output shift.
  const int shift = OutputShift(unit);
  if (ReadTrackCount(unit) >= 2 && TrackChannels(first) == 1) {
    InterleaveStereo(unit->pu_ChannelBuffers[0], unit->pu_ChannelBuffers[1], target, frames * 2);
    if (shift) ShiftCopy16(target, target, frames * 4, shift);
  } else {
    const int32_t bytes = frames * TrackChannels(first) * 2;
    if (shift)
      ShiftCopy16(unit->pu_ChannelBuffers[0], target, bytes, shift);
    else
      std::memcpy(target, unit->pu_ChannelBuffers[0], static_cast<size_t>(bytes));
  }
  if (reverse) ReverseUnitBuffer(unit, target, frames * unit->pu_Channels, unit->pu_Channels == 1 ? 1 : 2);

  int32_t used = unit->pu_SourceSamples;
  if (!direct) {
    used = VarispeedPlay16(unit, out, unit->pu_VarispeedBuffer, 2 * unit->pu_SamplesPerBuffer, speed,
                           unit->pu_Channels);
    if (!StopRequest) {
      // The position follows the frames the resampler consumed: those read
      // but left for the next buffer are taken back along the way the reader
      // went, also through a loop or the jump over a cut, so that nothing is
      // skipped or played twice.
      const int32_t unread = unit->pu_SourceSamples - used;
      const int32_t len = unit->pu_WindowEnd - unit->pu_WindowStart;
      int32_t pos = unit->pu_RenderPos + (reverse ? unread : -unread);
      const bool steppedIn = intoRange && result == READ_INSIDE && !(UnitPlayOptions(unit) & PLAYOPT_INTO_RANGE);
      if (steppedIn && (reverse ? pos > unit->pu_WindowEnd : pos < unit->pu_WindowStart)) {
        // The read ended right on the selection: its last frame was only
        // looked ahead at. The step into the selection waits for the next
        // buffer, which plays that frame first; a wrap would jump to the
        // selection's far end.
        UnitPlayOptions(unit) |= PLAYOPT_INTO_RANGE;
        unit->pu_RenderPos = pos;
        if (!UpdatePlayWindow(unit)) return 0;
      } else if (overCut && !reverse && result == READ_INSIDE && !(UnitPlayOptions(unit) & PLAYOPT_OVER_CUT) &&
                 pos < unit->pu_WindowStart) {
        // Likewise a pre-roll read that ended right on the cut: the jump over
        // it waits for the next buffer, which plays the pre-roll's last frame
        // first. A wrap would land on the end of the audio after the cut and
        // stop there without playing it.
        const int32_t back = unit->pu_WindowStart - pos;
        UnitPlayOptions(unit) = PLAYOPT_OVER_CUT;
        unit->pu_RenderPos = -1;
        if (!UpdatePlayWindow(unit)) return 0;
        unit->pu_RenderPos = unit->pu_WindowEnd - back;
      } else {
        if (!reverse && pos < unit->pu_WindowStart) pos = len > 0 ? pos + len : unit->pu_WindowStart;
        if (reverse && pos > unit->pu_WindowEnd) pos = len > 0 ? pos - len : unit->pu_WindowEnd;
        unit->pu_RenderPos = std::clamp(pos, unit->pu_WindowStart, unit->pu_WindowEnd);
      }
    }
    if (used != n) {
      char text[48];
      std::snprintf(text, sizeof text, "%ld %ld ", static_cast<long>(used), static_cast<long>(n));
      Ui().ShowStatusText(0, text);
    }
  }
  if (WaveInstance* wi = unit->pu_WaveInstances[unit->pu_RingIndex]) wi->wi_Frames = used;
  if ((p->pi_Flags & PIF_MONO) && unit->pu_Channels == 2) MonoSumStereo(out, unit->pu_BufferBytes / 2);
  return 1;
}

int ReadForward(PlayUnit* unit, int ringIndex, void* buffer) {
  for (;;) {
    const int32_t left = unit->pu_WindowEnd - unit->pu_RenderPos;
    const int32_t need = unit->pu_SourceSamples - unit->pu_FillOffset;
    if (need < left) {
      const int32_t start = unit->pu_RenderPos;
      if (!ReadTracks(unit, need, ringIndex, buffer)) return READ_FAILED;
      unit->pu_RenderPos += need;
      // After a jump into the selection or over the cut, the frames before it
      // have their positions already: only those read from here on are
      // added, from where they were read, so the play cursor neither replays
      // the head of the buffer nor shows frames inside the cut.
      if (need > 0) AddPositionEntries(unit, start, need);
      return READ_INSIDE;
    }
    if (left > 0) {
      const int32_t start = unit->pu_RenderPos;
      if (!ReadTracks(unit, left, ringIndex, buffer)) return READ_FAILED;
      unit->pu_RenderPos += left;
      AddPositionEntries(unit, start, left);
    }
    if (UnitPlayOptions(unit) & PLAYOPT_INTO_RANGE) {
      // From the start up to the selection: now the selection itself.
      UnitPlayOptions(unit) &= ~PLAYOPT_INTO_RANGE;
      if (!UpdatePlayWindow(unit)) return READ_FAILED;
      continue;
    }
    if (UnitPlayOptions(unit) & PLAYOPT_OVER_CUT) {
      // The pre-roll up to the cut has played: on from its end.
      unit->pu_RenderPos = -1;
      UnitPlayOptions(unit) = PLAYOPT_FROM_CUT_END;
      if (!UpdatePlayWindow(unit)) return READ_FAILED;
      continue;
    }
    const int32_t rest = unit->pu_SourceSamples - unit->pu_FillOffset;
    if (UnitPlayOptions(unit) & kOnceModes) {
      PlayStoppedAtEnd = 1;
      StopRequest = 1;
      FillSilence(unit, rest);
      return READ_WINDOW_END;
    }
    PlayStoppedAtEnd = 0;
    MarkTracksPlaying(unit);
    unit->pu_RenderPos = unit->pu_WindowStart;
    const int32_t len = unit->pu_WindowEnd - unit->pu_WindowStart;
    if (len <= 0) return READ_FAILED;
    if (rest >= len) {
      const int32_t at = unit->pu_FillOffset;
      if (!ReadTracks(unit, len, ringIndex, buffer)) return READ_FAILED;
      CopyWithinBuffer(unit, rest - len, at, at + len);
      unit->pu_FillOffset += rest - len;
      unit->pu_RenderPos = unit->pu_WindowStart + rest % len;
    } else {
      if (!ReadTracks(unit, rest, ringIndex, buffer)) return READ_FAILED;
      unit->pu_RenderPos = unit->pu_WindowStart + rest;
    }
    // A window shorter than the rest repeats in it: each entry names the
    // pass heard at its stamp, not a stretch running on past the window.
    AddPositionEntries(unit, unit->pu_WindowStart, rest, len);
    return READ_WINDOW_END;
  }
}

int ReadBackward(PlayUnit* unit, int ringIndex, void* buffer) {
  MarkTracksPlaying(unit);
  // The buffer fills from its top down: [0, top) is still to be read.
  int32_t top = unit->pu_SourceSamples;
  for (;;) {
    const int32_t avail = unit->pu_RenderPos - unit->pu_WindowStart;
    // A buffer that ends right on the window start has met it, as going
    // forwards: played once, the run stops with it instead of sending one more
    // buffer of nothing but silence.
    if (avail > top) {
      AddPositionEntries(unit, unit->pu_RenderPos, top);
      unit->pu_RenderPos -= top;
      unit->pu_FillOffset = 0;
      if (!ReadTracks(unit, top, ringIndex, buffer)) return READ_FAILED;
      return READ_INSIDE;
    }
    const int32_t old = unit->pu_RenderPos;
    unit->pu_RenderPos = unit->pu_WindowStart;
    AddPositionEntries(unit, old, avail);
    unit->pu_FillOffset = top - avail;
    if (!ReadTracks(unit, avail, ringIndex, buffer)) return READ_FAILED;
    const int32_t rest = top - avail;
    if (UnitPlayOptions(unit) & PLAYOPT_INTO_RANGE) {
      // From the end down to the selection: the rest of this buffer is
      // already the selection, not a wrap to the project end.
      UnitPlayOptions(unit) &= ~PLAYOPT_INTO_RANGE;
      if (!UpdatePlayWindow(unit)) return READ_FAILED;
      top = rest;
      continue;
    }
    if (UnitPlayOptions(unit) & kOnceModes) {
      unit->pu_FillOffset = 0;
      FillSilence(unit, rest);
      PlayStoppedAtEnd = 1;
      StopRequest = 1;
      return READ_WINDOW_END;
    }
    const int32_t len = unit->pu_WindowEnd - unit->pu_WindowStart;
    if (len <= 0) return READ_FAILED;
    // The rest plays down from the window end, pass after pass when the
    // window is shorter than it.
    AddPositionEntries(unit, unit->pu_WindowEnd, rest, len);
    if (rest >= len) {
      unit->pu_RenderPos = unit->pu_WindowStart;
      unit->pu_FillOffset = rest - len;
      if (!ReadTracks(unit, len, ringIndex, buffer)) return READ_FAILED;
      unit->pu_RenderPos = unit->pu_WindowEnd - rest % len;
      CopyBackWithinBuffer(unit, rest - len, rest, rest - len);
    } else {
      unit->pu_FillOffset = 0;
      unit->pu_RenderPos = unit->pu_WindowEnd - rest;
      if (!ReadTracks(unit, rest, ringIndex, buffer)) return READ_FAILED;
    }
    PlayStoppedAtEnd = 0;
    return READ_WINDOW_END;
  }
}

int ReadTracks(PlayUnit* unit, int32_t frames, int, void*) {
  bool ok = true;
  ForReadTracks(unit, [&](int k, SampleInfo* t) {
    const int c = TrackChannels(t);
    if (ok && !ReadTrackRange(unit, frames * c, t, unit->pu_ChannelBuffers[k], c * unit->pu_RenderPos,
                              c * unit->pu_FillOffset))
      ok = false;
  });
  if (!ok) return 0;
  unit->pu_FillOffset += frames;
  return 1;
}

int ReadTrackRange(PlayUnit* unit, int32_t samples, SampleInfo* t, int16_t* destination, int32_t s, int32_t o) {
  if (samples <= 0) return 1;
  if (!t || !destination || s < 0) return 0;
  const int bps = t->si_BytesPerSample;
  if (t->si_Flags & MEM_RAM) {
    while (samples > 0) {
      BlockEntry* b = FindBlockEntry(t, s);
      if (!b || !b->be_Memory) return 0;
      const int32_t d = std::min(b->be_EndSample - s, samples);
      Widen(t, b->be_Memory + static_cast<int64_t>(s - b->be_FirstSample) * bps, destination + o, d, false);
      s += d;
      o += d;
      samples -= d;
    }
    return 1;
  }
  const int64_t bytes = static_cast<int64_t>(samples) * bps;
  if (!unit->pu_ReadBuffer || bytes > unit->pu_ReadBufferBytes) return 0;
  if (!ReadPosition(t, unit->pu_ReadBuffer, bytes, static_cast<int64_t>(s) * bps)) return 0;
  Widen(t, unit->pu_ReadBuffer, destination + o, samples, true);
  return 1;
}

void FillSilence(PlayUnit* unit, int32_t frames) {
  if (frames <= 0) return;
  ForReadTracks(unit, [&](int k, SampleInfo* t) {
    const int c = TrackChannels(t);
    ZeroShorts(unit->pu_ChannelBuffers[k] + static_cast<int64_t>(c) * unit->pu_FillOffset,
               static_cast<int64_t>(frames) * c * 2);
  });
  unit->pu_FillOffset += frames;
}

void CopyWithinBuffer(PlayUnit* unit, int32_t frames, int32_t from, int32_t to) {
  if (frames <= 0) return;
  ForReadTracks(unit, [&](int k, SampleInfo* t) {
    const int c = TrackChannels(t);
    int16_t* b = unit->pu_ChannelBuffers[k];
    const int64_t n = static_cast<int64_t>(frames) * c;
    for (int64_t i = 0; i < n; ++i) b[to * c + i] = b[from * c + i];
  });
}

void CopyBackWithinBuffer(PlayUnit* unit, int32_t frames, int32_t fromEnd, int32_t toEnd) {
  if (frames <= 0) return;
  ForReadTracks(unit, [&](int k, SampleInfo* t) {
    const int c = TrackChannels(t);
    int16_t* b = unit->pu_ChannelBuffers[k];
    const int64_t n = static_cast<int64_t>(frames) * c;
    for (int64_t i = 1; i <= n; ++i) b[toEnd * c - i] = b[fromEnd * c - i];
  });
}
