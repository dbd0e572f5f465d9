/*
 * Joins message pieces into one bounded string for HandleMsgCallback, and does the line stacking
 * and scroll arithmetic of a log. AddLine grows the content size, while Resize stores the client
 * size that paging and clamping work from, so it has to run before scrolling. Both scroll methods
 * propose a new offset, clamp it and report whether it moved.
 */
#include "shell/results_log.h"

#include <algorithm>

#include "shell/fader.h"
#include "shell/services/cd_messages.h"

namespace {

constexpr size_t kMaxChars = 1023;

}  // namespace

std::string JoinMessagePieces(std::span<const MsgPiece> pieces) {
  std::string out;
  for (const MsgPiece& piece : pieces) {
    if (!piece.text || !*piece.text) continue;
    for (const char* c = piece.text; *c; ++c) {
      if (*c == '\r') continue;
      if (*c == '\n') {
        // The pair is never split: at 1022 characters a line feed would need 1024, so the text
        // ends there.
        if (out.size() + 2 > kMaxChars) return out;
        out += "\r\n";
        continue;
      }
      if (out.size() + 1 > kMaxChars) return out;
      out += *c;
    }
  }
  return out;
}

int MessageCallback(int32_t type, std::span<const MsgPiece> pieces) {
  if (pieces.empty()) return 0;
  HandleMsgCallback(type, JoinMessagePieces(pieces));
  return 0;
}

void ResultLog::AddLine(const std::string& text, int width, int height) {
  // The height so far is the new line's top: heights 10 and 12 give tops 0 and 10, and a content
  // height of 22.
  lines_.push_back({text, contentHeight_, width, height});
  contentHeight_ += height;
  contentWidth_ = std::max(contentWidth_, width);
}

void ResultLog::Clear() {
  lines_.clear();
  // The client size stays, since clearing the log does not change the window.
  contentWidth_ = contentHeight_ = 0;
  offsetX_ = offsetY_ = 0;
}

// Content 300 in a client of 100 allows -200 to 0; content that fits allows only 0.
int ResultLog::Clamp(int offset, int content, int client) {
  // Offsets are 0 or negative: the content moved up or left.
  const int lowest = std::min(0, client - content);
  return std::clamp(offset, lowest, 0);
}

void ResultLog::Resize(int clientWidth, int clientHeight, int* maxX, int* maxY) {
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  if (lines_.empty()) {
    offsetY_ = 0;
    contentHeight_ = 0;
  }
  offsetX_ = Clamp(offsetX_, contentWidth_, clientWidth_);
  offsetY_ = Clamp(offsetY_, contentHeight_, clientHeight_);
  *maxX = std::max(0, contentWidth_ - clientWidth_);
  *maxY = std::max(0, contentHeight_ - clientHeight_);
}

int ResultLog::FirstVisibleLineHeight() const {
  // The first line whose bottom lies below the top edge counts, even if partly hidden: at offset
  // -15 with lines of 10, that is the second.
  for (const Line& l : lines_)
    if (l.top + l.height > -offsetY_) return std::max(1, l.height);
  return lines_.empty() ? 1 : std::max(1, lines_.back().height);
}

bool ResultLog::ScrollVertical(int code, int position) {
  if (lines_.empty()) return false;
  int y = offsetY_;
  switch (code) {
    case SB_LINEUP: y += FirstVisibleLineHeight(); break;
    case SB_LINEDOWN: y -= FirstVisibleLineHeight(); break;
    case SB_PAGEUP: y += clientHeight_; break;
    case SB_PAGEDOWN: y -= clientHeight_; break;
    case SB_TOP: y = 0; break;
    // Overshoots on purpose; the clamp below pulls it back to the last full view.
    case SB_BOTTOM: y = -contentHeight_; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: y = -position; break;
    default: return false;
  }
  y = Clamp(y, contentHeight_, clientHeight_);
  const bool moved = y != offsetY_;
  offsetY_ = y;
  return moved;
}

bool ResultLog::ScrollHorizontal(int code, int position) {
  if (lines_.empty()) return false;
  int x = offsetX_;
  switch (code) {
    case SB_LINEUP: x += 2; break;
    case SB_LINEDOWN: x -= 2; break;
    case SB_PAGEUP: x += clientWidth_; break;
    case SB_PAGEDOWN: x -= clientWidth_; break;
    case SB_TOP: x = 0; break;
    case SB_BOTTOM: x = -contentWidth_; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: x = -position; break;
    default: return false;
  }
  x = Clamp(x, contentWidth_, clientWidth_);
  const bool moved = x != offsetX_;
  offsetX_ = x;
  return moved;
}
