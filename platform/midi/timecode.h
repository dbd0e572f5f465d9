#pragma once
// MIDI time code without devices: the four frame rates, time-code labels
// (with the drop-frame count of 29.97 fps), the quarter-frame pieces and the
// full-frame message a sender emits, and a receiver that turns quarter
// frames back into one label per frame. Pure arithmetic, any thread.
#include <cstdint>
#include <optional>
#include <vector>

// The rate index carried in the top piece: 0 = 24, 1 = 25, 2 = 30 drop
// frame (29.97 frames a second), 3 = 30.
enum class MtcRate : int { k24 = 0, k25 = 1, k30Drop = 2, k30 = 3 };

// Labelled frames a second (24, 25, 30, 30) and real frames a second
// (29.97... for drop frame).
int MtcNominalFps(MtcRate rate);
double MtcRealFps(MtcRate rate);
// Nanoseconds of a frame and of a quarter frame at the real rate.
double MtcFrameNs(MtcRate rate);

struct TimeCode {
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
  bool operator==(const TimeCode&) const = default;
};

// hours << 24 | minutes << 16 | seconds << 8 | frames.
int32_t PackTimeCode(const TimeCode& tc);
TimeCode UnpackTimeCode(int32_t packed);
// The label of a wall-clock time in ms: whole hours, minutes and seconds,
// the frame the rest of the second falls in. Hours wrap at 24.
TimeCode TimeCodeFromMs(int64_t ms, MtcRate rate);
// The label `n` frames later (n may be negative); drop frame skips the
// labels 0 and 1 of every minute that is not a tenth, and hours wrap at 24.
TimeCode AdvanceTimeCode(const TimeCode& tc, MtcRate rate, int64_t n);

// The quarter-frame data byte (piece << 4 | nibble) of piece 0..7 of the
// cycle that starts at `tc`; piece 7 carries the rate.
uint8_t QuarterFramePiece(const TimeCode& tc, MtcRate rate, int piece);
// F0 7F 7F 01 01 hh mm ss ff F7.
std::vector<uint8_t> FullFrameMessage(const TimeCode& tc, MtcRate rate);
// A full-frame message's label and rate, or nothing for other bytes.
std::optional<std::pair<TimeCode, MtcRate>> ParseFullFrame(const std::vector<uint8_t>& message);

// The receiving side. Feed every quarter-frame data byte and full frame;
// each returns the frame that begins with it when one does: a full frame
// at once, then, once a whole cycle of eight pieces in order has been seen,
// its label plus two at the next piece 0 and plus three at piece 4 (the
// frames the sender is in when those pieces leave).
class MtcDecoder {
 public:
  struct Frame {
    TimeCode code;
    MtcRate rate;
  };
  std::optional<Frame> QuarterFrame(uint8_t data);
  Frame FullFrame(const TimeCode& tc, MtcRate rate);
  void Reset() { *this = MtcDecoder{}; }

 private:
  int nextPiece_ = 0;
  bool inOrder_ = false;
  uint8_t nibbles_[8] = {};
  bool haveCycle_ = false;
  TimeCode cycle_;
  MtcRate rate_ = MtcRate::k25;
};
