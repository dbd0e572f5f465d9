/*
 * Copies the global settings into dialog records and back, and carries out the step, browse and
 * undo logic behind the dialogs' controls. A record is filled first, edited by the caller and then
 * applied as a whole. Step and browse buttons write TheSettings at once, so dropping the record
 * does not take their changes back. Small static tables tie control ids to record members and
 * settings, so a new control of these kinds needs a row there.
 */
#include "shell/option_dialogs.h"

#include "model/base/settings.h"
#include "platform/file/file.h"

namespace {

// Changes only the given bit; the other flags that share the word keep their state.
void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

}  // namespace

SystemDlgRecord FillSystemDlg() {
  const Settings& s = TheSettings;
  SystemDlgRecord r;
  r.importDirectory = s.ImportDirectory;
  r.hdDirectory = s.HDDirectory;
  r.ramDirectory = s.RamDirectory;
  r.vipDirectory = s.VipDirectory;
  r.ramBuffer = s.RamBuffer;
  // The record and the settings use different names for two buffers: hdBuffer is TestBuffer and
  // vipBuffer is StudioBuffer, here, in ApplySystemDlg and in the step table.
  r.hdBuffer = s.TestBuffer;
  r.vipBuffer = s.StudioBuffer;
  r.recordBuffer = s.RecordBuffer;
  r.bufferNumber = s.BufferNumber;
  r.altHdDirectory = s.AltHDDirectory;
  r.altRamDirectory = s.AltRamDirectory;
  r.disableUnavailable = (s.Flags & FLAGS_DISABLE_UNAVAILABLE) != 0;
  r.realtimeBuffer = s.RealtimeBuffer;
  r.sessionDirectory = s.SessionDirectory;
  r.openVipAtStart = (s.Flags & FLAGS_START_VIP_RECORD) != 0;
  // The flag means the opposite of the box: a clear bit shows as ticked. ApplySystemDlg negates it
  // again on the way back.
  r.spaceStopsInBackground = (s.Flags & FLAGS_NO_SPACE_POLL) == 0;
  r.previewTime = s.PreViewTime;
  return r;
}

// Stores the numbers as they come, so the bounds from SystemDlgIntEdits must have been tested
// before this call.
void ApplySystemDlg(const SystemDlgRecord& r) {
  Settings& s = TheSettings;
  s.ImportDirectory = r.importDirectory;
  s.HDDirectory = r.hdDirectory;
  s.RamDirectory = r.ramDirectory;
  s.VipDirectory = r.vipDirectory;
  s.RamBuffer = r.ramBuffer;
  s.TestBuffer = r.hdBuffer;
  s.StudioBuffer = r.vipBuffer;
  s.RecordBuffer = r.recordBuffer;
  s.BufferNumber = r.bufferNumber;
  s.AltHDDirectory = r.altHdDirectory;
  s.AltRamDirectory = r.altRamDirectory;
  SetBit(s.Flags, FLAGS_DISABLE_UNAVAILABLE, r.disableUnavailable);
  s.RealtimeBuffer = r.realtimeBuffer;
  s.SessionDirectory = r.sessionDirectory;
  SetBit(s.Flags, FLAGS_START_VIP_RECORD, r.openVipAtStart);
  SetBit(s.Flags, FLAGS_NO_SPACE_POLL, !r.spaceStopsInBackground);
  s.PreViewTime = r.previewTime;
}

const IntEdit* SystemDlgIntEdits(int* count) {
  static const IntEdit edits[] = {
      {114, &SystemDlgRecord::ramBuffer, true, 20, 65536},
      {115, &SystemDlgRecord::hdBuffer, true, 20, 262144},
      {118, &SystemDlgRecord::vipBuffer, true, 20, 262144},
      {120, &SystemDlgRecord::recordBuffer, true, 20, 262144},
      {122, &SystemDlgRecord::bufferNumber, true, 2, 9},
      {140, &SystemDlgRecord::realtimeBuffer, false, 0, 0},
      {146, &SystemDlgRecord::previewTime, true, 1, 60},
  };
  *count = static_cast<int>(sizeof edits / sizeof edits[0]);
  return edits;
}

// Each table row pairs two buttons with the edit, member and setting they drive. A halving row at
// 32768 goes to 65536 on "+" when plusUpTo is 32768, and a further "+" leaves it there.
int SystemDlgStep(SystemDlgRecord& r, int buttonId) {
  struct Step {
    int minus, plus, edit;
    int32_t SystemDlgRecord::*member;
    int32_t Settings::*setting;
    bool halving;         // else minus/plus one
    int32_t minusFrom;    // the "-" acts when the value is at least this
    int32_t plusUpTo;     // the "+" acts when the value is at most this
  };
  static const Step steps[] = {
      {123, 124, 114, &SystemDlgRecord::ramBuffer, &Settings::RamBuffer, true, 512, 32768},
      {125, 126, 115, &SystemDlgRecord::hdBuffer, &Settings::TestBuffer, true, 512, 131072},
      {127, 128, 118, &SystemDlgRecord::vipBuffer, &Settings::StudioBuffer, true, 512, 131072},
      {133, 134, 120, &SystemDlgRecord::recordBuffer, &Settings::RecordBuffer, true, 512, 131072},
      {136, 137, 122, &SystemDlgRecord::bufferNumber, &Settings::BufferNumber, false, 3, 8},
      {142, 143, 140, &SystemDlgRecord::realtimeBuffer, &Settings::RealtimeBuffer, true, 4096, 16738},
  };
  for (const Step& s : steps) {
    if (buttonId != s.minus && buttonId != s.plus) continue;
    int32_t& v = r.*s.member;
    if (buttonId == s.minus && v >= s.minusFrom) v = s.halving ? v / 2 : v - 1;
    if (buttonId == s.plus && v <= s.plusUpTo) v = s.halving ? v * 2 : v + 1;
    // Written even when the limit stopped the step, so setting and member agree after any known
    // button.
    TheSettings.*s.setting = v;
    return s.edit;
  }
  return 0;
}

// The record is not touched here: the caller must put the chosen folder into it, or a later
// ApplySystemDlg writes the old folder back over the setting.
int SystemDlgBrowse(int buttonId, std::string* chosen) {
  struct Browse {
    int button;
    std::string Settings::*setting;
    int title, filter, edit;
  };
  static const Browse rows[] = {
      {129, &Settings::ImportDirectory, 61298, 61265, 101},
      {130, &Settings::HDDirectory, 61294, 61262, 104},
      {138, &Settings::AltHDDirectory, 61294, 61262, 109},
      {131, &Settings::RamDirectory, 61296, 61263, 106},
      {139, &Settings::AltRamDirectory, 61296, 61263, 112},
      {132, &Settings::VipDirectory, 61297, 61264, 108},
      {145, &Settings::SessionDirectory, 61372, 61354, 144},
  };
  for (const Browse& b : rows) {
    if (b.button != buttonId) continue;
    // A reference to the live setting, so ChooseSystemDirectory changes it in place.
    std::string& setting = TheSettings.*b.setting;
    if (!ChooseSystemDirectory(b.title, setting, b.filter)) return 0;
    if (chosen) *chosen = setting;
    return b.edit;
  }
  return 0;
}

int ChooseSystemDirectory(int titleId, std::string& path, int filterId) {
  FileDialogPath.clear();
  // The trim works on path itself and stays even after a cancel: "/audio/" becomes "/audio", while
  // the size test keeps "/" whole.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  // The chooser gets a copy, so path takes a new folder only after OK.
  std::string directory = path;
  std::string name = "DUMMY.XXX";
  if (!ChooseFile(titleId, directory, &name, filterId)) return 0;
  // The result comes from the global FileDialogPath, cleared above; the file's name is dropped and
  // only its folder kept.
  path = GetPathDir(FileDialogPath);
  return 1;
}

UndoDlgRecord FillUndoDlg() {
  const Settings& s = TheSettings;
  // Filled by position: the order must follow UndoDlgRecord, where levels stands between the VIP
  // and RAM switches.
  return {(s.UndoFlags & UNDO_HD) != 0, (s.UndoFlags & UNDO_VIP) != 0, s.UndoLevels,
          (s.UndoFlags & UNDO_RAM) != 0};
}

void ApplyUndoDlg(const UndoDlgRecord& r) {
  Settings& s = TheSettings;
  SetBit(s.UndoFlags, UNDO_HD, r.hdUndo);
  SetBit(s.UndoFlags, UNDO_VIP, r.vipUndo);
  SetBit(s.UndoFlags, UNDO_RAM, r.ramUndo);
  s.UndoLevels = r.levels;
}
