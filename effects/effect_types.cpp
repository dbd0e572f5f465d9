/*
 * Keeps the rows that describe each effect type and answers whether an effect works on a copy.
 * Effects put their rows in gRows; a lookup tries those first, then asks the spectral or plug-in
 * area, whose row is parked in gAreaRow. The fixed kCodes list gives bits and cursor names even
 * when no row exists, while the user's copy choices are bits in TheSettings.UndoFunctionFlags.
 */
#include "effects/effect_types.h"

#include <map>

#include "effects/services/plugins.h"
#include "effects/services/fft_processing.h"
#include "model/base/settings.h"
#include "model/state/state.h"

namespace {

// The codes every part of the program knows, whether or not the effect is
// there yet: the bit its dialogs' Create Copy box stands for and the name of
// the cursor that marks its copies.
struct EffectCode {
  int type;
  EffectCopy copy;
  uint32_t bit;
  const char* prefix;
};
// The nonzero bits are distinct, so one effect's box never changes another's. Always and Never
// entries carry 0, which makes GetCreateCopyBit and SetCreateCopyBit pass them over. The names
// repeat and cannot identify a type.
constexpr EffectCode kCodes[] = {
    {FX_NORMALIZE, EffectCopy::ByBit, 0x1, "Normal."},
    {FX_PARAEQ, EffectCopy::ByBit, 0x2, "Par.Eq."},
    {FX_GRAFEQ, EffectCopy::ByBit, 0x4, "Graf.Eq."},
    {FX_DYNAMICS, EffectCopy::ByBit, 0x20, "Dynam."},
    {FX_NOISERED_DSP2, EffectCopy::ByBit, 0x40, "NoiseRed."},
    {FX_DCOFFSET, EffectCopy::Never, 0, "Function"},
    {FX_SWITCHCHANNELS, EffectCopy::Never, 0, "Function"},
    {FX_DECLIP, EffectCopy::ByBit, 0x100, "Declip."},
    {FX_AMPLIMOD, EffectCopy::ByBit, 0x80000, "Function"},
    {FX_TIMESTRETCH, EffectCopy::Always, 0, "Timestr."},
    {FX_PITCHSHIFT, EffectCopy::Always, 0, "Pitch."},
    {FX_RESAMPLE, EffectCopy::Always, 0, "Resam."},
    {FX_ROOMSIM, EffectCopy::ByBit, 0x10000, "Room Sim."},
    {FX_CONVOLUTION, EffectCopy::ByBit, 0x20000, "Convol."},
    {FX_FFTFILTER, EffectCopy::ByBit, 0x40000, "FFT-Filt."},
    {FX_NOISERED_DSP1, EffectCopy::ByBit, 0x2000, "NoiseRed."},
    {FX_PLUGIN, EffectCopy::ByBit, 0x200000, "PlugIn"},
};

const EffectCode* CodeOf(int type) {
  for (const EffectCode& c : kCodes)
    if (c.type == type) return &c;
  return nullptr;
}

std::map<int, EffectRow> gRows;
// The last row an area handed over; valid until the next lookup.
EffectRow gAreaRow;
void ResetRows() {
  gRows.clear();
  gAreaRow = EffectRow{};
}
// Stands after gRows and gAreaRow so that both are constructed before ResetRows can be called.
const bool kRegistered = RegisterStateReset(&ResetRows);

}  // namespace

// A pointer into gRows lasts until that type is removed or the rows are reset; one to gAreaRow is
// overwritten by the next successful area lookup, even for another type.
const EffectRow* FindEffectRow(int type) {
  if (auto it = gRows.find(type); it != gRows.end()) return &it->second;
  EffectRow row;
  const bool spectral = type == FX_NOISERED_DSP2 || type == FX_DECLIP || type == FX_FFTFILTER ||
                        type == FX_NOISERED_DSP1;
  if (spectral && service::IsInstalled(EffectsSpectral::kArea) && SpectralEffectRow(type, row)) {
    gAreaRow = std::move(row);
    return &gAreaRow;
  }
  if (type == FX_PLUGIN && service::IsInstalled(EffectsPlugIns::kArea) && PlugInEffectRow(type, row)) {
    gAreaRow = std::move(row);
    return &gAreaRow;
  }
  return nullptr;
}

void SetEffectRow(int type, EffectRow row) { gRows[type] = std::move(row); }

void RemoveEffectRow(int type) { gRows.erase(type); }

int64_t SizedLength(const EffectRow& row, int32_t frames) {
  switch (row.length) {
    case EffectLength::Same: return frames;
    case EffectLength::Measured: return 0;
    case EffectLength::Ratio:
    case EffectLength::RatioCutBack: {
      const double r = row.ratio ? row.ratio() : 1.0;
      // The product is truncated: 1001 frames at a ratio of 1.5 give 1501.
      return static_cast<int64_t>(static_cast<double>(frames) * r);
    }
  }
  return frames;
}

uint32_t CreateCopyBit(int type) {
  const EffectCode* c = CodeOf(type);
  return c ? c->bit : 0;
}

// Goes by the row, not by kCodes, so it gives 0 without a row whatever the bit says. An Always row
// gives 1 here, while GetCreateCopyBit is false for a type such as FX_RESAMPLE that has no bit.
int IsCreateCopyOn(int type) {
  const EffectRow* row = FindEffectRow(type);
  if (!row) return 0;
  switch (row->copy) {
    case EffectCopy::Never: return 0;
    case EffectCopy::Always: return 1;
    case EffectCopy::ByBit: return (TheSettings.UndoFunctionFlags & row->copyBit) != 0 ? 1 : 0;
  }
  return 0;
}

bool GetCreateCopyBit(int type) {
  const uint32_t bit = CreateCopyBit(type);
  return bit && (TheSettings.UndoFunctionFlags & bit) != 0;
}

void SetCreateCopyBit(int type, bool on) {
  const uint32_t bit = CreateCopyBit(type);
  if (!bit) return;
  if (on)
    TheSettings.UndoFunctionFlags |= bit;
  else
    TheSettings.UndoFunctionFlags &= ~bit;
}

const char* EffectCursorPrefix(int type) {
  // Searches gRows directly, which leaves gAreaRow and pointers to it untouched; an effect whose
  // row comes from an area takes its name from kCodes.
  if (const auto it = gRows.find(type); it != gRows.end() && it->second.cursorPrefix) return it->second.cursorPrefix;
  const EffectCode* c = CodeOf(type);
  return c ? c->prefix : "Function";
}

// The rows of the codes, as the effects of this library install them: the
// code's copy rule, bit and cursor name.
EffectRow CodeRow(int type) {
  EffectRow row;
  // A type not in kCodes keeps EffectRow's defaults.
  if (const EffectCode* c = CodeOf(type)) {
    row.copy = c->copy;
    row.copyBit = c->bit;
    row.cursorPrefix = c->prefix;
  }
  return row;
}
