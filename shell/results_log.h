#pragma once
// The results window without its window: the joining of a CD message's text
// pieces that the message library hands the program's callback, and the log
// of lines the window shows with its scroll arithmetic. ui thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One text piece of a message: a word the callback does not use and the text.
struct MsgPiece {
  int32_t unused = 0;
  const char* text = nullptr;
};

// The pieces joined into at most 1023 characters: carriage returns dropped,
// each line feed written as CR LF (only when both fit); the first character
// that does not fit ends the text and the later pieces are dropped.
std::string JoinMessagePieces(std::span<const MsgPiece> pieces);
// The callback: with at least one piece, the joined text and the severity
// (0 notice .. 3 fatal) go to the CD area's message handling. Always 0.
int MessageCallback(int32_t type, std::span<const MsgPiece> pieces);

// The log: lines of text, each line height pixels high, and the offsets
// (0 or negative) the window scrolls it by.
class ResultLog {
 public:
  struct Line {
    std::string text;
    int top = 0;
    int width = 0;
    int height = 0;
  };
  void AddLine(const std::string& text, int width, int height);
  void Clear();
  bool Empty() const { return lines_.empty(); }
  const std::vector<Line>& Lines() const { return lines_; }
  int ContentWidth() const { return contentWidth_; }
  int ContentHeight() const { return contentHeight_; }
  int OffsetX() const { return offsetX_; }
  int OffsetY() const { return offsetY_; }

  // The client area changed: offsets pulled back so no space shows beyond
  // the content. Gives the scroll ranges' maxima (0: the bar is disabled).
  void Resize(int clientWidth, int clientHeight, int* maxX, int* maxY);
  // A scroll code of the vertical (0 line up .. 7 bottom, 4/5 the thumb at
  // position) or horizontal bar; true when the offset moved.
  bool ScrollVertical(int code, int position);
  bool ScrollHorizontal(int code, int position);

 private:
  int FirstVisibleLineHeight() const;
  static int Clamp(int offset, int content, int client);
  std::vector<Line> lines_;
  int contentWidth_ = 0;
  int contentHeight_ = 0;
  int offsetX_ = 0;
  int offsetY_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
};
