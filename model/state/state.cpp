/*
 * Holds the model's mutable globals in one record and puts them back to their starting values on
 * request. The global names are references bound to the record's fields, so code using a name and
 * code using the record see the same memory. Registered reset functions collect in a list, which
 * the full reset runs before it clears the model itself.
 */
#include "model/state/state.h"

#include <vector>

#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/project/projekt_claim.h"
#include "model/project/vip_sources.h"
#include "model/store/write_failure.h"
#include "platform/sys/service.h"

ModelState TheModelState;

// A reset assigns into the record in place, so these references stay bound and read the new values
// afterwards, e.g. SmpteFrameRate 25 and MaxBEPools -1.
SampleBase*& TheSampleBase = TheModelState.sampleBase;
int64_t (&MemoryTotals)[kMemTypeCount] = TheModelState.memoryTotals;
int64_t (&MemoryLimits)[kMemTypeCount] = TheModelState.memoryLimits;
int32_t& MaxBEPools = TheModelState.maxBEPools;
int32_t& PlayListEntriesLeft = TheModelState.playListEntriesLeft;
Settings& TheSettings = TheModelState.settings;
FontRecord& DisplayFont = TheModelState.displayFont;
FontRecord& DisplayFontAtStart = TheModelState.displayFontAtStart;
NewProjekt*& GlobalNewProjekt = TheModelState.globalNewProjekt;
ProjektInfo*& GlobalNewProjektResult = TheModelState.globalNewProjektResult;
ProjektInfo*& CurrentProjekt = TheModelState.currentProjekt;
int32_t& SmpteFrameRate = TheModelState.smpteFrameRate;
uint32_t& g_trackSerial = TheModelState.trackSerial;
bool& gProgressOn = TheModelState.progressOn;
int32_t& gProgressStart = TheModelState.progressStart;
int32_t& gProgressEnd = TheModelState.progressEnd;
int32_t& MouseSelecting = TheModelState.mouseSelecting;
RangeDrawFn& RangeDrawHook = TheModelState.rangeDrawHook;
RangeChangeFn& RangeChangeHook = TheModelState.rangeChangeHook;
RangeSectionFn& RangeSectionHook = TheModelState.rangeSectionHook;
VIPType (&VIPTypeTable)[kVIPTypes] = TheModelState.vipTypeTable;
ImportHeaderRec& ImportHeader = TheModelState.importHeader;
int64_t& ImportDataOffset = TheModelState.importDataOffset;
int64_t& ImportDeclaredBytes = TheModelState.importDeclaredBytes;
int64_t& ImportHeldBytes = TheModelState.importHeldBytes;
int32_t& ImportFormatWord = TheModelState.importFormatWord;

namespace {

// Filled before main by the areas' registrations; a function's static, so
// that it exists whichever file registers first.
std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

void ResetModelState() {
  // Must come before the record is overwritten: that sets sampleBase to null, and the memory it
  // points to could no longer be reached through it.
  FreeSampleBase();
  ForgetAllOpenedForVip();
  ReleaseAllProjektFiles();
  TheModelState = ModelState{};
  // The failure notes are not fields of the record, so the assignment above leaves them alone.
  ClearStoreWriteFailure();
  ClearStoreReadFailure();
}

bool RegisterStateReset(void (*reset)()) {
  // Duplicates are not filtered: a function registered twice runs twice, in order of registration.
  Resets().push_back(reset);
  return true;
}

void ResetAllState() {
  for (auto reset : Resets()) reset();
  ResetModelState();
  // Installed services belong to the same run: a test installs what it needs.
  service::ResetAll();
}
