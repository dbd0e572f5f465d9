#pragma once
// The effect type codes that the dispatcher, the preview, the effect dialogs
// and the commands share, and each type's row: its dialog runner, its
// processors, the length the copy is sized with, its Create Copy bit, the
// name prefix of the cursor that marks a copy, and what the preview does.
// The table is data: each effect installs its own row (InstallEffects for
// the effects of this library, the spectral and plug-in areas through their
// services), and a type without a row is refused and its command greyed.
// ui thread.
#include <cstdint>
#include <functional>

struct ProjektInfo;
struct PlayListEntry;

constexpr int FX_NORMALIZE = 1;
constexpr int FX_PARAEQ = 2;
constexpr int FX_GRAFEQ = 3;
constexpr int FX_DYNAMICS = 4;
constexpr int FX_NOISERED_DSP2 = 5;
constexpr int FX_DCOFFSET = 8;
constexpr int FX_SWITCHCHANNELS = 9;
constexpr int FX_DECLIP = 10;
constexpr int FX_AMPLIMOD = 14;
constexpr int FX_TIMESTRETCH = 15;
constexpr int FX_PITCHSHIFT = 16;
constexpr int FX_RESAMPLE = 17;
constexpr int FX_ROOMSIM = 30;
constexpr int FX_CONVOLUTION = 31;
constexpr int FX_FFTFILTER = 32;
constexpr int FX_NOISERED_DSP1 = 34;
constexpr int FX_PLUGIN = 38;

// What a dialog runner and a processor are handed. Positions are frames.
struct EffectCall {
  int type = 0;
  // P: the project whose data is processed (a VIP object's source project).
  ProjektInfo* projekt = nullptr;
  // The project the dialog runs for (the VIP itself when objects are
  // processed), and the first selected object there (null for a physical
  // project).
  ProjektInfo* dialogProjekt = nullptr;
  PlayListEntry* firstObject = nullptr;
  // X: the one project a dialog runner hands over (noise sample, impulse
  // response, modulator); null when the effect needs none.
  ProjektInfo* object = nullptr;
  // [left, right): the span read. target: where the output starts (left in
  // place, the old end T for a copy). end: P's length after sizing (N).
  int32_t left = 0;
  int32_t right = 0;
  int32_t target = 0;
  int32_t end = 0;
  // The preview: the project the span is read from (S); projekt is then the
  // "Preview" project the output goes to.
  ProjektInfo* source = nullptr;
};

// 1 done, 0 refused or cancelled (a refusing processor has told the user).
using EffectStep = std::function<int(EffectCall& call)>;

// How long the output of a span of n frames is.
enum class EffectLength {
  Same,          // n
  Ratio,         // n x ratio()
  RatioCutBack,  // sized n x ratio() for working space, cut back to n afterwards
  Measured,      // sized 0: the processor appends its output, the growth is measured
};

// Where the output goes.
enum class EffectCopy {
  Never,   // always in place
  ByBit,   // a copy when copyBit of UndoFunctionFlags is set
  Always,  // always a copy
};

struct EffectRow {
  // Null: no dialog (the effect runs at once). A runner that needs a
  // project to work with leaves it in call.object; for the resampling family
  // it may change call.type to the mode chosen.
  EffectStep dialog;
  bool needsObject = false;
  // Refused on 8-bit sources (61417) before the dialog.
  bool needs16Bit = false;
  // Asked for every project whose data the run is to change (call.projekt,
  // call's span) before anything is sized, copied or saved for undo: 0
  // refuses the run as it stands (the check has told the user). Null: none.
  EffectStep check;
  // In place over [left, right). Null: not offered in place.
  EffectStep inPlace;
  // From [left, right) into target. Null: the dispatcher copies the span to
  // target first and runs inPlace over [target, end).
  EffectStep intoCopy;
  EffectLength length = EffectLength::Same;
  std::function<double()> ratio;  // Ratio and RatioCutBack
  EffectCopy copy = EffectCopy::Never;
  uint32_t copyBit = 0;
  const char* cursorPrefix = "Function";
  // The preview: whether the span is copied into the "Preview" project
  // before the effect runs there, and the processor that fills or changes
  // it (call.source the span's project, call.projekt the preview, [left,
  // right) the span read, target 0, end the preview's length). Null: the
  // preview plays nothing.
  bool previewCopiesFirst = false;
  EffectStep preview;
};

// The row of a type: one installed with SetEffectRow, else one the spectral
// or plug-in area gives; null when none.
const EffectRow* FindEffectRow(int type);
// Installs (or replaces) the row of a type; tests install rows of their own.
void SetEffectRow(int type, EffectRow row);
void RemoveEffectRow(int type);

// The length of the output of n frames for the row as it is sized (truncated
// toward zero), and as it is kept.
int64_t SizedLength(const EffectRow& row, int32_t frames);

// Nonzero when the type writes a copy: its bit of UndoFunctionFlags; always
// for 15, 16 and 17; never for 8, 9 and codes without a row.
int IsCreateCopyOn(int type);
// The Create Copy bit of a type in UndoFunctionFlags (0: the type has none),
// whether or not its row is installed, so that a dialog can show its box.
uint32_t CreateCopyBit(int type);
// The dialogs' Create Copy box: reads and writes the type's bit.
bool GetCreateCopyBit(int type);
void SetCreateCopyBit(int type, bool on);
// The cursor name prefix of a type ("Function" for codes without one).
const char* EffectCursorPrefix(int type);
// A row with the copy rule, Create Copy bit and cursor prefix of a known code
// filled in, for the effect to add its steps to.
EffectRow CodeRow(int type);
