#pragma once
// The "System" and "Undo Options" dialogs without their windows: each works
// on a record filled from the settings and written back only on OK; the
// browse and step buttons of "System" act on the live settings at once.
// shell/ui/option_dialogs.h shows them. ui thread.
#include <cstdint>
#include <string>

struct SystemDlgRecord {
  std::string importDirectory;   // edit 101
  std::string hdDirectory;       // 104
  std::string ramDirectory;      // 106
  std::string vipDirectory;      // 108
  int32_t ramBuffer = 0;         // 114, 20..65536
  int32_t hdBuffer = 0;          // 115, 20..262144
  int32_t vipBuffer = 0;         // 118, 20..262144
  int32_t recordBuffer = 0;      // 120, 20..262144
  int32_t bufferNumber = 0;      // 122, 2..9
  std::string altHdDirectory;    // 109
  std::string altRamDirectory;   // 112
  int32_t disableUnavailable = 0;  // check 262: "Flags" 0x80
  int32_t realtimeBuffer = 0;    // 140, any integer (the engine holds it to its bounds)
  std::string sessionDirectory;  // 144
  int32_t openVipAtStart = 0;    // check 263: "Flags" 0x2000
  int32_t spaceStopsInBackground = 0;  // check 265: "Flags" 0x20000000 clear
  int32_t previewTime = 0;       // 146, 1..60
};

SystemDlgRecord FillSystemDlg();
void ApplySystemDlg(const SystemDlgRecord& r);

// The integer edits of "System": control id, member, bounds (none for the
// real-time buffer). OK reads them in this order and stops at the first bad one.
struct IntEdit {
  int id;
  int32_t SystemDlgRecord::*member;
  bool ranged;
  int32_t lo, hi;
};
const IntEdit* SystemDlgIntEdits(int* count);

// A "-" or "+" button (123..143): changes the member and its live setting
// together; gives the edit id to show the member in, 0 for no such button.
int SystemDlgStep(SystemDlgRecord& r, int buttonId);

// A "?" button (129..145): the folder chooser on the live setting; gives the
// edit id to show the setting in when a folder was chosen, else 0.
int SystemDlgBrowse(int buttonId, std::string* chosen);

// Lets the user pick a folder by choosing any file in it (initial name
// "DUMMY.XXX"); path is the start and, on OK, the chosen folder. One trailing
// "/" is dropped from the start (never from "/" itself). 1 on OK, else 0.
int ChooseSystemDirectory(int titleId, std::string& path, int filterId);

struct UndoDlgRecord {
  int32_t hdUndo = 0;   // check 176 (group "HD-Projects"): "UndoFlags" 0x4
  int32_t vipUndo = 0;  // check 175: 0x1
  int32_t levels = 0;   // edit 177, 1..100
  int32_t ramUndo = 0;  // check 178 (group "RAM-Projects"): 0x2
};
UndoDlgRecord FillUndoDlg();
void ApplyUndoDlg(const UndoDlgRecord& r);
