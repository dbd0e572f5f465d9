#include "platform/media/smf.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

struct Reader {
  const std::vector<uint8_t>& b;
  size_t at;
  size_t end;
  bool ok = true;
  uint32_t Byte() {
    if (at >= end) {
      ok = false;
      return 0;
    }
    return b[at++];
  }
  uint32_t Be(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | Byte();
    return v;
  }
  // A variable-length quantity of at most four bytes.
  uint32_t Vlq() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t c = Byte();
      v = v << 7 | (c & 0x7F);
      if (!(c & 0x80)) return v;
    }
    ok = false;
    return v;
  }
};

struct TickEvent {
  uint64_t tick;
  int track;
  size_t order;
  bool isTempo;    // FF 51
  uint32_t tempo;  // µs per quarter
  std::vector<uint8_t> bytes;
};

int DataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    default: return 2;
  }
}

// Where the standard MIDI file begins: at 0, or inside the "data" chunk of
// a RIFF MIDI file ("RMID", as some programs save .mid files); npos for
// neither.
size_t SmfStart(const std::vector<uint8_t>& b) {
  auto tag = [&](size_t at, const char* t) { return at + 4 <= b.size() && std::equal(t, t + 4, b.begin() + at); };
  auto le32 = [&](size_t at) {
    return static_cast<size_t>(b[at]) | static_cast<size_t>(b[at + 1]) << 8 | static_cast<size_t>(b[at + 2]) << 16 |
           static_cast<size_t>(b[at + 3]) << 24;
  };
  if (tag(0, "MThd")) return 0;
  if (!tag(0, "RIFF") || !tag(8, "RMID")) return std::string::npos;
  for (size_t at = 12; at + 8 <= b.size();) {
    const size_t size = le32(at + 4);
    if (tag(at, "data")) return tag(at + 8, "MThd") ? at + 8 : std::string::npos;
    if (size > b.size() - at - 8) break;
    at += 8 + size + (size & 1);
  }
  return std::string::npos;
}

std::vector<uint8_t> ReadWhole(const std::string& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b;
  if (!in) return b;
  if (limit == 0) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  b.resize(limit);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(limit));
  b.resize(static_cast<size_t>(in.gcount()));
  return b;
}

}  // namespace

bool IsStandardMidiFile(const std::string& path) {
  // The head of a RIFF MIDI file holds its "data" chunk within its first
  // few chunks; 64 KiB is ample.
  return SmfStart(ReadWhole(path, 65536)) != std::string::npos;
}

bool ReadStandardMidiFile(const std::string& path, std::vector<SmfEvent>* events, std::string* why) {
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (!std::ifstream(path, std::ios::binary)) return fail("The file cannot be opened.");
  const std::vector<uint8_t> b = ReadWhole(path, 0);
  const size_t start = SmfStart(b);
  if (start == std::string::npos) return fail("The file is no standard MIDI file.");
  Reader r{b, start, b.size()};
  r.Be(4);
  const uint32_t headerLength = r.Be(4);
  if (!r.ok || headerLength < 6 || headerLength > b.size() - r.at) return fail("The MIDI file's header is cut short.");
  const uint32_t format = r.Be(2), tracks = r.Be(2), division = r.Be(2);
  r.at += headerLength - 6;
  if (format > 1) return fail("Only MIDI files of format 0 and 1 are played.");
  if (division == 0) return fail("The MIDI file gives no time division.");
  std::vector<TickEvent> all;
  for (uint32_t t = 0; t < tracks; ++t) {
    // Chunks of other kinds are passed over, as other readers do.
    uint32_t kind = r.Be(4), length = r.Be(4);
    while (r.ok && kind != 0x4D54726B && length <= b.size() - r.at) {
      r.at += length;
      kind = r.Be(4);
      length = r.Be(4);
    }
    if (!r.ok || kind != 0x4D54726B) return fail("A track of the MIDI file is damaged.");
    if (length > b.size() - r.at) return fail("A track of the MIDI file is cut short.");
    Reader tr{b, r.at, r.at + length};
    r.at += length;
    uint64_t tick = 0;
    uint8_t running = 0;
    while (tr.ok && tr.at < tr.end) {
      tick += tr.Vlq();
      uint32_t status = tr.Byte();
      if (status == 0xFF) {
        const uint32_t type = tr.Byte(), n = tr.Vlq();
        if (!tr.ok || n > tr.end - tr.at) return fail("A meta event of the MIDI file is cut short.");
        // A tempo of 0 would stop the clock: it is passed over.
        if (type == 0x51 && n == 3) {
          const uint32_t tempo = (uint32_t(b[tr.at]) << 16) | (uint32_t(b[tr.at + 1]) << 8) | b[tr.at + 2];
          if (tempo) all.push_back({tick, static_cast<int>(t), all.size(), true, tempo, {}});
        }
        tr.at += n;
        if (type == 0x2F) break;
        continue;
      }
      if (status == 0xF0 || status == 0xF7) {
        const uint32_t n = tr.Vlq();
        if (!tr.ok || n > tr.end - tr.at) return fail("A system-exclusive event of the MIDI file is cut short.");
        if (status == 0xF0) {
          std::vector<uint8_t> bytes{0xF0};
          bytes.insert(bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(tr.at),
                       b.begin() + static_cast<std::ptrdiff_t>(tr.at + n));
          all.push_back({tick, static_cast<int>(t), all.size(), false, 0, std::move(bytes)});
        }
        tr.at += n;
        continue;
      }
      // Messages of the system (F1..FE) have no place in a file: their
      // length is unknown, so what follows cannot be read.
      if (status >= 0xF0) return fail("An event of the MIDI file is damaged.");
      std::vector<uint8_t> bytes;
      if (status & 0x80) {
        running = static_cast<uint8_t>(status);
        bytes.push_back(running);
      } else {
        if (!running) return fail("A MIDI file's event has no status.");
        bytes.push_back(running);
        bytes.push_back(static_cast<uint8_t>(status));
      }
      while (static_cast<int>(bytes.size()) < 1 + DataBytes(running)) bytes.push_back(static_cast<uint8_t>(tr.Byte()));
      if (!tr.ok) return fail("An event of the MIDI file is cut short.");
      // A status byte among the data bytes would reach the port as a
      // message of its own.
      for (size_t i = 1; i < bytes.size(); ++i)
        if (bytes[i] & 0x80) return fail("An event of the MIDI file is damaged.");
      all.push_back({tick, static_cast<int>(t), all.size(), false, 0, std::move(bytes)});
    }
    if (!tr.ok) return fail("A track of the MIDI file is cut short.");
  }
  // Tracks merged by time; within one time, a tempo first, then file order.
  std::stable_sort(all.begin(), all.end(), [](const TickEvent& a, const TickEvent& c) {
    if (a.tick != c.tick) return a.tick < c.tick;
    return a.isTempo > c.isTempo;
  });
  const bool smpte = division & 0x8000;
  // SMPTE division: frames per second (negated) × ticks per frame.
  const double smpteTicksPerSecond =
      smpte ? static_cast<double>(256 - (division >> 8)) * static_cast<double>(division & 0xFF) : 0;
  if (smpte && smpteTicksPerSecond <= 0) return fail("The MIDI file gives no time division.");
  std::vector<SmfEvent> out;
  uint32_t tempo = 500000;
  uint64_t lastTick = 0;
  double us = 0;
  for (TickEvent& e : all) {
    const double dt = static_cast<double>(e.tick - lastTick);
    us += smpte ? dt * 1e6 / smpteTicksPerSecond : dt * tempo / division;
    lastTick = e.tick;
    // A year of music is more than any file plays; beyond it the times
    // would not fit their 64 bits.
    if (us > 3.2e13) return fail("The MIDI file's events lie too far apart.");
    if (e.isTempo) {
      tempo = e.tempo;
      continue;
    }
    out.push_back({static_cast<int64_t>(us), std::move(e.bytes)});
  }
  *events = std::move(out);
  return true;
}
