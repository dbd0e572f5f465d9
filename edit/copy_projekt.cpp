// Save As of an HD project: its data lives in channel files named after the
// project, so a new name means a new project whose files are copies. This is
// the part of the editing area's copy that Save As needs. ui thread.
#include "edit/copy_projekt.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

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
  request.np_Name = split.name + split.extension;
  request.np_Directory = split.directory;
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = show;
  request.np_Rate = p->pi_Rate;
  if (checkSpace && !CheckDiskSpace(p, &request)) return 0;
  std::error_code ec;
  const std::string written = std::filesystem::exists(path, ec) ? std::string() : path;
  ProjektInfo* made = MakeProjekt(&request);
  if (!made) {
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
    DiscardCopy(made);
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
  if (!SaveProjekt(made)) {
    DiscardCopy(made, written);
    return 0;
  }
  made->pi_Changes = 0;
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
