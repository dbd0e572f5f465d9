// Save As of an HD project: its data lives in channel files named after the
// project, so a new name means a new project whose files are copies. This is
// the part of the editing area's copy that Save As needs. ui thread.
#include "edit/copy_projekt.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "model/soundfile/convert.h"
#include "model/base/list.h"
#include "model/services/views.h"
#include "model/services/mixer.h"
#include "model/soundfile/openfile.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/projfile/comment_file.h"
#include "model/projfile/projfile.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/project/objects.h"
#include "model/project/undo.h"
#include "model/project/rename.h"
#include "model/project/replace_commit.h"
#include "model/store/editmark.h"
#include "platform/sys/writer_tag.h"
#include "model/project/viewsection.h"
#include "platform/ui/messages.h"
#include "shell/document.h"

namespace {

// Any open project (the source too) whose file is path: its channel files
// would be overwritten by the copy's.
bool PathOfOpenProjekt(const std::string& path) {
  if (!TheSampleBase) return false;
  for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p))
      if (SameFilePath(ProjektFilePath(p), path)) return true;
  return false;
}

// A copy that could not be written goes again, with its channel files and,
// when the path was free before, the project file the save may have put
// there (else it would name channel files that are gone).
void DiscardCopy(ProjektInfo* made, const std::string& path = {}) {
  for (int n = 0; n < TrackCount(made); ++n) DeleteTrackFiles(made, n);
  if (!path.empty()) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  // Its window must not try to write it once more on the way out.
  made->pi_Flags |= PIF_READONLY;
  CloseProjektWindow(made);
}

// The files a project of name in dir has: its project file, then each
// track's channel file (a wave project's wave) and overview.
std::vector<std::string> FilesOf(const std::string& dir, const std::string& name, uint32_t flags, int tracks) {
  std::vector<std::string> files(1);
  BuildPathTo(dir, name, files.front());
  for (int n = 0; n < tracks; ++n) {
    std::string channel, overview;
    files.push_back(MakeSampleFileName(dir, name, n, channel, flags, tracks, ""));
    files.push_back(MakeOverviewFileName(dir, name, n, overview));
  }
  return files;
}

// The name the copy is written under until it is whole: beside the one the
// user chose, this running copy's own (its writer tag), none of its files
// there yet. Only the finished copy takes the user's names, in one step, so
// that a failure or a kill never leaves half a file under them.
std::string WorkingName(const SplitPath& split, uint32_t flags, int tracks) {
  std::string name;
  for (int n = 1; n < 1000; ++n) {
    name = split.name + "~" + WriterTag() + (n > 1 ? "-" + std::to_string(n) : "") + split.extension;
    std::vector<std::string> files = FilesOf(split.directory, name, flags, tracks);
    files.push_back(UnfinishedEditMarkPath(files.front()));
    std::error_code ec;
    if (std::none_of(files.begin(), files.end(), [&ec](const std::string& f) { return std::filesystem::exists(f, ec); }))
      break;
  }
  return name;
}

}  // namespace

int CopyPhysicalProjektToFile(ProjektInfo* p, const std::string& path, int checkSpace, int show) {
  SampleInfo* first = p ? GetTrack(p, 0) : nullptr;
  if (!first || p->pi_Kind != PROJEKT_PHYSICAL) return 0;
  if (PathOfOpenProjekt(path)) {
    MessageBoxId(61990, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  const SplitPath split = SplitFilePath(path);
  NewProjekt request{};
  request.np_Length = p->pi_Size;
  request.np_Bits = first->si_Bits;
  request.np_Mode = first->si_Flags & ~(MEM_MONO | MEM_LEFT | MEM_RIGHT);
  request.np_Tracks = TrackCount(p);
  const std::string finalName = split.name + split.extension;
  request.np_Name = WorkingName(split, request.np_Mode, request.np_Tracks);
  request.np_Directory = split.directory;
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = show;
  request.np_Rate = p->pi_Rate;
  if (checkSpace && !CheckDiskSpace(p, &request)) return 0;
  // Noted before its first file is made, so that a start after a kill
  // removes what the copy wrote and finishes a rename it began; locked once
  // made, so that no start takes them from a copy that goes on.
  std::vector<std::string> working = FilesOf(split.directory, request.np_Name, request.np_Mode, request.np_Tracks);
  const std::string workingFile = working.front();
  const std::vector<std::string> targets = FilesOf(split.directory, finalName, request.np_Mode, request.np_Tracks);
  working.push_back(UnfinishedEditMarkPath(workingFile));
  for (const std::string& target : targets) working.push_back(ReplaceNoteTemp(target));
  NoteWorkingFiles(workingFile, working, targets);
  ProjektInfo* made = MakeProjekt(&request);
  LockWorkingFiles(workingFile);
  if (!made) {
    ForgetWorkingFiles(workingFile);
    if (!NewProjektRefusedAsHeld()) MessageBoxId(61240, MB_OK);
    return 0;
  }
  made->pi_Displays = p->pi_Displays;
  made->pi_DisplayMode = p->pi_DisplayMode;
  made->pi_ShowGrid = p->pi_ShowGrid;
  made->pi_ActiveDisplay = 0;
  SetProjektRate(made, p->pi_Rate);

  SampleInfo* to = GetTrack(made, 0);
  bool whole = true;
  for (SampleInfo* from = first; from && to; from = NextEntry(from), to = NextEntry(to))
    if (!CopySampleData(from, to, 0, 0, from->si_Length, 61318)) whole = false;
  // A copy missing data the source could not give is no saved project.
  if (!whole) {
    MessageBoxText("The project could not be read completely; the copy was not written.");
    DiscardCopy(made, workingFile);
    ForgetWorkingFiles(workingFile);
    return 0;
  }
  MarkActiveSection(made);
  ResetViewSections(made);
  CopyViewRecords(p, made);
  CopyRangesInSpan(p, made, 0, p->pi_Size, EntryCopy::Exact);
  CopyCursorsInSpan(p, made, 0, p->pi_Size, EntryCopy::Exact);
  CopyAutomationSpan(p, made, 0, p->pi_Size, 0, 0, TrackCount(p));
  made->pi_RangeInfo.ri_Left = made->pi_RangeInfo.ri_Right = p->pi_RangeInfo.ri_Left;
  made->pi_HasFile = 1;
  // Whole and on the disk under the working names, its project file too;
  // then every file takes the user's name in one change.
  const int renamed = SaveProjekt(made) ? RenameProjektsOver({{made, finalName}}) : 0;
  if (renamed == 0) {
    DiscardCopy(made, workingFile);
    ForgetWorkingFiles(workingFile);
    return 0;
  }
  if (renamed < 0) {
    // Stuck between the renames: the commit note finishes them at the next
    // open or start; the window goes without writing anything.
    made->pi_Changes = 0;
    made->pi_Flags |= PIF_READONLY;
    CloseProjektWindow(made);
    return 0;
  }
  // A project file named like its wave but for the case ("copy.wav" beside
  // "copy.WAV") is taken for the wave by the rename and keeps its working
  // name: it is written under its own name, and the working one goes.
  std::error_code ec;
  if (std::filesystem::exists(workingFile, ec) && (!SaveProjekt(made) || !RemoveFileExact(workingFile, 0))) {
    made->pi_Changes = 1;
    return 0;
  }
  ForgetWorkingFiles(workingFile);
  made->pi_Changes = 0;
  UpdateProjektTitle(made, 1);
  // Its window was shown, and may have been drawn, before the data was in.
  RedrawProjekt(made);

  ChangeObjectsToProjekt(p, made, 0, 1);
  CopyCommentFile(made, path, CommentFilePath(ProjektFilePath(p)), CommentFilePath(path));
  return 1;
}

int edit::CopyRangeToNewProjekt(ProjektInfo* p, const std::string& path) {
  SampleInfo* first = p ? GetTrack(p, 0) : nullptr;
  if (!first || p->pi_Kind != PROJEKT_PHYSICAL) return 0;
  const int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  if (left >= right) return MsgNoRangeMarked();
  const bool hd = (first->si_Flags & MEM_HD) != 0;
  const SplitPath split = SplitFilePath(path);
  NewProjekt request{};
  request.np_Length = right - left;
  request.np_Bits = first->si_Bits;
  request.np_Mode = first->si_Flags & ~(MEM_MONO | MEM_LEFT | MEM_RIGHT | MEM_EXISTING);
  request.np_Tracks = TrackCount(p);
  request.np_Name = split.name + (hd ? ".HDP" : ".RAP");
  request.np_Directory = split.directory;
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = 1;
  request.np_Rate = p->pi_Rate;
  request.np_UntilSaved = hd ? 1 : 0;
  if (PathOfOpenProjekt(request.np_Directory + request.np_Name)) {
    MessageBoxId(61990, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (!CheckDiskSpace(p, &request)) return 0;
  ProjektInfo* made = MakeProjekt(&request);
  if (!made) {
    if (!NewProjektRefusedAsHeld()) MessageBoxId(61240, MB_OK);
    return 0;
  }
  SetProjektRate(made, p->pi_Rate);
  bool whole = true;
  SampleInfo* to = GetTrack(made, 0);
  for (SampleInfo* from = first; from && to; from = NextEntry(from), to = NextEntry(to)) {
    const int32_t channels = std::max(from->si_Channels, 1);
    if (!CopySampleData(from, to, left * channels, 0, (right - left) * channels, 61318)) whole = false;
  }
  if (!whole) {
    MessageBoxText("The range could not be read completely; the copy was not written.");
    DiscardCopy(made);
    return 0;
  }
  ResetViewSections(made);
  CopyRangesInSpan(p, made, left, right);
  CopyCursorsInSpan(p, made, left, right);
  CopyAutomationSpan(p, made, left, right, 0, 0, TrackCount(p));
  made->pi_RangeInfo.ri_Left = made->pi_RangeInfo.ri_Right = 0;
  made->pi_HasFile = 1;
  if (hd) {
    if (!SaveProjekt(made)) {
      DiscardCopy(made);
      return 0;
    }
    made->pi_Changes = 0;
  } else {
    made->pi_Changes++;
  }
  // Its window was shown, and may have been drawn, before the data was in.
  RedrawProjekt(made);
  return 1;
}
