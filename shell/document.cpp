#include "shell/document.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "model/base/list.h"
#include "model/services/views.h"
#include "model/services/shell.h"
#include "model/project/objects.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/projfile/comment_file.h"
#include "model/projfile/copy_targets.h"
#include "model/projfile/projfile.h"
#include "model/projfile/save_place.h"
#include "model/project/reserved_projekts.h"
#include "model/project/scratch_projekts.h"
#include "model/soundfile/wavchunks.h"
#include "model/store/sample.h"
#include "model/store/write_failure.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "res/text.h"
#include "shell/playback.h"
#include "shell/services/edit.h"
#include "shell/services/range_copy.h"
#include "shell/services/vip_projekts.h"
#include "shell/recent_files.h"

namespace {

bool GreyUnavailable() { return (TheSettings.Flags & FLAGS_DISABLE_UNAVAILABLE) != 0; }

void Rule(CmdUI& ui, bool enabled) {
  if (GreyUnavailable()) ui.Enable(enabled);
}

bool IsPhysical(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_PHYSICAL; }
bool IsVirtual(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }
bool IsReadOnlyHD(const ProjektInfo* p) { return IsHDProjekt(p) && (p->pi_Flags & PIF_READONLY); }

std::string FullPath(const ProjektInfo* p) { return ProjektFilePath(p); }

constexpr int kMsgProjektFileNotWrittenAtClose = 62443;

// The read-only state of a VIP or RAM project, whose data is all in its one
// file (an HD project's stays what its files allow).
void SetReadOnly(ProjektInfo* p, bool readOnly) {
  if (IsHDProjekt(p)) return;
  p->pi_Flags = readOnly ? (p->pi_Flags | PIF_READONLY) : (p->pi_Flags & ~PIF_READONLY);
  if (IsPhysical(p))
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
      t->si_TrackFlags = readOnly ? (t->si_TrackFlags | TRK_READONLY) : (t->si_TrackFlags & ~TRK_READONLY);
}
bool SameFile(const std::string& a, const std::string& b) { return SameFilePath(a, b); }

// The open project, other than self, whose file is path.
ProjektInfo* OpenProjektWithFile(const std::string& path, const ProjektInfo* self) {
  if (!TheSampleBase) return nullptr;
  for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p))
      if (p != self && SameFile(FullPath(p), path)) return p;
  return nullptr;
}

std::vector<std::pair<ProjektInfo*, std::string>> PhysicalNames() {
  std::vector<std::pair<ProjektInfo*, std::string>> names;
  if (!TheSampleBase) return names;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    names.emplace_back(p, FullPath(p));
  return names;
}

}  // namespace

std::string ProjektFilePath(const ProjektInfo* p) {
  std::string dir = p->pi_Directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + p->pi_Name;
}

bool SameFilePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::absolute(a, ec).lexically_normal() ==
         std::filesystem::absolute(b, ec).lexically_normal();
}

bool IsHDProjekt(const ProjektInfo* p) { return IsPhysical(p) && (p->pi_Mode & MEM_HD); }

bool IsUnaskedSpecialName(const std::string& name) {
  return name == "Preview" || name == "Undo" || name == "Clip" || name == "VirtClip";
}

int CheckPhysicalWritable(ProjektInfo* p) {
  if (!IsPhysical(p)) {
    MessageBoxId(61254, MB_OK);
    return 0;
  }
  if (p->pi_Flags & PIF_READONLY) {
    MessageBoxId(61369, MB_OK);
    return 0;
  }
  return 1;
}

int CheckWritable(ProjektInfo* p) {
  if (!p) return 0;
  if (p->pi_Flags & PIF_READONLY) {
    MessageBoxId(61369, MB_OK);
    return 0;
  }
  return 1;
}

int CountSelectedObjects(ProjektInfo* p) {
  if (!IsVirtual(p)) return 0;
  int n = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) ++n;
  return n;
}

bool HasRange(const ProjektInfo* p) {
  return p && p->pi_RangeInfo.ri_Left < p->pi_RangeInfo.ri_Right;
}

bool HasWritableRange(const ProjektInfo* p) {
  return HasRange(p) && !(p->pi_Flags & PIF_READONLY);
}

void UpdatePhysicalWritable(ProjektInfo* p, CmdUI& ui) {
  Rule(ui, IsPhysical(p) && p->pi_Size > 0 && !IsReadOnlyHD(p));
}

void UpdateNotReadOnlyHD(ProjektInfo* p, CmdUI& ui) { Rule(ui, p && !IsReadOnlyHD(p)); }

void UpdatePhysicalNonEmpty(ProjektInfo* p, CmdUI& ui) { Rule(ui, IsPhysical(p) && p->pi_Size > 0); }

void UpdateEffectTarget(ProjektInfo* p, CmdUI& ui) {
  const bool physical = IsPhysical(p) && p->pi_Size > 0 && !IsReadOnlyHD(p) && HasRange(p);
  const bool virt = IsVirtual(p) && p->pi_Size > 0 && CountSelectedObjects(p) > 0;
  Rule(ui, physical || virt);
}

void UpdateSelectedObjects(ProjektInfo* p, CmdUI& ui) { Rule(ui, CountSelectedObjects(p) != 0); }

void UpdateVirtual(ProjektInfo* p, CmdUI& ui) { Rule(ui, IsVirtual(p)); }

void UpdateVirtualRange(ProjektInfo* p, CmdUI& ui) { Rule(ui, IsVirtual(p) && HasRange(p)); }

void UpdatePaste(ProjektInfo* p, CmdUI& ui) {
  const ProjektInfo* clip = p ? GetClipProjekt(p->pi_Kind) : nullptr;
  Rule(ui, clip && clip->pi_Size > 0 && clip != p && !(p->pi_Flags & PIF_READONLY));
}
void UpdateWritable(ProjektInfo* p, CmdUI& ui) { Rule(ui, p && !(p->pi_Flags & PIF_READONLY)); }

void UpdateAvailable(bool available, CmdUI& ui) { Rule(ui, available); }

CloseAnswer CanCloseProjekt(ProjektInfo* p, void (*minimise)(ProjektInfo*)) {
  if (!p) return CloseAnswer::Close;
  if (EngineIsPlaybackRunning()) {
    EngineStopPlay();
    return CloseAnswer::RefusedPlaying;
  }
  if (IsProjektUsed(p)) {
    if (minimise) minimise(p);
    return CloseAnswer::RefusedUsed;
  }
  if (IsHDProjekt(p)) {
    // The file is written while the window still exists, so that a failure
    // can keep the project open instead of being lost on the way out.
    StoreWriteFailureAtClose closing;
    if ((p->pi_Flags & PIF_READONLY) || ShellWriteProjekt(p, SaveAsForm::Plain, VipFileGeneration::Current))
      return CloseAnswer::Close;
    // Sample data that did not reach the disk stays in the open project
    // (its box said so).
    if (StoreWriteFailed()) return CloseAnswer::RefusedSaveFailed;
    // Only the project file could not be written where it is (its folder or
    // its file no longer takes writes): kept open for ever, the program could
    // not even be quit. The user saves a copy elsewhere or lets the file keep
    // what it held.
    switch (AskQuestion3(FillResText(kMsgProjektFileNotWrittenAtClose, {FullPath(p)}), 61281, 61368, 61282)) {
      case IDOK:
        return SaveProjektAs(p, 0) ? CloseAnswer::Close : CloseAnswer::RefusedSaveFailed;
      case IDIGNORE:
        return CloseAnswer::Close;
      default:
        return CloseAnswer::RefusedByUser;
    }
  }
  if (p->pi_Changes != 0 && !IsUnaskedSpecialName(p->pi_Name)) {
    // A language file may give this text any "%": it is filled, never a format.
    switch (AskQuestion3(FillResText(61280, {p->pi_Name}), 61281, 61368, 61282)) {
      case IDOK:
        if (!SaveProjektAs(p, 0)) return CloseAnswer::RefusedSaveFailed;
        break;
      case IDIGNORE:
        break;
      default:
        return CloseAnswer::RefusedByUser;
    }
  }
  return CloseAnswer::Close;
}

void ReleaseDocumentProjekt(ProjektInfo* p) {
  if (!p) return;
  p->pi_Frame = nullptr;
  p->pi_View = nullptr;
  if (TheSampleBase) TheSampleBase->sb_ActivePhysProjekt = nullptr;
  EngineStopPlay();
  CurrentProjekt = nullptr;
  DeleteProjekt(p);
}

int UpdateHDProjektFile(ProjektInfo* p) {
  if (!p) return 0;
  if (IsVirtual(p)) return 0;
  if (!IsHDProjekt(p)) return IsPhysical(p) ? 1 : 0;
  if (!SaveProjekt(p)) return 0;
  p->pi_Changes = 0;
  return 1;
}

int ShellWriteProjekt(ProjektInfo* p, SaveAsForm form, VipFileGeneration generation) {
  if (!p) return 0;
  int ok = 0;
  if (IsPhysical(p)) {
    ok = (p->pi_Flags & PIF_WAVEFILE)
             ? WriteWaveFile(std::string(BuildPath(p->pi_Directory, p->pi_Name)), p)
             : SaveProjekt(p);
  } else if (IsVirtual(p)) {
    ok = SaveVIP(p, static_cast<int>(form), static_cast<int>(generation));
  }
  if (ok) p->pi_Changes = 0;
  return ok ? 1 : 0;
}

int ShellSaveOrSaveAs(ProjektInfo* p) {
  if (!p) return 0;
  // A read-only VIP or RAM project (its file may not be written there) is
  // saved elsewhere; an HD project's file names channel files that stay
  // where they are, and read-only it is not written.
  if (p->pi_HasFile && !(!IsHDProjekt(p) && (p->pi_Flags & PIF_READONLY)))
    return ShellWriteProjekt(p, SaveAsForm::Plain, VipFileGeneration::Current);
  return SaveProjektAs(p, 0);
}

std::string CommentFilePath(const std::string& projektPath) {
  std::string path = projektPath;
  return SetExtASC(path, true);
}

int SaveProjektAs(ProjektInfo* p, int n) {
  if (!p) return 0;
  std::string directory = VisibleProjektDirectory(p->pi_Directory);
  std::string name = p->pi_Name;
  int filter = 61263;
  if (IsHDProjekt(p)) filter = 61262;
  else if (IsPhysical(p) && (p->pi_Flags & PIF_WAVEFILE)) filter = 61265;
  else if (IsVirtual(p)) filter = 61429;
  if (!ChooseFile(61293, directory, &name, filter)) return 0;
  std::string path = FileDialogPath;
  const int chosenFilter = LastFilterIndex;
  if (IsHDProjekt(p)) {
    SetExtHDP(path, false);
  } else if (IsPhysical(p)) {
    SetExtRAP(path, false);
  } else {
    SetExtVIP(path, false);
  }

  if (OpenProjektWithFile(path, p)) {
    MessageBoxId(61990, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // An HD project opened read only does not write its own file: rather than
  // asking to replace it and then writing nothing, the user hears why and
  // where a copy can go instead.
  if (IsReadOnlyHD(p) && SameFile(path, FullPath(p))) {
    MessageBoxText("The HD project\n" + FullPath(p) +
                   "\nis open read only: its own file is not written, so nothing was saved.\n"
                   "Choose another name in File > Save Project As..., and a copy is written there.");
    return 0;
  }
  // Another file of that name is replaced only when the user says so; the
  // project's own file is simply saved again.
  // The project file of a wave that another copy has open in place is that
  // copy's: its overview and project would be written under it.
  if (!MayReplaceWaveProjektFile(path)) return 0;
  if (!MayReplaceFile(path, IsHDProjekt(p) || p->pi_HasFile ? FullPath(p) : std::string())) return 0;
  // So are the other files the save makes beside it (a copy's channel files
  // or wave, overviews, the comment): each one there is asked about by name.
  const bool ownFile = (IsHDProjekt(p) || p->pi_HasFile) && SameFile(path, FullPath(p));
  if (!ownFile && !MayReplaceCompanionFiles(p, path)) return 0;

  // An HD project's data lives in its own files: Save As writes a copy and
  // the open project stays what it was.
  if (IsHDProjekt(p)) {
    // Onto its own file the copy would overwrite the files it copies from.
    if (SameFile(path, FullPath(p))) return ShellWriteProjekt(p, SaveAsForm::Plain, VipFileGeneration::Current);
    return CopyProjektToFile(p, path, 1, 1, 1) ? 1 : 0;
  }

  std::vector<std::pair<ProjektInfo*, std::string>> namesBefore;
  if (IsVirtual(p)) {
    namesBefore = PhysicalNames();
    if (!Service<ShellVipProjekts>::Get().RenameVIPProjekts(p, path)) return 0;
    RedrawProjekt(p);
  }

  const std::string oldComment = CommentFilePath(FullPath(p));
  const std::string newComment = CommentFilePath(path);
  const SplitPath split = SplitFilePath(path);
  const std::string oldName = p->pi_Name;
  const std::string oldDirectory = p->pi_Directory;
  const int32_t oldHasFile = p->pi_HasFile;
  p->pi_Name = split.name + split.extension;
  p->pi_Directory = split.directory;
  p->pi_HasFile = 1;
  // A read-only VIP's or RAM project's copy under a new name is the user's
  // new file, and writable.
  const uint32_t oldFlags = p->pi_Flags;
  SetReadOnly(p, false);
  if (!ShellWriteProjekt(p, static_cast<SaveAsForm>(n),
                         chosenFilter == 2 ? VipFileGeneration::Version2 : VipFileGeneration::Current)) {
    p->pi_Name = oldName;
    p->pi_Directory = oldDirectory;
    p->pi_HasFile = oldHasFile;
    SetReadOnly(p, (oldFlags & PIF_READONLY) != 0);
    if (IsVirtual(p)) {
      // The companions keep their new names (their files were renamed on
      // disk); the user must know which they are.
      std::string renamed;
      for (const auto& [projekt, before] : namesBefore)
        if (FullPath(projekt) != before) renamed += "\n" + before + " -> " + FullPath(projekt);
      if (!renamed.empty()) MessageBoxText(std::string(ResText(61991)) + renamed);
    }
    UpdateProjektTitle(p, 1);
    return 0;
  }
  // Unless it went over a file the user protected (which stays protected):
  // saved again, that file would be replaced unasked.
  if (ProjektSaveRefusal(p)) SetReadOnly(p, true);
  CopyCommentFile(p, path, oldComment, newComment);
  if (IsVirtual(p)) AddToRecentFileList(path);
  UpdateVIPsOfProjekt(p, 1);
  UpdateProjektTitle(p, 1);
  return 1;
}

int CopyRangeAs(ProjektInfo* p) {
  if (!p) return 0;
  if (!HasRange(p)) {
    MsgNoRangeMarked();
    return 0;
  }
  std::string directory;
  std::string name = p->pi_Name;
  int filter = 61264;
  if (IsHDProjekt(p)) {
    directory = TheSettings.AltHDDirectory;
    filter = 61262;
  } else if (IsPhysical(p)) {
    directory = TheSettings.AltRamDirectory;
    filter = 61263;
  } else {
    directory = p->pi_Directory;
  }
  if (!ChooseFile(61293, directory, &name, filter)) return 0;
  const std::string path = FileDialogPath;
  // The copy gets the file; the project it came from keeps its own state.
  if (IsPhysical(p)) return CopyRangeToNewProjekt(p, path) ? 1 : 0;
  UpdateProjektTitle(p, 1);
  return 1;
}
