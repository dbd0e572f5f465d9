// Weak stand-ins for areas built later; see later.h for what each does.
#include "shell/later.h"

#include "platform/msg/msg.h"
#include "platform/ui/messages.h"

// A weak definition gives way at link time to an ordinary one of the same name, with no duplicate
// symbol error. For functions the parameter types must match exactly: C++ encodes them in the
// symbol, so a changed list makes a different function and callers of the old one silently keep
// the body here.
#define TESS_WEAK __attribute__((weak))

namespace {

// A writer that does not exist yet must never look like a successful save.
int NotWrittenYet(const char* what) {
  // The message box comes before the 0, so the user learns that nothing was written.
  MessageBoxText(std::string("Cannot write the file: ") + what + " is not available in this version.");
  return 0;
}

}  // namespace

TESS_WEAK void AVIFileInit() {}
TESS_WEAK void AVIFileExit() {}
TESS_WEAK int RegisterCmMessages() { return 0; }
TESS_WEAK void CmSendClose() {}
TESS_WEAK void ReadShortcuts(const char*) {}
TESS_WEAK void LoadControllerMap(const char*) {}
TESS_WEAK void InitPlayListLock() {}
TESS_WEAK void CloseMidiSyncPorts() {}
TESS_WEAK void StopPlay() {}
// This and the next answer agree: nothing plays, so the units count as idle.
TESS_WEAK bool IsPlaybackRunning() { return false; }
TESS_WEAK bool ArePlayUnitsIdle() { return true; }
TESS_WEAK PlayUnit* GetMasterPlayUnit(ProjektInfo*) { return nullptr; }
TESS_WEAK void UpdatePlayDisplay(PlayUnit*) {}
TESS_WEAK int32_t WindDirection = -1;
TESS_WEAK int32_t WindStep = 0;
TESS_WEAK void RunRecordParameterDialog(ProjektInfo*) {}
TESS_WEAK void OpenTimeDisplay() {}
TESS_WEAK void OpenTransportWindow() {}
TESS_WEAK void ToggleMixerWindow() {}
TESS_WEAK int StoreTimeDisplayPos(int) { return 0; }
TESS_WEAK int IsTransportOpen(int) { return 0; }
TESS_WEAK int IsMixerOpen(int) { return 0; }
TESS_WEAK void ShowPlaybackCaps() {}
TESS_WEAK void MakeDitherTable() {}
TESS_WEAK bool TipShowsAtStart() { return false; }
TESS_WEAK void RunTipOfTheDay() {}
TESS_WEAK void RunAboutDialog() {}
TESS_WEAK void RunSystemInformation() {}
TESS_WEAK void RunMemorySurvey() {}
TESS_WEAK void RunSystemSettings() {}
TESS_WEAK void OpenProjektRAM(ProjektInfo*) {}
TESS_WEAK void OpenProjektHD(ProjektInfo*) {}
TESS_WEAK void OpenProjektWave(ProjektInfo*) {}
TESS_WEAK void OpenProjektVIP() {}
TESS_WEAK void NewVIPCommand() {}
// Gives 1 although nothing is renamed, unlike the range copy below, which reports failure.
TESS_WEAK int RenameVIPProjekts(ProjektInfo*, const std::string&) { return 1; }
TESS_WEAK int CopyRangeToNewProjekt(ProjektInfo*, const std::string&) {
  return NotWrittenYet("copying a range");
}

TESS_WEAK void WomData(const Message&) {}
// Deliver in shell/frame.cpp passes input, MIDI and time code messages to these four; with the
// empty bodies they are dropped.
TESS_WEAK void WimData(const Message&) {}
TESS_WEAK void MidiInData(const Message&) {}
TESS_WEAK void SmpteFrame(const Message&) {}
TESS_WEAK void SmpteStopped(const Message&) {}
// False for every message; Deliver does not look at the result.
TESS_WEAK bool HandleCmMessage(const Message&) { return false; }
