#pragma once
// The rules of the status window (message bar) a CD job shows, without a
// window: its line texts (formatted into 64 characters), the Cancel flag, the
// progress range and position with the strip's painted width, and the 700 ms
// blink of a bar without progress. The window draws what these say. ui thread.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/textkit/textkit.h"

class MsgBarRules {
 public:
  static constexpr int64_t kBlinkMs = 700;
  static constexpr size_t kLineSize = 64;

  explicit MsgBarRules(bool withProgress) : withProgress_(withProgress) {}

  bool WithProgress() const { return withProgress_; }
  // The strip's client width; its height follows as width * 10 / 170.
  void SetStripWidth(int width);
  int StripWidth() const { return stripWidth_; }
  int StripHeight() const { return stripWidth_ * 10 / 170; }

  // Cancel pressed: the flag is set and the button greyed. A greyed button
  // cannot be pressed, so a press then changes nothing.
  void Cancel() {
    if (!cancelEnabled_) return;
    cancelled_ = true;
    cancelEnabled_ = false;
  }
  // Greys Cancel (false), or offers it again (true), forgetting an earlier
  // press.
  void EnableCancel(bool enable) {
    cancelEnabled_ = enable;
    if (enable) cancelled_ = false;
  }
  bool CancelEnabled() const { return cancelEnabled_; }
  bool Cancelled() const { return cancelled_; }

  // A total of 0 is ignored; the position goes back to 0.
  void SetRange(int64_t total);
  // Clamped to 0..total.
  void SetPosition(int64_t position);
  void Advance(int64_t delta) { SetPosition(position_ + delta); }
  int64_t Total() const { return total_; }
  int64_t Position() const { return position_; }
  // strip width * position / total.
  int PaintedWidth() const { return painted_; }
  // The span the last change asks to fill: from (0 when the bar shrank) to
  // the painted width.
  int RepaintFrom() const { return repaintFrom_; }

  // The lines' texts: a message of the table formatted into 64 characters.
  void SetLineText(const std::string& text);
  void SetLineMessage(int id, std::initializer_list<MsgArg> args);
  void SetSecondLine(const std::string& text) { second_ = text; }
  void SetSecondLineMessage(int id, std::initializer_list<MsgArg> args);
  const std::string& LineText() const { return line_; }
  const std::string& SecondLine() const { return second_; }

  // The first line as shown at this time: a bar without progress blinks its
  // text, empty and back every 700 ms.
  std::string ShownLine(int64_t nowMs);

 private:
  bool withProgress_;
  bool cancelled_ = false;
  bool cancelEnabled_ = true;
  int stripWidth_ = 0;
  int64_t total_ = 1, position_ = 0;
  int painted_ = 0, repaintFrom_ = 0;
  std::string line_, second_;
  int64_t lastBlink_ = -1;
  bool blinkOn_ = true;
};
