#include "effects/dynamics_table.h"

#include <algorithm>
#include <cmath>

#include "model/base/prim.h"

namespace {

int16_t Entry(double v) { return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0)); }

}  // namespace

void FreeDynamicsTable(int16_t** table) {
  if (*table) MyFreeGlobalPtr(*table, kDistTableBytes, MEMTYPE_TEMP);
  *table = nullptr;
}

int BuildDynamicsTable(int32_t amount, int32_t distDb, int16_t** table) {
  // The dialogs never go past these; a stored value that does would make the
  // law overflow or run backwards.
  amount = std::clamp(amount, -100, 100);
  distDb = std::clamp(distDb, -100, 0);
  if (amount == 0) {
    FreeDynamicsTable(table);
    return 1;
  }
  if (!*table) {
    *table = static_cast<int16_t*>(MyAllocGlobalPtr(kDistTableBytes, MEMTYPE_TEMP));
    if (!*table) return 0;
  }
  int16_t* t = *table;
  if (amount > 0) {
    const float e = std::pow(10.0f, amount * 0.01f);
    const float level = 32768.0f * std::pow(10.0f, distDb * 0.05f);
    const float r = level / e;
    const float o = amount * 0.01f;
    const float slope = (100 - amount) * 0.01f;
    const double b = 32768.0 - r;
    // Two runs written one entry after the other: the linear part up to where
    // saturation begins, then the soft knee from trunc(r) on; at most 32768
    // entries, and an entry neither run reaches keeps what it held.
    int w = 0;
    for (int i = 0; w < kDistTableEntries && static_cast<float>(i) < r; i++) t[w++] = Entry(std::min(i * e, 32767.0f));
    for (int i = static_cast<int>(std::trunc(r)); i <= 32766 && w < kDistTableEntries; i++) {
      const double d = i - r;
      const double v = level + slope * d + (std::sqrt(std::max(0.0, d / b + 0.01)) - 0.1) * o * 32700.0;
      t[w++] = Entry(std::min(v, 32767.0));
    }
  } else {
    const double m = -amount * 0.01;
    for (int i = 0; i < kDistTableEntries; i++) {
      const double x = i / 32768.0;
      t[i] = Entry((1 - m) * i + m * 32768.0 * x * x);
    }
  }
  return 1;
}
