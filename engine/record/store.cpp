// Storing one filled input buffer into the record project: the conversion to
// 44.1 kHz and to float, the punch window, the sample data (HD through the
// file or the page cache, RAM into new blocks) and level 1 of the overview
// written along. ui thread; allocates nothing but RAM blocks and cache pages.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/record/frontend.h"
#include "engine/record/recordunit.h"
#include "engine/record/state.h"
#include "engine/record/takes.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/pagecache.h"
#include "model/store/peaks.h"
#include "model/store/sample.h"
#include "model/store/samplebuf.h"
#include "model/store/wavelayout.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

bool PlayAlong() { return (TheSettings.Flags & kPlayAlongMask) != 0; }

int32_t AutoCrossfade(const ProjektInfo* vip) {
  if (!vip || !vip->pi_AutoCrossfade) return 0;
  return static_cast<int32_t>(static_cast<double>(vip->pi_Rate) * TheSettings.CrossFadeTime * 0.001);
}

PlayListEntry* FindCursorWithFlag(ProjektInfo* p, uint32_t mask) {
  if (!p) return nullptr;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
    if (c->ple_Flags & mask) return c;
  return nullptr;
}

// The punch window of one buffer of n frames: true when the buffer is to be
// stored.
bool PunchWindow(RecordUnit* u, int32_t n) {
  ProjektInfo* vip = u->ru_Vip;
  const int32_t x = AutoCrossfade(vip);
  ++u->ru_PunchBuffers;
  u->ru_RangeLeft = vip->pi_RangeInfo.ri_Left;
  u->ru_RangeRight = vip->pi_RangeInfo.ri_Right;
  if (u->ru_RangeLeft == u->ru_RangeRight) u->ru_RangeRight = vip->pi_Size;
  u->ru_PunchIn = u->ru_PunchOut = -1;
  if (PlayListEntry* pi = FindCursorWithFlag(vip, CURSOR_PUNCHIN))
    u->ru_PunchIn = u->ru_VipPosition = pi->ple_StartSample - x / 2;
  if (PlayListEntry* po = FindCursorWithFlag(vip, CURSOR_PUNCHOUT)) u->ru_PunchOut = po->ple_StartSample + x / 2;
  const bool keyWaiting = TheSampleBase && TheSampleBase->sb_RecordState == 1;
  if (u->ru_PunchIn < 0 || (IsRecording && keyWaiting && u->ru_PunchState != PUNCH_INSIDE)) {
    u->ru_PunchPosition += n;
    return false;
  }
  if (u->ru_PunchOut < 0) u->ru_PunchOut = u->ru_RangeRight;
  if (u->ru_PunchIn < u->ru_RangeLeft && u->ru_RangeLeft <= u->ru_PunchOut)
    u->ru_PunchIn = u->ru_VipPosition = u->ru_RangeLeft;
  if (u->ru_PunchPosition <= u->ru_RangeRight && u->ru_RangeRight < u->ru_PunchPosition + n &&
      !(vip->pi_PlayOptions & 0x8))
    u->ru_PunchPosition -= u->ru_RangeRight - u->ru_RangeLeft;
  const int32_t p = u->ru_PunchPosition;
  if (p + n < u->ru_PunchIn || u->ru_PunchOut < p) {
    u->ru_PunchPosition = p + n;
    return false;
  }
  if (p <= u->ru_PunchIn && u->ru_PunchIn < p + n) {
    u->ru_TakeStart = u->ru_PunchIn + u->ru_Size - p;
    u->ru_TakeStop = u->ru_Size;
    ++u->ru_PunchIns;
    u->ru_TakeRange.ed_Start = 0;
    u->ru_PunchState = PUNCH_INSIDE;
    SetCardInputMonitor(u, 1);
  }
  u->ru_TakeStop += n;
  if (p <= u->ru_PunchOut && u->ru_PunchOut < p + n) {
    u->ru_TakeStop = u->ru_TakeStart + u->ru_PunchOut - u->ru_PunchIn;
    MakePunchTake(u);
    u->ru_PunchState = PUNCH_AFTER;
    SetCardInputMonitor(u, 0);
  }
  return true;
}

// The buffer's frames at 44.1 kHz when the speed factor asks for it: the
// carry of the last buffer and this one through the unit's own resampler;
// the frames it could not use yet are carried. Gives the frames in out.
int32_t Convert(RecordUnit* u, const int16_t* data, int32_t frames, double f, const int16_t** out) {
  const int ch = u->ru_DeviceChannels;
  int16_t* in = u->ru_ResampleIn;
  std::memcpy(in + static_cast<size_t>(u->ru_CarryFrames) * ch, data, static_cast<size_t>(frames) * ch * 2);
  const int32_t available = u->ru_CarryFrames + frames;
  const int32_t m = VarispeedFramesFrom(&u->ru_Vari, available, f);
  const int32_t used = VarispeedRecordFrames16(&u->ru_Vari, u->ru_ResampleOut, in, m, f, ch);
  u->ru_CarryFrames = available - used;
  std::memmove(in, in + static_cast<size_t>(used) * ch, static_cast<size_t>(u->ru_CarryFrames) * ch * 2);
  *out = u->ru_ResampleOut;
  return m;
}

// Values in the track's form: 16-bit as they are, float as sample x 256.
const void* TrackForm(RecordUnit* u, const int16_t* values, int32_t count, float* scratch) {
  if (!u->ru_FloatTrack) return values;
  for (int32_t i = 0; i < count; ++i) scratch[i] = static_cast<float>(values[i]) * 256.0f;
  return scratch;
}

// A wave file's header names samples only once they are in its file: the
// samples of a buffer are written first, the header's two sizes after them
// in a write of their own, so that a header never names bytes the file does
// not hold. It names the first buffer, then is renewed about once a second
// of audio, not for every buffer (two small writes against one large one);
// a crash leaves up to the last second behind the named data, which the
// take's unfinished mark tells the next opening to take as well
// (model/project/unfinished_edit.h). The samples the page cache holds are
// named once they reach the file.
bool NameWrittenData(SampleInfo* track, int64_t end) {
  SIExtension* ext = track->si_Extension;
  if (!(track->si_Flags & MEM_WAVE) || !ext || !ext->se_File) return DeclareWaveData(track, end) != 0;
  const int64_t declared = ext->se_DataChunk.cksize;
  if (end <= declared) return true;
  const int64_t frame = std::max(1, track->si_BytesPerSample * std::max(1, track->si_Channels));
  const int64_t held = (mmioLength(ext->se_File) - ext->se_DataOffset) / frame * frame;
  const int64_t named = std::min(end, held);
  const int64_t second = static_cast<int64_t>(std::max(track->si_Rate, 1)) * frame;
  // The first samples are named at once: a wave naming no frame is no wave
  // another copy can open while the take grows.
  if (named <= declared || (declared > 0 && named - declared < second)) return true;
  return DeclareWaveData(track, named) != 0;
}

bool WriteTrack(SampleInfo* track, const void* data, int64_t bytes, int64_t at) {
  if (bytes <= 0) return true;
  if (track->si_Flags & MEM_HD) {
    auto* bytesIn = const_cast<void*>(data);
    if (!PlayAlong())
      return MovePosition(track, bytesIn, bytes, at, MOVE_WRITE) != 0 && NameWrittenData(track, at + bytes);
    const int bps = track->si_BytesPerSample;
    if (at < static_cast<int64_t>(track->si_Length) * bps)
      return WritePosition(track, data, bytes, at) != 0 && NameWrittenData(track, at + bytes);
    const int64_t needed = (at + bytes + bps - 1) / bps;
    // The track grows over the samples written without a header or length
    // change per buffer.
    return needed <= INT32_MAX && MovePosition(track, bytesIn, bytes, at, MOVE_WRITE) != 0 &&
           GrowOverWrittenData(track, static_cast<int32_t>(needed)) != 0 && NameWrittenData(track, at + bytes);
  }
  // RAM: into the unit's blocks behind the kept data, a new block whenever
  // the last is full (the track's length runs ahead by the unused rest of
  // the last block until the take is made).
  const int bps = track->si_BytesPerSample;
  const auto* in = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    const auto value = static_cast<int32_t>(at / bps);
    if (value >= track->si_Length && !AddBlock(track)) return false;
    BlockEntry* b = FindBlockEntry(track, value);
    if (!b || !b->be_Memory) return false;
    const int64_t n = std::min<int64_t>(bytes, b->be_PhysEnd - at);
    if (n <= 0) return false;
    std::memcpy(b->be_Memory + (at - b->be_PhysStart), in, static_cast<size_t>(n));
    in += n;
    at += n;
    bytes -= n;
  }
  return true;
}

// The peak magnitude of n values (-32768 counts as 32767).
int32_t GroupPeak16(const int16_t* v, int32_t n) {
  int16_t hi = 0, lo = 0;
  MinMax16(v, n, &lo, &hi);
  return Magnitude16(lo, hi);
}
int32_t GroupPeakF(const float* v, int32_t n) {
  float hi = 0, lo = 0;
  MinMaxF(v, n, &lo, &hi);
  return static_cast<int32_t>(std::max(hi, -lo));
}

// Level 1 of the overview behind a track, continued by count values: one
// value per 128 values of the track, the last group written as far as it
// goes and rewritten by the next buffer.
bool WriteOverview(RecordUnit* u, int side, SampleInfo* track, const void* data, int32_t count, int64_t peakAt) {
  SampleInfo* level = track->si_Overview;
  if (!level) return true;
  const int lbps = level->si_BytesPerSample;
  int16_t* out16 = side ? u->ru_PeakBufferRight : u->ru_PeakBuffer;
  auto* outF = reinterpret_cast<float*>(out16);
  int32_t peak = u->ru_PendingPeak[side];
  int32_t inGroup = u->ru_PendingValues;
  int32_t values = 0;
  auto emit = [&](int32_t value) {
    if (lbps == 4) outF[values++] = static_cast<float>(value);
    else out16[values++] = static_cast<int16_t>(value);
  };
  int32_t i = 0;
  if (!u->ru_FloatTrack) {
    // The group left open by the last buffer first, then whole groups at a
    // time through the group kernel.
    const auto* v = static_cast<const int16_t*>(data);
    if (inGroup > 0 && count > 0) {
      const int32_t take = std::min(count, OVERVIEW_FACTOR - inGroup);
      peak = std::max(peak, GroupPeak16(v, take));
      inGroup += take;
      i = take;
      if (inGroup == OVERVIEW_FACTOR) {
        emit(peak);
        peak = 0;
        inGroup = 0;
      }
    }
    constexpr int32_t kRun = 64;
    int32_t peaks[kRun];
    while (inGroup == 0 && count - i >= OVERVIEW_FACTOR) {
      const int32_t groups = std::min(kRun, (count - i) / OVERVIEW_FACTOR);
      GroupPeaks16(v + i, int64_t{groups} * OVERVIEW_FACTOR, peaks);
      for (int32_t g = 0; g < groups; ++g) emit(peaks[g]);
      i += groups * OVERVIEW_FACTOR;
    }
  }
  for (; i < count;) {
    const int32_t take = std::min(count - i, OVERVIEW_FACTOR - inGroup);
    const int32_t a = u->ru_FloatTrack ? GroupPeakF(static_cast<const float*>(data) + i, take)
                                       : GroupPeak16(static_cast<const int16_t*>(data) + i, take);
    peak = std::max(peak, a);
    inGroup += take;
    i += take;
    if (inGroup == OVERVIEW_FACTOR) {
      emit(peak);
      peak = 0;
      inGroup = 0;
    }
  }
  if (inGroup > 0) emit(peak);
  u->ru_PendingPeak[side] = peak;
  return WriteTrack(level, out16, static_cast<int64_t>(values) * lbps, peakAt);
}

bool TooLong(RecordUnit* u, SampleInfo* track, int64_t values, int64_t bytes) {
  if (u->ru_Length + values > kMaxRecordValues) return true;
  if ((track->si_Flags & MEM_HD) && track->si_Extension &&
      track->si_Extension->se_DataOffset + u->ru_WriteBytes + bytes > kMaxWaveFileBytes)
    return true;
  return false;
}

void ReportFull(SampleInfo* track, int64_t bytes) {
  const std::string name = track->si_Extension ? track->si_Extension->se_Path : std::string();
  MessageBoxTextHelp(FillResText(61224, {name, bytes, 0}), 61224);
}

}  // namespace

bool PunchMarkerWindow(ProjektInfo* vip, int32_t* in, int32_t* out) {
  PlayListEntry* pi = FindCursorWithFlag(vip, CURSOR_PUNCHIN);
  if (!pi || !in || !out) return false;
  const int32_t x = AutoCrossfade(vip);
  const int32_t left = vip->pi_RangeInfo.ri_Left;
  int32_t right = vip->pi_RangeInfo.ri_Right;
  if (left == right) right = vip->pi_Size;
  *in = pi->ple_StartSample - x / 2;
  PlayListEntry* po = FindCursorWithFlag(vip, CURSOR_PUNCHOUT);
  *out = po ? po->ple_StartSample + x / 2 : right;
  if (*in < left && left <= *out) *in = left;
  return true;
}

int StoreRecordBuffer(RecordUnit* u, RecordInstance* wi) {
  // The real-time input has no record project: its buffers only go round the ring.
  if (!u || !wi || !wi->ri_Header || (!u->ru_Track && !(u->ru_Vip && (TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME))))
    return 0;
  WAVEHDR* h = wi->ri_Header;
  const int ch = u->ru_DeviceChannels;
  const auto* data = reinterpret_cast<const int16_t*>(h->lpData);
  const auto inFrames = static_cast<int32_t>(h->dwBytesRecorded / (2u * static_cast<uint32_t>(ch)));
  u->ru_PeakLeft = u->ru_PeakRight = 0;
  const double f = RecordSpeedFactor > 0 ? 1.0 / RecordSpeedFactor : 1.0;
  const bool convert = f > 1.00001 || f < 0.99999;
  int32_t n = convert ? static_cast<int32_t>(inFrames / f) : inFrames;

  ProjektInfo* vip = u->ru_Vip;
  if (vip && (TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME)) {
    if (char* slot = u->ru_InputRing[u->ru_RingWrite])
      std::memcpy(slot, h->lpData, std::min<size_t>(h->dwBytesRecorded, static_cast<size_t>(u->ru_BufferBytes)));
    if (++u->ru_RingWrite >= std::max(1, std::min(TheSettings.BufferNumber, kMaxRecordBuffers))) u->ru_RingWrite = 0;
    return 1;
  }
  if (vip && (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH) && !PunchWindow(u, n)) return 1;
  if (inFrames <= 0) return 1;

  const int16_t* frames = data;
  if (convert) n = Convert(u, data, inFrames, f, &frames);
  if (n <= 0) return 1;

  // The peaks of the meters, from what is stored.
  if (ch == 2) {
    int16_t maxL, minL, maxR, minR;
    GetMinMaxStereo16(frames, n * 2, &maxL, &minL, &maxR, &minR);
    u->ru_PeakLeft = PeakMagnitude(maxL, minL);
    u->ru_PeakRight = PeakMagnitude(maxR, minR);
  } else {
    u->ru_PeakLeft = u->ru_PeakRight = GetPeak16(frames, n);
  }

  const bool hd = (u->ru_Flags & MEM_HD) != 0;
  const int tbps = u->ru_Track->si_BytesPerSample;
  if (u->ru_Channels == 2) {
    DeinterleaveStereo(frames, u->ru_SplitLeft, u->ru_SplitRight, n * 2);
    const int64_t bytes = static_cast<int64_t>(n) * tbps;
    if (TooLong(u, u->ru_Track, n, bytes)) {
      ReportFull(u->ru_Track, bytes);
      return 0;
    }
    const void* left = TrackForm(u, u->ru_SplitLeft, n, u->ru_FloatBuffer);
    if (!WriteTrack(u->ru_Track, left, bytes, u->ru_WriteBytes)) return 0;
    if (hd && !WriteOverview(u, 0, u->ru_Track, left, n, u->ru_PeakWriteBytes)) return 0;
    const void* right = TrackForm(u, u->ru_SplitRight, n, u->ru_FloatBuffer + n);
    if (!WriteTrack(u->ru_TrackRight, right, bytes, u->ru_WriteBytes)) return 0;
    if (hd && !WriteOverview(u, 1, u->ru_TrackRight, right, n, u->ru_PeakWriteBytes)) return 0;
    u->ru_WriteBytes += bytes;
    u->ru_Length += n;
  } else {
    const int32_t values = n * ch;
    const int64_t bytes = static_cast<int64_t>(values) * tbps;
    if (TooLong(u, u->ru_Track, values, bytes)) {
      ReportFull(u->ru_Track, bytes);
      return 0;
    }
    const void* track = TrackForm(u, frames, values, u->ru_FloatBuffer);
    if (!WriteTrack(u->ru_Track, track, bytes, u->ru_WriteBytes)) return 0;
    if (hd && !WriteOverview(u, 0, u->ru_Track, track, values, u->ru_PeakWriteBytes)) return 0;
    u->ru_WriteBytes += bytes;
    u->ru_Length += values;
  }
  if (hd) {
    // The level-1 values completed by this buffer; the group still open is
    // rewritten by the next one.
    const int32_t perTrack = u->ru_Channels == 2 ? n : n * ch;
    const int32_t total = u->ru_PendingValues + perTrack;
    const int lbps = u->ru_Track->si_Overview ? u->ru_Track->si_Overview->si_BytesPerSample : 2;
    u->ru_PeakWriteBytes += static_cast<int64_t>(total / OVERVIEW_FACTOR) * lbps;
    u->ru_PendingValues = total % OVERVIEW_FACTOR;
    u->ru_PeakRemainder = u->ru_PendingValues;
  }
  u->ru_Size += n;
  u->ru_PunchPosition += n;
  if (vip) Service<RecordFrontEnd>::Get().ShowTrackInputPeaks(u, u->ru_PeakLeft, u->ru_PeakRight);
  return 1;
}
