/*
 * Converts between time code labels, frame counts and milliseconds, and between labels and MIDI
 * messages. Label arithmetic goes through a frame count, because drop frame skips some labels and
 * adding to the frame field could land on one of them. Incoming pieces are gathered by MtcDecoder,
 * which needs eight for a label and then reports a frame at every fourth piece. The rate's number
 * itself goes into the messages, so the values of MtcRate must not change.
 */
#include "platform/midi/timecode.h"

namespace {

int64_t FramesPerDay(MtcRate rate) {
  // Drop frame labels 108 fewer frames an hour.
  const int64_t fps = MtcNominalFps(rate);
  return rate == MtcRate::k30Drop ? 24 * (fps * 3600 - 108) : 24 * fps * 3600;
}

// Frame count since 00:00:00:00 of a label, and back.
int64_t LabelToCount(const TimeCode& tc, MtcRate rate) {
  const int64_t fps = MtcNominalFps(rate);
  const int64_t totalMinutes = tc.hours * 60 + tc.minutes;
  int64_t count = (totalMinutes * 60 + tc.seconds) * fps + tc.frames;
  // Two labels are skipped in every minute not divisible by ten: 00:01:00:02 is 1802 - 2 = 1800,
  // right after 00:00:59:29 at 1799.
  if (rate == MtcRate::k30Drop) count -= 2 * (totalMinutes - totalMinutes / 10);
  return count;
}

TimeCode CountToLabel(int64_t count, MtcRate rate) {
  const int64_t fps = MtcNominalFps(rate);
  const int64_t day = FramesPerDay(rate);
  count %= day;
  // The remainder of a negative count is negative, so this wraps back from midnight into the day
  // before.
  if (count < 0) count += day;
  if (rate == MtcRate::k30Drop) {
    // 17982 frames in ten minutes: the first minute keeps all 1800, the
    // nine others 1798 each.
    const int64_t tens = count / 17982;
    int64_t rest = count % 17982;
    int64_t extra = 18 * tens;
    // The first minute is two frames longer, hence rest - 2. Count 1799 adds nothing and gives
    // 00:00:59:29; count 1800 adds 2 and gives 00:01:00:02.
    if (rest >= 2) extra += 2 * ((rest - 2) / 1798);
    count += extra;
  }
  TimeCode tc;
  tc.frames = static_cast<int>(count % fps);
  const int64_t secs = count / fps;
  tc.seconds = static_cast<int>(secs % 60);
  tc.minutes = static_cast<int>(secs / 60 % 60);
  tc.hours = static_cast<int>(secs / 3600 % 24);
  return tc;
}

}  // namespace

int MtcNominalFps(MtcRate rate) {
  switch (rate) {
    case MtcRate::k24: return 24;
    case MtcRate::k25: return 25;
    default: return 30;
  }
}

// Drop frame labels count 30 to the second, but its frames last about 33.37 ms, so durations need
// this rate and labels the nominal one.
double MtcRealFps(MtcRate rate) { return rate == MtcRate::k30Drop ? 30000.0 / 1001.0 : MtcNominalFps(rate); }

double MtcFrameNs(MtcRate rate) { return 1e9 / MtcRealFps(rate); }

int32_t PackTimeCode(const TimeCode& tc) {
  return static_cast<int32_t>((static_cast<uint32_t>(tc.hours & 0xFF) << 24) |
                              (static_cast<uint32_t>(tc.minutes & 0xFF) << 16) |
                              (static_cast<uint32_t>(tc.seconds & 0xFF) << 8) | static_cast<uint32_t>(tc.frames & 0xFF));
}

TimeCode UnpackTimeCode(int32_t packed) {
  const auto u = static_cast<uint32_t>(packed);
  return TimeCode{static_cast<int>(u >> 24), static_cast<int>((u >> 16) & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                  static_cast<int>(u & 0xFF)};
}

TimeCode TimeCodeFromMs(int64_t ms, MtcRate rate) {
  if (ms < 0) ms = 0;
  TimeCode tc;
  const int64_t secs = ms / 1000;
  // Rounds down to the frame that has begun: 1500 ms at 25 fps is second 1, frame 12.
  tc.frames = static_cast<int>(ms % 1000 * MtcNominalFps(rate) / 1000);
  tc.seconds = static_cast<int>(secs % 60);
  tc.minutes = static_cast<int>(secs / 60 % 60);
  tc.hours = static_cast<int>(secs / 3600 % 24);
  // A drop-frame label that does not exist moves on to the first that does.
  if (rate == MtcRate::k30Drop && tc.seconds == 0 && tc.minutes % 10 != 0 && tc.frames < 2) tc.frames = 2;
  return tc;
}

TimeCode AdvanceTimeCode(const TimeCode& tc, MtcRate rate, int64_t n) {
  return CountToLabel(LabelToCount(tc, rate) + n, rate);
}

uint8_t QuarterFramePiece(const TimeCode& tc, MtcRate rate, int piece) {
  int nibble = 0;
  switch (piece) {
    case 0: nibble = tc.frames & 0xF; break;
    case 1: nibble = (tc.frames >> 4) & 0x1; break;
    case 2: nibble = tc.seconds & 0xF; break;
    case 3: nibble = (tc.seconds >> 4) & 0x3; break;
    case 4: nibble = tc.minutes & 0xF; break;
    case 5: nibble = (tc.minutes >> 4) & 0x3; break;
    case 6: nibble = tc.hours & 0xF; break;
    // The last piece holds the top hour bit and the rate. Hour 17 at 25 fps is sent as 0x61 and
    // then 0x73.
    default: nibble = ((tc.hours >> 4) & 0x1) | (static_cast<int>(rate) << 1); break;
  }
  return static_cast<uint8_t>((piece << 4) | nibble);
}

std::vector<uint8_t> FullFrameMessage(const TimeCode& tc, MtcRate rate) {
  // The rate shares the hour byte, above its five hour bits: 25 fps at hour 10 gives 0x2A. The
  // second 0x7F addresses all devices.
  return {0xF0,
          0x7F,
          0x7F,
          0x01,
          0x01,
          static_cast<uint8_t>((static_cast<int>(rate) << 5) | (tc.hours & 0x1F)),
          static_cast<uint8_t>(tc.minutes & 0x3F),
          static_cast<uint8_t>(tc.seconds & 0x3F),
          static_cast<uint8_t>(tc.frames & 0x1F),
          0xF7};
}

std::optional<std::pair<TimeCode, MtcRate>> ParseFullFrame(const std::vector<uint8_t>& m) {
  if (m.size() != 10 || m[0] != 0xF0 || m[1] != 0x7F || m[3] != 0x01 || m[4] != 0x01 || m[9] != 0xF7)
    return std::nullopt;
  const auto rate = static_cast<MtcRate>((m[5] >> 5) & 0x3);
  TimeCode tc{m[5] & 0x1F, m[6] & 0x3F, m[7] & 0x3F, m[8] & 0x1F};
  // The masks still let through values such as second 63 or frame 31, so the ranges are checked as
  // well.
  if (tc.hours > 23 || tc.minutes > 59 || tc.seconds > 59 || tc.frames >= MtcNominalFps(rate)) return std::nullopt;
  return std::make_pair(tc, rate);
}

std::optional<MtcDecoder::Frame> MtcDecoder::QuarterFrame(uint8_t data) {
  const int piece = (data >> 4) & 0x7;
  const uint8_t nibble = data & 0xF;
  // A piece out of order starts the cycle over; piece 0 always begins one.
  if (piece == 0) {
    inOrder_ = true;
  } else if (piece != nextPiece_) {
    inOrder_ = false;
  }
  nibbles_[piece] = nibble;
  nextPiece_ = (piece + 1) % 8;
  std::optional<Frame> out;
  // cycle_ is the label of the last complete cycle, which began two frames before this piece 0 and
  // three before this piece 4. After a cycle labelled 10:00:00:00 the next one reports frame 02
  // and then 03, so the first report comes with the ninth piece.
  if ((piece == 0 || piece == 4) && haveCycle_) out = Frame{AdvanceTimeCode(cycle_, rate_, piece == 0 ? 2 : 3), rate_};
  // Only piece 0 sets inOrder_, so if it still holds here all eight pieces came in sequence and
  // belong to one label.
  if (piece == 7 && inOrder_) {
    const auto rate = static_cast<MtcRate>((nibbles_[7] >> 1) & 0x3);
    TimeCode tc{nibbles_[6] | ((nibbles_[7] & 0x1) << 4), nibbles_[4] | ((nibbles_[5] & 0x3) << 4),
                nibbles_[2] | ((nibbles_[3] & 0x3) << 4), nibbles_[0] | ((nibbles_[1] & 0x1) << 4)};
    if (tc.hours < 24 && tc.minutes < 60 && tc.seconds < 60 && tc.frames < MtcNominalFps(rate)) {
      cycle_ = tc;
      rate_ = rate;
      haveCycle_ = true;
    } else {
      // An impossible label also ends the reports until a valid cycle is complete.
      haveCycle_ = false;
    }
  }
  return out;
}

// Drops the finished cycle too; otherwise the next piece 0 or 4 would report a frame carried on
// from before the jump.
MtcDecoder::Frame MtcDecoder::FullFrame(const TimeCode& tc, MtcRate rate) {
  // The next quarter frames start a new cycle at this label.
  haveCycle_ = false;
  inOrder_ = false;
  nextPiece_ = 0;
  rate_ = rate;
  return Frame{tc, rate};
}
