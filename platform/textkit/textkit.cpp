/*
 * Turns numbered texts with declared arguments into finished messages and shows them in a box or
 * hands them to registered callbacks. A text may open with a declaration that "%z" ends; behind
 * it, "%0" to "%9" pick the declared places in whatever order the sentence needs. With 7 and
 * "Bass", "%04d%s%zTrack %0: %1" becomes "Track 0007: Bass". MsgFormat joins the resource strings
 * and MsgFormatText parses and fills them, with FormatOne writing one place. MsgBoxById and
 * MsgPrint both build on MsgFormat; the callback slots are shared by the whole process.
 */
#include "platform/textkit/textkit.h"

#include <unistd.h>

#include <array>
#include <cstdio>

#include "platform/ui/messages.h"
#include "res/strings.h"

namespace {

struct Spec {
  bool left = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  char conv = 0;
};

// The declaration before "%z": false when the text has none (or a broken one).
bool ParseDeclaration(std::string_view text, std::vector<Spec>& specs, size_t& bodyStart) {
  size_t i = 0;
  while (i + 1 < text.size() && text[i] == '%') {
    if (text[i + 1] == 'z') {
      bodyStart = i + 2;
      return true;
    }
    const size_t begin = i++;
    Spec s;
    while (i < text.size() && (text[i] == '-' || text[i] == '#')) {
      (text[i] == '-' ? s.left : s.alt) = true;
      ++i;
    }
    // The zero is not skipped here: the width loop reads it as a leading digit, so "04" still
    // gives width 4.
    if (i < text.size() && text[i] == '0') s.zero = true;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') s.width = s.width * 10 + (text[i++] - '0');
    if (i < text.size() && text[i] == '.') {
      s.precision = 0;
      ++i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        s.precision = s.precision * 10 + (text[i++] - '0');
    }
    if (i < text.size() && text[i] == 'l') ++i;
    if (i >= text.size()) return false;
    s.conv = text[i++];
    if (std::string_view("udixXcspN").find(s.conv) == std::string_view::npos) return false;
    // Ten places are the limit because the body names a place with a single digit.
    if (i - begin > 13 || s.width > 1023 || s.precision > 1023 || specs.size() == 10) return false;
    specs.push_back(s);
  }
  return false;
}

// Back to the start of a UTF-8 character at or before n.
size_t CharBoundary(std::string_view text, size_t n) {
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

std::string Digits(uint64_t v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // The loop runs at least once, so that 0 gives "0" and not an empty text.
  do {
    out.insert(out.begin(), set[v % base]);
    v /= base;
  } while (v);
  return out;
}

std::string FormatOne(const Spec& s, const MsgArg* arg) {
  std::string body, sign;
  bool number = true;
  const int64_t n = arg ? arg->Number() : 0;
  switch (s.conv) {
    case 'N':
      return {};
    case 'u':
      // Only the low 32 bits count: -1 is written as 4294967295.
      body = Digits(static_cast<uint32_t>(n), 10, false);
      break;
    case 'd':
    case 'i': {
      const int32_t v = static_cast<int32_t>(n);
      if (v < 0) sign = "-";
      // Widened before the sign is turned, because -2147483648 has no positive 32-bit counterpart.
      body = Digits(v < 0 ? -static_cast<int64_t>(v) : v, 10, false);
      break;
    }
    case 'x':
    case 'X':
      body = Digits(static_cast<uint32_t>(n), 16, s.conv == 'X');
      // The prefix is kept in sign so that padding zeros fall behind it: "%#06x" with 255 gives
      // "0x00ff".
      if (s.alt && n != 0) sign = s.conv == 'X' ? "0X" : "0x";
      break;
    case 'c':
      number = false;
      body = std::string(1, static_cast<char>(n));
      break;
    default: {  // 's', 'p'
      number = false;
      body = !arg ? std::string() : arg->IsText() ? arg->Text() : std::to_string(arg->Number());
      if (s.conv == 'p' && s.precision >= 0) {
        body = MsgShortenPath(body, static_cast<size_t>(s.precision));
      } else if (s.precision >= 0 && body.size() > static_cast<size_t>(s.precision)) {
        // The precision counts bytes; the cut moves back so that no UTF-8 character is split.
        body.resize(CharBoundary(body, static_cast<size_t>(s.precision)));
      }
    }
  }
  // For numbers the precision is the least count of digits: "%.3d" with 7 gives "007". Zero
  // padding to the width is then off, and blanks fill the rest.
  if (number && s.precision >= 0 && body.size() < static_cast<size_t>(s.precision))
    body.insert(0, s.precision - body.size(), '0');
  const size_t have = sign.size() + body.size();
  if (static_cast<size_t>(s.width) <= have) return sign + body;
  const size_t pad = s.width - have;
  if (s.left) return sign + body + std::string(pad, ' ');
  if (s.zero && number && s.precision < 0) return sign + std::string(pad, '0') + body;
  return std::string(pad, ' ') + sign + body;
}

struct Slot {
  pid_t process = 0;
  MsgCallback callback = nullptr;
  std::string name;
};
std::array<Slot, kMsgCallbackSlots> gSlots;
// Count of the occupied entries in gSlots; whatever fills or frees a slot must change it too.
int gSlotCount = 0;

}  // namespace

std::string MsgShortenPath(std::string_view path, size_t width) {
  // So small a width gives an empty text, even for a path that would fit.
  if (width <= 6) return {};
  if (path.size() <= width) return std::string(path);
  const std::string head = path.starts_with('/') ? "/..." : "...";
  // For "/music/songs/a.wav" and width 16, the head "/..." leaves 12 bytes, which "/songs/a.wav"
  // just fills. When not even the last part fits, the head stands alone.
  const size_t room = width - head.size();
  // The leftmost "/" whose tail fits gives the longest tail.
  for (size_t at = path.find('/', 1); at != std::string_view::npos; at = path.find('/', at + 1))
    if (path.size() - at <= room) return head + std::string(path.substr(at));
  return head;
}

std::string MsgFormatText(std::string_view text, MsgArgs args) {
  std::vector<Spec> specs;
  size_t body = 0;
  // Without a valid declaration the text comes back untouched, percent signs included.
  if (!ParseDeclaration(text, specs, body)) return std::string(text);
  // "%N" declares a place but takes no argument.
  std::vector<const MsgArg*> bound;
  size_t next = 0;
  // A place left without an argument gets a null pointer, which FormatOne writes as 0 for a number
  // and as nothing for a text.
  for (const Spec& s : specs)
    bound.push_back(s.conv == 'N' || next >= args.size() ? nullptr : &args[next++]);
  std::string out;
  for (size_t i = body; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) break;  // a "%" at the end is dropped
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      const size_t n = static_cast<size_t>(c - '0');
      // A digit beyond the declared places adds nothing to the output.
      if (n < specs.size()) out += FormatOne(specs[n], bound[n]);
    } else {
      // Another character after "%" stands for itself, so "%%" gives one percent sign.
      out += c;
    }
  }
  return out;
}

std::string MsgFormat(size_t size, int id, int count, MsgArgs args) {
  // The size is counted like a C buffer's, with one place for the terminator, so the result has at
  // most size - 1 bytes; 0 means the full limit.
  if (size == 0 || size > kMsgMaxText + 1) size = kMsgMaxText + 1;
  std::string joined;
  // A long message may be spread over consecutive ids. The parts are joined before parsing, so the
  // declaration in the first covers them all.
  for (int k = 0; k < std::max(count, 1); ++k) joined += ResText(id + k);
  std::string out = MsgFormatText(joined, args);
  if (out.size() > size - 1) out.resize(CharBoundary(out, size - 1));
  return out;
}

unsigned MsgBoxTypeOf(int type) {
  switch (type) {
    case kMsgNotice: return 0x2040;
    case kMsgWarning: return 0x2030;
    default: return 0x2010;
  }
}

int MsgCaptionOf(int type) {
  // Types outside the range from kMsgNotice to kMsgFatal share caption 3006.
  return type >= kMsgNotice && type <= kMsgFatal ? 3004 + type : 3006;
}

std::string MsgCaptionText(int captionId) {
  // 3000 holds the format of the program's name line, not a caption.
  if (captionId == 3000) return "Tessaroven";
  return std::string(ResText(captionId));
}

int MsgBoxById(unsigned boxType, int captionId, int textId, int count, MsgArgs args) {
  MessageBoxRequest r;
  r.textId = textId;
  r.text = MsgFormat(kMsgMaxText + 1, textId, count, args);
  r.style = boxType;
  r.helpContext = textId;
  r.caption = MsgCaptionText(captionId);
  return ShowMessageBoxRequest(std::move(r));
}

int MsgBox(unsigned boxType, int captionId, int textId, int count, MsgArgs args) {
  return MsgBoxById(boxType, captionId, textId, count, args);
}

void MsgPrint(int type, int textId, int count, MsgArgs args) {
  const std::string text = MsgFormat(kMsgMaxText + 1, textId, count, args);
  // A callback may unregister itself: walk a copy.
  const auto slots = gSlots;
  for (const Slot& s : slots)
    if (s.callback) s.callback(type, text);
}

int RegisterMsgCallback(MsgCallback callback, std::string_view name) {
  const pid_t self = getpid();
  if (callback) {
    for (Slot& s : gSlots) {
      // The first free slot is taken without a search for duplicates, so a callback registered
      // twice is called twice.
      if (s.callback) continue;
      s.process = self;
      s.callback = callback;
      s.name = std::string(name.substr(0, CharBoundary(name, std::min<size_t>(name.size(), 63))));
      ++gSlotCount;
      return 1;
    }
    return 0;
  }
  for (Slot& s : gSlots) {
    // A null callback frees the first slot this process filled, one per call. Slots a forked child
    // inherits carry the parent's id, so the child cannot free them this way.
    if (!s.callback || s.process != self) continue;
    s = Slot{};
    --gSlotCount;
    return 1;
  }
  return 0;
}

int MsgCallbackCount() { return gSlotCount; }

void ResetMsgCallbacks() {
  // Empties the slots whichever process filled them, unlike unregistering.
  gSlots = {};
  gSlotCount = 0;
}
