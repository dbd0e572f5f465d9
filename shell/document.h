#pragma once
// The project side of a project document: the guards and enable rules the
// command handlers use, the questions asked when a project window closes,
// and saving. The window side (frame, view) is shell/ui. ui thread.
#include <string>

#include "model/services/shell.h"  // SaveOrSaveAs, WriteProjekt of the model
#include "shell/commands.h"

struct ProjektInfo;

// Guards: 1 to go on, 0 after having told the user.
int CheckPhysicalWritable(ProjektInfo* projekt);
int CheckWritable(ProjektInfo* projekt);

// Enable rules: each leaves the command alone unless "Flags" asks to grey
// unavailable commands (FLAGS_DISABLE_UNAVAILABLE).
void UpdatePhysicalWritable(ProjektInfo* projekt, CmdUI& ui);
void UpdateNotReadOnlyHD(ProjektInfo* projekt, CmdUI& ui);
void UpdatePhysicalNonEmpty(ProjektInfo* projekt, CmdUI& ui);
void UpdateEffectTarget(ProjektInfo* projekt, CmdUI& ui);
void UpdateSelectedObjects(ProjektInfo* projekt, CmdUI& ui);
void UpdateVirtual(ProjektInfo* projekt, CmdUI& ui);
void UpdateVirtualRange(ProjektInfo* projekt, CmdUI& ui);
// Paste: the clipboard project of the project's kind has something in it,
// and the project takes it (not read-only, not that clipboard itself).
void UpdatePaste(ProjektInfo* projekt, CmdUI& ui);
// A project that is not read-only.
void UpdateWritable(ProjektInfo* projekt, CmdUI& ui);
// A command that can act only while `available` (a marker to remove, a range
// stored to fetch): greyed otherwise, as the rules above grey theirs.
void UpdateAvailable(bool available, CmdUI& ui);

int CountSelectedObjects(ProjektInfo* projekt);
bool HasRange(const ProjektInfo* projekt);
bool HasWritableRange(const ProjektInfo* projekt);
bool IsHDProjekt(const ProjektInfo* projekt);
// "Preview", "Undo", "Clip", "VirtClip": never asked about at closing.
bool IsUnaskedSpecialName(const std::string& name);

// What closing a project window may do, and why not.
enum class CloseAnswer {
  Close,
  RefusedPlaying,   // playback was running: stopped, the user closes again
  RefusedUsed,      // a VIP plays from it: its window was minimised
  RefusedByUser,    // Cancel or Escape on the save question
  RefusedSaveFailed,
};
// Asks what a project window's closing must ask. minimise is called for a
// project that a VIP uses. Writes an HD project's file first; a failure is
// reported by the writer and keeps the window.
CloseAnswer CanCloseProjekt(ProjektInfo* projekt, void (*minimise)(ProjektInfo*));
// Releases a project whose window has closed: the active physical project and
// the current project forget it, playback stops, the project is deleted.
void ReleaseDocumentProjekt(ProjektInfo* projekt);

// Saving. Each gives 1 on success, 0 when nothing (or not everything) was written.
int UpdateHDProjektFile(ProjektInfo* projekt);
// Writes the project to its file (the model's WriteProjekt comes here).
int ShellWriteProjekt(ProjektInfo* projekt, SaveAsForm form, VipFileGeneration generation);
// File > Save (the model's SaveOrSaveAs comes here).
int ShellSaveOrSaveAs(ProjektInfo* projekt);
int SaveProjektAs(ProjektInfo* projekt, int n);
int CopyRangeAs(ProjektInfo* projekt);
// The project's file: its directory and name.
std::string ProjektFilePath(const ProjektInfo* projekt);
// Both paths name the same file (also when it does not exist yet).
bool SameFilePath(const std::string& a, const std::string& b);
// The comment file of a project path: directory and name with ".ASC".
std::string CommentFilePath(const std::string& projektPath);
