/*
 * Carries the state of the room simulation and convolution dialogs between the stored settings, a
 * record the dialog edits, and the effect preview. A runner opens a record, shows the dialog and,
 * on OK, stores the settings, the copy bit and the impulse name before it looks up the impulse
 * project. The list entry's text, not a pointer, identifies the impulse, so it is looked up anew
 * at each use. Room previews also share a snapshot that decides between replaying and computing
 * again.
 */
#include "effects/convolution_dialogs.h"

#include <algorithm>

#include "effects/block_convolution.h"
#include "effects/convolution_setup.h"
#include "effects/effect_types.h"
#include "effects/preview.h"
#include "effects/services/dialogs.h"
#include "engine/playcontrol.h"
#include "model/state/state.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"

namespace {

constexpr int kNoRoomImpulse = 208;
constexpr int kNoConvolutionImpulse = 210;

// Settings and list choice of the last room preview, meaningful only while valid is set. Opening
// the dialog clears the flag, so the first Preview there computes anew.
struct Snapshot {
  bool valid = false;
  RoomSimSettings settings;
  int selected = 0;
};

std::string gRoomName = "rev_1.rap";
std::string gConvolutionName = "Impulseresponse";
Snapshot gSnapshot;
void ResetDialogs() {
  gRoomName = "rev_1.rap";
  gConvolutionName = "Impulseresponse";
  gSnapshot = {};
}
const bool kRegistered = RegisterStateReset(&ResetDialogs);

// rsm_DrawMode and rsm_Preset are left out, so a change in these alone still replays the last
// preview.
bool Same(const RoomSimSettings& a, const RoomSimSettings& b) {
  return a.rsm_Db == b.rsm_Db && a.rsm_Orig == b.rsm_Orig && a.rsm_Late == b.rsm_Late &&
         a.rsm_HighDamp == b.rsm_HighDamp && a.rsm_LowDamp == b.rsm_LowDamp && a.rsm_Length == b.rsm_Length &&
         a.rsm_Early == b.rsm_Early && a.rsm_Quality == b.rsm_Quality;
}

// An empty list gives a blank entry. Otherwise the selection is clamped into the list: with three
// entries, -1 picks the first and 7 the last.
template <typename Record>
std::string Entry(const Record& r) {
  if (r.entries.empty()) return " ";
  return r.entries[static_cast<size_t>(std::clamp(r.selected, 0, static_cast<int>(r.entries.size()) - 1))];
}

}  // namespace

const std::string& RoomImpulseName() { return gRoomName; }
const std::string& ConvolutionImpulseName() { return gConvolutionName; }

void InvalidateRoomSnapshot() { gSnapshot.valid = false; }

void RestoreRoomSnapshot(RoomSimDialogRecord& r) {
  // Saved first because the assignment below overwrites the whole settings structure, draw mode
  // included.
  const int drawMode = r.settings.rsm_DrawMode;
  r.settings = gSnapshot.valid ? gSnapshot.settings : TheRoomSimSettings();
  r.settings.rsm_DrawMode = drawMode;
  if (gSnapshot.valid) r.selected = gSnapshot.selected;
}

RoomSimDialogRecord OpenRoomSimRecord(ProjektInfo* projekt) {
  // Has to run before ImpulseEntries, so that the projects it opens can appear in the list.
  effects::OpenRoomImpulses(ProgramDataDirectory());
  RoomSimDialogRecord r;
  r.projekt = projekt;
  r.settings = TheRoomSimSettings();
  r.entries = effects::ImpulseEntries(projekt, gRoomName, true);
  r.createCopy = GetCreateCopyBit(FX_ROOMSIM);
  InvalidateRoomSnapshot();
  effects::ForgetImpulseCutWarnings();
  return r;
}

ConvolutionDialogRecord OpenConvolutionRecord(ProjektInfo* projekt) {
  ConvolutionDialogRecord r;
  r.projekt = projekt;
  r.settings = TheConvolutionSettings();
  r.entries = effects::ImpulseEntries(projekt, gConvolutionName, false);
  r.createCopy = GetCreateCopyBit(FX_CONVOLUTION);
  effects::ForgetImpulseCutWarnings();
  return r;
}

ProjektInfo* ChooseRoomImpulse(const RoomSimDialogRecord& r) {
  ProjektInfo* p = effects::ImpulseOfEntry(Entry(r));
  if (!p) MessageBoxId(kNoRoomImpulse, MB_OK);
  return p;
}

ProjektInfo* ChooseConvolutionImpulse(const ConvolutionDialogRecord& r) {
  ProjektInfo* p = effects::ImpulseOfEntry(Entry(r));
  if (!p) MessageBoxId(kNoConvolutionImpulse, MB_OK);
  return p;
}

void PreviewRoomSim(const RoomSimDialogRecord& r) {
  // The snapshot stores settings in this held form, so the comparison needs the same form; raw
  // dialog values could differ from it without any edit.
  const RoomSimSettings held = effects::HeldRoomSimSettings(r.settings);
  if (gSnapshot.valid && Same(gSnapshot.settings, held) && gSnapshot.selected == r.selected) {
    ReplayPreview(FX_ROOMSIM);
    return;
  }
  ProjektInfo* impulse = ChooseRoomImpulse(r);
  if (!impulse) return;
  // PreviewEffect is not passed the settings, so they are put into the shared object first. This
  // happens before OK, and cancelling the dialog does not put the old ones back.
  TheRoomSimSettings() = held;
  // Reached only once an impulse was found; a failed choice leaves the earlier snapshot and stored
  // settings as they were.
  gSnapshot = {true, held, r.selected};
  PreviewEffect(r.projekt, FX_ROOMSIM, impulse);
}

// Keeps no snapshot, so each press computes the preview again, even with unchanged settings.
void PreviewConvolution(const ConvolutionDialogRecord& r) {
  ProjektInfo* impulse = ChooseConvolutionImpulse(r);
  if (!impulse) return;
  TheConvolutionSettings() = effects::HeldConvolutionSettings(r.settings);
  PreviewEffect(r.projekt, FX_CONVOLUTION, impulse);
}

void PlayRoomOriginal(const RoomSimDialogRecord& r) { TogglePlayProjekt(EffectSourceProjekt(r.projekt), 0); }

void PlayRoomImpulse(const RoomSimDialogRecord& r) {
  // Looks the entry up directly instead of through ChooseRoomImpulse, so a missing impulse plays
  // nothing and shows no message.
  if (ProjektInfo* p = effects::ImpulseOfEntry(Entry(r))) TogglePlayProjekt(p, 1);
}

ProjektInfo* RunRoomSimDialog(ProjektInfo* projekt) {
  if (!projekt) return nullptr;
  RoomSimDialogRecord r = OpenRoomSimRecord(projekt);
  if (!Service<EffectRoomDialogs>::Get().RunRoomSim(r)) return nullptr;
  TheRoomSimSettings() = effects::HeldRoomSimSettings(r.settings);
  // The preset is matched against the stored held values, so it follows what was actually kept,
  // not what the dialog last had selected.
  TheRoomSimSettings().rsm_Preset = effects::MatchRoomSimPreset(TheRoomSimSettings());
  SetCreateCopyBit(FX_ROOMSIM, r.createCopy);
  const std::string entry = Entry(r);
  // A blank entry leaves the remembered name alone, so the next opening still asks for the last
  // real choice.
  if (entry.find_first_not_of(' ') != std::string::npos) gRoomName = entry;
  return ChooseRoomImpulse(r);
}

ProjektInfo* RunConvolutionDialog(ProjektInfo* projekt) {
  if (!projekt) return nullptr;
  ConvolutionDialogRecord r = OpenConvolutionRecord(projekt);
  if (!Service<EffectRoomDialogs>::Get().RunConvolution(r)) return nullptr;
  TheConvolutionSettings() = effects::HeldConvolutionSettings(r.settings);
  TheConvolutionSettings().cv_Preset = effects::MatchConvolutionPreset(TheConvolutionSettings());
  SetCreateCopyBit(FX_CONVOLUTION, r.createCopy);
  gConvolutionName = Entry(r);
  // Comes last, so settings, copy bit and name are kept even when no impulse is found and null is
  // returned.
  return ChooseConvolutionImpulse(r);
}
