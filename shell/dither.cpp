#include "shell/dither.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "engine/dither.h"
#include "model/base/settings.h"
#include "shell/services/dither.h"

namespace {

// One value of 0..32767 from the C library's rand, whose range on this
// platform is 31 bits; the high bits are the better ones.
int Rand15() { return std::rand() >> (RAND_MAX > 32767 ? 16 : 0); }

}  // namespace

void FillDitherTable(int mode, float depth, float* table) {
  const float scale = static_cast<float>(std::pow(2.0, static_cast<double>(depth)) * 0.0078125);
  switch (mode) {
    case DITHER_NONE:
      for (int i = 0; i < kDitherTableSize; ++i) table[i] = 0.0f;
      break;
    case DITHER_RECTANGULAR:
      for (int i = 0; i < kDitherTableSize; ++i)
        table[i] = static_cast<float>(Rand15() - 16384) * scale;
      break;
    case DITHER_TRIANGULAR:
      for (int i = 0; i < kDitherTableSize; ++i) {
        const int r1 = Rand15();
        const int r2 = Rand15();
        table[i] = scale * static_cast<float>(r1 + r2 - 32768) * 0.5f;
      }
      break;
    default:
      break;
  }
}

float ParseDitherDepth(const std::string& text) {
  // The window toolkit sets the user's locale; a depth is always written with
  // a point, whatever the desktop's language.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string head = text.substr(0, 9);
  const double v = strtod_l(head.c_str(), nullptr, c);
  // A NaN would pass both bounds below and poison every dither value.
  if (std::isnan(v) || v < 0.0) return 0.0f;
  if (v > 16.0) return 16.0f;
  return static_cast<float>(v);
}

std::string DitherDepthText(float depth) {
  char buf[64];
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t old = uselocale(c);
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(depth));
  uselocale(old);
  return buf;
}

void ApplyDitherChoice(const DitherChoice& choice) {
  TheSettings.DitherBits = ParseDitherDepth(choice.depthText);
  for (int i = 0; i < 3; ++i)
    if (choice.ticked[i]) {
      TheSettings.DitherFlags = static_cast<uint32_t>(i + 1);
      break;
    }
  MakeDitherTable();
}

namespace {

struct Dither final : ShellDither {
  void MakeDitherTable() override {
    FillDitherTable(static_cast<int>(TheSettings.DitherFlags), TheSettings.DitherBits,
                    DitherTable);
  }
};

}  // namespace

void InstallDither() {
  static Dither impl;
  Service<ShellDither>::Install(&impl);
}
