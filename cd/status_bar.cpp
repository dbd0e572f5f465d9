/*
 * Works out what a job's message bar shows, from position to painted strip width and from message
 * ids to line texts; the window then asks for the results.
 */
#include "cd/status_bar.h"

#include <algorithm>

namespace {
std::string Into64(int id, std::initializer_list<MsgArg> args) {
  return MsgFormat(MsgBarRules::kLineSize, id, 1, MsgArgs(args.begin(), args.size()));
}
}  // namespace

void MsgBarRules::SetStripWidth(int width) {
  stripWidth_ = std::max(0, width);
  SetPosition(position_);
}

void MsgBarRules::SetRange(int64_t total) {
  if (total <= 0) return;
  total_ = total;
  SetPosition(0);
}

void MsgBarRules::SetPosition(int64_t position) {
  position_ = std::clamp<int64_t>(position, 0, total_);
  // The total stays at least 1, since SetRange ignores anything lower, so the division is defined.
  // A strip of 170 at 500 of 1000 paints 85.
  const int width = static_cast<int>(stripWidth_ * position_ / total_);
  if (width == painted_) return;
  repaintFrom_ = width < painted_ ? 0 : painted_;
  painted_ = width;
}

void MsgBarRules::SetLineText(const std::string& text) {
  line_ = Into64(3010, {text});
  // A new text starts its blink period at the next ShownLine call, and starts visible.
  lastBlink_ = -1;
  blinkOn_ = true;
}

void MsgBarRules::SetLineMessage(int id, std::initializer_list<MsgArg> args) { SetLineText(Into64(id, args)); }

void MsgBarRules::SetSecondLineMessage(int id, std::initializer_list<MsgArg> args) { second_ = Into64(id, args); }

std::string MsgBarRules::ShownLine(int64_t nowMs) {
  if (withProgress_ || line_.empty()) return line_;
  if (lastBlink_ < 0) lastBlink_ = nowMs;
  // Moves on by whole periods, so a late call keeps the rhythm: started at 0 and asked at 1500, it
  // flips twice and continues from 1400.
  while (nowMs - lastBlink_ >= kBlinkMs) {
    lastBlink_ += kBlinkMs;
    blinkOn_ = !blinkOn_;
  }
  return blinkOn_ ? line_ : std::string();
}
