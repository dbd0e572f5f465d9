#pragma once
// What the core changes while it runs, gathered per area into one record
// with a reset that puts it back as the program starts. The names the code
// uses (TheSampleBase, TheSettings, MemoryTotals, ...) stay as they were:
// they are references into the record, declared beside their functions.
//
// The model cannot name the areas built on it, so each of them registers its
// own reset here (from the file that defines its record, at static
// initialisation); ResetAllState() then reaches every area linked into the
// program, the model's last since the others point into its memory. Test
// fixtures call it before and after each test. ui thread.
#include <cstdint>

#include "model/base/prim.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "model/soundfile/filetype.h"

struct NewProjekt;
struct ProjektInfo;
struct SampleBase;

struct ModelState {
  // base
  SampleBase* sampleBase = nullptr;
  int64_t memoryTotals[kMemTypeCount] = {};
  int64_t memoryLimits[kMemTypeCount] = {};
  int32_t maxBEPools = -1;
  int32_t playListEntriesLeft = -1;
  Settings settings = {};
  FontRecord displayFont = {};
  FontRecord displayFontAtStart = {};
  // store: the progress display driven by the sample pointers
  bool progressOn = false;
  int32_t progressStart = 0;
  int32_t progressEnd = 0;
  // project
  NewProjekt* globalNewProjekt = nullptr;
  ProjektInfo* globalNewProjektResult = nullptr;
  ProjektInfo* currentProjekt = nullptr;  // the project whose window was focused last
  int32_t smpteFrameRate = 25;
  uint32_t trackSerial = 0;
  int32_t mouseSelecting = 0;
  RangeDrawFn rangeDrawHook = nullptr;
  RangeChangeFn rangeChangeHook = nullptr;
  RangeSectionFn rangeSectionHook = nullptr;
  VIPType vipTypeTable[kVIPTypes] = {};
  // soundfile
  ImportHeaderRec importHeader = {};
  int64_t importDataOffset = 0;
  int64_t importDeclaredBytes = 0;
  int64_t importHeldBytes = 0;
  int32_t importFormatWord = 0;
};
extern ModelState TheModelState;

// Frees the global record (its pages and pools) and puts every field back.
void ResetModelState();

// Registers an area's reset; gives true so that it can initialise a flag.
bool RegisterStateReset(void (*reset)());
// Every registered area's reset, then the model's.
void ResetAllState();
