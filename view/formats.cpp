/*
 * Turns sample positions, levels and project data into the short texts of the display.
 * FormatPosition chooses the formatter by the project's unit, and the range, cursor, handle and
 * object texts are built on it. The time formats convert straight from the sample position with
 * the project's rate; without a usable rate they fall back to a plain grouped sample number.
 * Nothing here changes the project.
 */
#include "view/formats.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/sys/number_text.h"

namespace {

// snprintf returns the length the full text would have had, so it is limited to the 127 characters
// that fit; longer text is cut, and a format error gives an empty string.
std::string Printf(const char* format, auto... args) {
  char buffer[128];
  int n = std::snprintf(buffer, sizeof buffer, format, args...);
  return std::string(buffer, n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1) : 0);
}

// trunc(a × b ÷ rate) without overflow for any 32-bit position.
int64_t Scaled(int64_t position, int64_t factor, int64_t rate) {
  return static_cast<int64_t>(static_cast<long double>(position) * factor / rate);
}

// The rate, or 0 when the project has none to count time with.
int64_t RateOf(const ProjektInfo* p) { return p && p->pi_Rate > 0 ? p->pi_Rate : 0; }

// The ratio is full scale over the value and must be above 0. A ratio of 2 gives 6.02, cut to 6
// and returned as -6.
int64_t dBOf(double ratio) { return -static_cast<int64_t>(std::trunc(20.0 * std::log10(ratio))); }

}  // namespace

std::string FormatGroupedNumber(int64_t n) {
  // Grouping the magnitude keeps a negative number readable ("-1.234", not "-1.-234").
  std::string sign = n < 0 ? "-" : "";
  // Negating in unsigned arithmetic is also defined for the smallest int64_t, whose magnitude has
  // no signed counterpart.
  uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  // The lower groups are padded to three digits and the first is not: 1000005 splits into 1, 0 and
  // 5 and reads "1.000.005". From 10^9 on, the first group takes all digits that are left.
  uint64_t g = m / 1000000000, b = (m % 1000000000) / 1000000, c = (m % 1000000) / 1000, d = m % 1000;
  if (g) return sign + Printf("%" PRIu64 ".%03" PRIu64 ".%03" PRIu64 ".%03" PRIu64, g, b, c, d);
  if (b) return sign + Printf("%" PRIu64 ".%03" PRIu64 ".%03" PRIu64, b, c, d);
  if (c) return sign + Printf("%" PRIu64 ".%03" PRIu64, c, d);
  return sign + Printf("%" PRIu64, d);
}

std::string FormatNumberDotted(int64_t v) {
  // Unlike FormatGroupedNumber, this one has no sign: negative values read as 0.
  if (v < 0) v = 0;
  const int64_t c = v % 1000, d = (v % 1000000) / 1000, e = (v % 1000000000) / 1000000,
                g = (v % 1000000000000) / 1000000000, h = v / 1000000000000;
  // Above 10^12 the leading group takes every remaining digit.
  if (h) return Printf("%" PRId64 ".%03" PRId64 ".%03" PRId64 ".%03" PRId64 ".%03" PRId64, h, g, e, d, c);
  if (g) return Printf("%" PRId64 ".%03" PRId64 ".%03" PRId64 ".%03" PRId64, g, e, d, c);
  if (e) return Printf("%" PRId64 ".%03" PRId64 ".%03" PRId64, e, d, c);
  if (d) return Printf("%" PRId64 ".%03" PRId64, d, c);
  return Printf("%" PRId64, c);
}

std::string FormatMilliseconds(const ProjektInfo* p, int64_t position) {
  int64_t rate = RateOf(p);
  if (!rate) return FormatGroupedNumber(position);
  // In the user's thousands mark: under C or English a dot would read as
  // a decimal mark, 1004 ms as 1.004 ms.
  return GroupDigits(Scaled(position, 1000, rate)) + " ms";
}

std::string FormatSMPTE(const ProjektInfo* p, int64_t position) {
  // A null project gives an empty text here, while the other time formats treat it like a project
  // without a rate and show the number.
  if (!p) return std::string();
  int64_t rate = RateOf(p), fps = SmpteFrameRate;
  if (!rate || fps <= 0) return FormatGroupedNumber(position);
  int64_t ms = Scaled(position, 1000, rate);
  // Frames are counted from the position itself, not from the milliseconds already cut. At 48000
  // Hz and 25 frames a second, position 72000 is 1500 ms and frame 37, shown as "00:01:12".
  int64_t frames = Scaled(position, fps, rate) % fps;
  int64_t minutes = (ms / 60000) % 60, seconds = (ms / 1000) % 60, hours = ms / 3600000;
  if (hours == 0)
    return Printf("%02" PRId64 ":%02" PRId64 ":%02" PRId64, minutes, seconds, frames);
  return Printf("%02" PRId64 ":%02" PRId64 ":%02" PRId64 ":%02" PRId64, hours, minutes, seconds,
                frames);
}

std::string FormatCDTime(const ProjektInfo* p, int64_t position) {
  int64_t rate = RateOf(p);
  if (!rate) return FormatGroupedNumber(position);
  int64_t ms = Scaled(position, 1000, rate);
  // Minutes are not wrapped into hours, and a second has 75 frames: position 66150 at 44100 Hz is
  // frame 112, shown as "00:01:37".
  return Printf("%02" PRId64 ":%02" PRId64 ":%02" PRId64, ms / 60000, (ms / 1000) % 60,
                Scaled(position, 75, rate) % 75);
}

std::string FormatBarsBeats(const ProjektInfo* p, int64_t position, int zeroBased) {
  int64_t rate = RateOf(p);
  // RateOf gives 0 for a null project, so the test stops before p is read. Writing the tempo test
  // as a negation also refuses a NaN.
  if (!rate || !(p->pi_Tempo > 0) || p->pi_BarNumerator <= 0 || p->pi_TicksPerBeat <= 0 ||
      p->pi_BarDenominator <= 0)
    return FormatGroupedNumber(position);
  const long double perMinute = 1.0 / 60000.0;  // the double nearest 1/60000
  const long double tempo = p->pi_Tempo;
  const int64_t perBar = p->pi_BarNumerator, tpb = p->pi_TicksPerBeat, unit = p->pi_BarDenominator;
  long double ms = static_cast<long double>(position) * 1000 / rate;
  // Whole bars are taken off first, and the rest becomes ticks, then beats. With 4/4, tempo 120,
  // 96 ticks and 48000 Hz, position 132100 is 2752.08 ms: one bar of 2000 ms, then 144 ticks,
  // which are beat 1 and tick 48. Counted from 1, this reads "002:02:048".
  int64_t bar = static_cast<int64_t>(ms * (tempo / perBar) * perMinute);
  int64_t ticks =
      static_cast<int64_t>((ms - perBar * (bar / tempo) * 60000) * tpb * tempo * perMinute);
  int64_t beat = (ticks * unit / tpb) / 4;
  int64_t tick = ticks - beat * tpb * 4 / unit;
  // A position on a beat can come out just short of it, and cutting then leaves the last tick of
  // the beat before. That tick is shown as the next beat, with a carry into the next bar when
  // needed.
  if (tpb - tick == 1) {
    tick = 0;
    beat++;
    if (beat == perBar) {
      beat = 0;
      bar++;
    }
  }
  // Positions count bars and beats from 1, but a length must count from 0, or a length of one bar
  // would read as two.
  if (!zeroBased) {
    bar++;
    beat++;
  }
  return Printf("%03" PRId64 ":%02" PRId64 ":%03" PRId64, bar, beat, tick);
}

std::string FormatPosition(const ProjektInfo* p, int64_t position, int zeroBased,
                           const std::string& unchanged) {
  if (!p) return unchanged;
  switch (p->pi_Unit) {
    case UNIT_SAMPLES: return FormatGroupedNumber(position);
    case UNIT_MS: return FormatMilliseconds(p, position);
    // These three units share one format; the frame rate comes from SmpteFrameRate, not from the
    // unit.
    case 3: case 4: case 5: return FormatSMPTE(p, position);
    case UNIT_BARS: return FormatBarsBeats(p, position, zeroBased);
    case UNIT_CDMSF: return FormatCDTime(p, position);
    // A unit without a format hands back the caller's own text.
    default: return unchanged;
  }
}

std::string ProjektTitleText(const ProjektInfo* p) {
  if (!p) return std::string();
  const SampleInfo* first = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&p->pi_Tracks.list));
  const int64_t tracks = p->pi_Tracks.count;
  std::string length = FormatGroupedNumber(p->pi_Size);
  // The size is that of the first track times the number of tracks, multiplied in 64 bits; without
  // tracks it is 0.
  std::string bytes = FormatGroupedNumber(
      first ? static_cast<int64_t>(first->si_Length) * first->si_BytesPerSample * tracks : 0);
  uint32_t storage = p->pi_Kind == PROJEKT_VIRTUAL ? (first ? first->si_Flags : 0) : p->pi_Mode;
  // Stereo is asked first, so a single interleaved track is not called Mono.
  const char* mode = (storage & MEM_STEREO)                          ? "Stereo"
                     : (tracks == 1 || (p->pi_Flags & PIF_MONO)) ? "Mono"
                                                                     : "L & R";
  long rate = GetProjektRate(p);
  if (p->pi_Kind == PROJEKT_PHYSICAL)
    return Printf("%s  %s %ld Bit %ld Hz L: %s M: %s ", p->pi_Name.c_str(), mode,
                  static_cast<long>(first ? first->si_Bits : 0), rate, length.c_str(), bytes.c_str());
  if (p->pi_Kind == PROJEKT_VIRTUAL)
    return Printf("%s  %s %ld Hz L: %s", p->pi_Name.c_str(), mode, rate, length.c_str());
  return " " + p->pi_Name + " ";
}

std::string RangeText(const ProjektInfo* p) {
  // A negative left end means that there is no range and no cursor.
  if (!p || p->pi_RangeInfo.ri_Left < 0) return std::string();
  const RangeInfo& r = p->pi_RangeInfo;
  if (r.ri_Left == r.ri_Right) return "P: " + FormatPosition(p, r.ri_Left, 0);
  // The range may have been drawn from right to left, so its ends are put in order before the
  // length is taken.
  int64_t s = std::min(r.ri_Left, r.ri_Right), e = std::max(r.ri_Left, r.ri_Right);
  return "S: " + FormatPosition(p, s, 0) + "  L: " + FormatPosition(p, e - s, 1) +
         " E: " + FormatPosition(p, e, 0);
}

std::string PositionLineText(const ProjektInfo* p, int64_t playCursor) {
  // A negative play cursor stands for none, and the line then shows the range.
  if (p && playCursor >= 0) return "P: " + FormatPosition(p, playCursor, 0);
  return RangeText(p);
}

std::string HandleValueText(const ProjektInfo* p, int64_t position, int32_t v, int pan) {
  std::string value;
  if (!pan) {
    // The value runs from -32768 to 32767: 0 is half of full scale and gives -6 dB. The lowest
    // value would divide by zero and has the fixed text of -90 dB.
    value = Printf("%" PRId64 " dB", v <= -32768 ? int64_t{-90} : dBOf(65536.0 / (v + 32768.0)));
  } else if (v > 0) {
    // A value past the right end would divide by zero: it counts as the end.
    int32_t r = std::min(v, int32_t{32767});
    // Only the side turned away from is weakened: 16384 gives 32768 / 16384 = 2, shown as "Right
    // -6 dB", and the far end 32767 reaches -90 dB like the left one.
    value = Printf("Right %" PRId64 " dB", dBOf(32768.0 / (32768.0 - r)));
  } else if (v < 0) {
    value = Printf("Left %" PRId64 " dB", v <= -32768 ? int64_t{-90} : dBOf(32768.0 / (v + 32768.0)));
  } else {
    value = "0 dB";  // the centre: neither side is attenuated
  }
  return "P: " + FormatPosition(p, position, 0) + "   " + value;
}

std::string ObjectValueText(const ProjektInfo* p, const PlayListEntry* o, int kind) {
  if (!o) return std::string();
  switch (kind) {
    case 0: {
      // A volume of 0 counts as 1, which avoids a division by zero and shows -96 dB; 32768 shows
      // -6 dB.
      double volume = o->ple_Volume ? o->ple_Volume : 1;
      return "V: " + Printf("%" PRId64 " dB", dBOf(65536.0 / volume));
    }
    case 1: return "S: " + FormatPosition(p, o->ple_Position, 0);
    case 2: return "E: " + FormatPosition(p, o->ple_EndPosition, 0);
    case 3: return "SO: " + FormatPosition(p, o->ple_FadeIn, 0);
    case 4: return "EO: " + FormatPosition(p, o->ple_FadeOut, 0);
    case 5:
      // The hotspot is an offset from the object's start, added in 64 bits. At 0 it is left out of
      // the text.
      if (o->ple_Hotspot)
        return "S: " + FormatPosition(p, o->ple_Position, 0) + " X: " +
               FormatPosition(p, static_cast<int64_t>(o->ple_Position) + o->ple_Hotspot, 0) +
               " E: " + FormatPosition(p, o->ple_EndPosition, 0);
      return "S: " + FormatPosition(p, o->ple_Position, 0) + " E: " +
             FormatPosition(p, o->ple_EndPosition, 0);
    default: return std::string();
  }
}
