#pragma once
// The message layer of the CD work. Its texts (string-table entries 3000-3034
// and 8000-8999) begin with a declaration of their arguments, one specifier
// each ("%u", "%ld", "%.32p", "%N"...) ended by "%z"; the text after it
// places argument n with "%n". A text is never handed to printf: numbers and
// texts are formatted here. ui thread.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// One argument: a number (the specifier decides how it is written) or a text.
class MsgArg {
 public:
  MsgArg(std::string_view text) : text_(text), isText_(true) {}
  MsgArg(const std::string& text) : text_(text), isText_(true) {}
  MsgArg(const char* text) : text_(text ? text : ""), isText_(true) {}
  template <class N>
    requires(std::is_integral_v<N> && !std::is_same_v<N, bool>)
  MsgArg(N number) : number_(static_cast<int64_t>(number)) {}
  bool IsText() const { return isText_; }
  const std::string& Text() const { return text_; }
  int64_t Number() const { return number_; }

 private:
  std::string text_;
  int64_t number_ = 0;
  bool isText_ = false;
};
using MsgArgs = std::span<const MsgArg>;

// Message types of MsgPrint and the callbacks.
constexpr int kMsgNotice = 0;
constexpr int kMsgWarning = 1;
constexpr int kMsgError = 2;
constexpr int kMsgFatal = 3;

// The longest formatted text (a longer one is cut).
constexpr size_t kMsgMaxText = 1023;

// The text of `count` consecutive ids from `id`, joined, formatted with the
// arguments, cut to size - 1 bytes (never inside a UTF-8 character; size 0 or
// above 1024 counts as 1024). An id without a text gives nothing; a text whose
// declaration is not valid is used as it stands.
std::string MsgFormat(size_t size, int id, int count, MsgArgs args);
inline std::string MsgFormat(int id, int count, std::initializer_list<MsgArg> args) {
  return MsgFormat(kMsgMaxText + 1, id, count, MsgArgs(args.begin(), args.size()));
}
// The same over a text given directly (the joined texts of the ids).
std::string MsgFormatText(std::string_view text, MsgArgs args);

// A path cut to `width` bytes: "/", "...", and the longest tail that starts
// at a "/" and fits; nothing for a width of 6 or less.
std::string MsgShortenPath(std::string_view path, size_t width);

// Box type and caption of a message type (0-3); other types give the error's.
unsigned MsgBoxTypeOf(int type);
int MsgCaptionOf(int type);
// The caption text of a caption id as a box shows it (3000: the program's name).
std::string MsgCaptionText(int captionId);

// A box with the caption's text as title and the formatted message; gives the
// button pressed (IDOK...).
int MsgBoxById(unsigned boxType, int captionId, int textId, int count, MsgArgs args);
inline int MsgBoxById(unsigned boxType, int captionId, int textId, int count,
                      std::initializer_list<MsgArg> args) {
  return MsgBoxById(boxType, captionId, textId, count, MsgArgs(args.begin(), args.size()));
}
// The text library's own box: the same box.
int MsgBox(unsigned boxType, int captionId, int textId, int count, MsgArgs args);

// A receiver of MsgPrint's messages: message type and formatted text.
using MsgCallback = void (*)(int type, const std::string& text);
constexpr int kMsgCallbackSlots = 10;

// Formats the message and hands it to every registered callback, in slot order.
void MsgPrint(int type, int textId, int count, MsgArgs args);
inline void MsgPrint(int type, int textId, int count, std::initializer_list<MsgArg> args) {
  MsgPrint(type, textId, count, MsgArgs(args.begin(), args.size()));
}

// Registers the callback under a name (cut to 63 bytes) in the first free of
// the 10 slots: 1, or 0 when none is free. A null callback unregisters this
// process's first slot: 1, or 0 when it had none.
int RegisterMsgCallback(MsgCallback callback, std::string_view name);
// Registered callbacks (the slots in use).
int MsgCallbackCount();
// Forgets every registration (tests).
void ResetMsgCallbacks();
