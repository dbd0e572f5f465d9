#include "view/open_commands.h"

#include <string>

#include "model/base/prim.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/store/sample.h"
#include "model/services/control.h"
#include "model/services/shell.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "view/services/comment.h"
#include "view/services/new_vip_dialog.h"

const uint32_t kNewVipOptionBits[6] = {0x40, 0x80, 0x100, 0x200, 0x400, 0x1000};

namespace {

// The VIP type chosen last in this run.
int g_lastVipType = 0;
void ResetOpenCommands() { g_lastVipType = 0; }
const bool kRegistered = RegisterStateReset(&ResetOpenCommands);

// A project saved with "Show on start" ticked shows its comment once open.
void ShowCommentOnLoading(ProjektInfo* p) {
  if (p && (p->pi_Flags & PIF_SHOWCOMMENT)) ShowCommentOf(p);
}

void OpenChosen(int titleId, std::string& directory, int filterId, int kind, ProjektInfo* vip) {
  std::string name;
  if (!ChooseFile(titleId, directory, &name, filterId)) return;
  const std::string path = FileDialogPath;
  ProjektInfo* opened = OpenPhysProjektFile(path, 1, kind, 1, vip);
  if (!opened) return;
  AddRecentFile(path);
  ShowCommentOnLoading(opened);
}

// The start mode the option word's unit bits stand for (1..5, 0 none).
int StartModeOf(uint32_t word) {
  if (word & 0x2) return 1;
  if (word & 0x4) return 2;
  if (word & 0x8) return 3;
  if (word & 0x10) return 4;
  if (word & 0x20) return 5;
  return 0;
}

}  // namespace

void OpenProjektRAMInto(ProjektInfo* vip) { OpenChosen(61273, TheSettings.RamDirectory, 61263, 1, vip); }
void OpenProjektHDInto(ProjektInfo* vip) { OpenChosen(61274, TheSettings.HDDirectory, 61262, 2, vip); }

void OpenProjektWaveInto(ProjektInfo* vip) {
  std::string name;
  if (!OpenAviFileDialog(61274, nullptr, name, 61265)) return;
  // A wave file opens in place; no recent-file entry.
  OpenPhysProjektFile(FileDialogPath, 1, 32, 1, vip);
}

void OpenProjektVIPFile() {
  std::string name;
  if (!ChooseFile(61272, TheSettings.VipDirectory, &name, 61264)) return;
  const std::string path = FileDialogPath;
  // The control peers hear of the file before it opens.
  CmSendFileLoad(path);
  ShowCommentOnLoading(OpenVIPFile(path, 1));
}

ProjektInfo* NewVirtualProjekt() {
  NewVipDialogRecord r;
  r.type = g_lastVipType;
  for (int i = 0; i < 6; i++) r.options[i] = (TheSettings.NewVipFlags & kNewVipOptionBits[i]) != 0;
  r.startMode = StartModeOf(TheSettings.NewVipFlags);
  r.directory = TheSettings.VipDirectory;
  r.name = FreeVipName(IsMonoVIPType(r.type) ? "NEW.VIP" : "NEW_LR.VIP");
  const VIPType* row = GetVIPType(r.type);
  r.tracks = row ? row->vt_Tracks : 1;
  if (!RunNewVipDialog(r)) return nullptr;
  std::string name = r.name;
  SetExtVIP(name, true);
  // A name another window has (typed, or freed since the dialog opened)
  // would make two windows of one name whose saves go over each other.
  name = FreeVipName(name);
  g_lastVipType = r.type;
  uint32_t word = 1u << r.startMode;
  for (int i = 0; i < 6; i++)
    if (r.options[i]) word |= kNewVipOptionBits[i];
  TheSettings.NewVipFlags = word;
  row = GetVIPType(r.type);
  if (!row) return nullptr;
  NewProjekt request{};
  request.np_Length = 441000;
  request.np_Bits = 16;
  request.np_Mode = MEM_RAM;
  request.np_Tracks = (r.type == 9 || r.type == 10) ? r.tracks : row->vt_Tracks;
  // Every track plays: the first record track lies after the last.
  request.np_FirstRecordTrack = request.np_Tracks;
  request.np_Name = name;
  request.np_Directory = r.directory;
  request.np_Kind = PROJEKT_VIRTUAL;
  request.np_Show = 1;
  request.np_Rate = 44100;
  request.np_VIPType = r.type;
  ProjektInfo* vip = MakeProjekt(&request);
  if (!vip) return nullptr;
  vip->pi_Displays = 1;
  vip->pi_ActiveDisplay = 0;
  SetDefaultRecordTracks(vip);
  MarkActiveSection(vip);
  ResetViewSections(vip);
  ApplyVIPDefaults(vip);
  CreateUndoProjekt(vip);
  return vip;
}
