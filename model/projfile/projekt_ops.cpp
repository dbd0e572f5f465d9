/*
 * Moves, adds and removes whole tracks of physical projects while keeping the sample and overview
 * files on disk named after the project and track position they belong to. Each operation renames
 * a track's files before it changes the track lists, and keeps the former paths so that a later
 * failure can move the files back. Splitting makes a new one-track project and swaps its empty
 * track for the moved one; linking does the reverse and closes the emptied project. Paths and
 * modes still needed after a delete or close are copied beforehand, and the views are reset once
 * the track count is final.
 */
#include "model/projfile/projekt_ops.h"

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/project/fixup.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/rename.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/services/shell.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "model/store/mixinto.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/text.h"

namespace {

// lstat does not follow a symbolic link, so a link whose target is gone still counts as a taken
// name. A path that cannot be looked up at all counts as free.
bool Exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// The 0 lets an int caller refuse in one return statement; SplitProjekt returns a pointer and so
// returns null itself.
int Refuse(int id) {
  MessageBoxId(id, MB_OK);
  return 0;
}

bool IsHd(const ProjektInfo* p) { return (p->pi_Mode & MEM_HD) != 0; }

// The files of a track: the sample file and its level-1 overview file.
struct TrackFiles {
  SIExtension* sample = nullptr;
  SIExtension* overview = nullptr;
};

// A file is reported only when its extension is present and MEM_HD is set, tested on the track for
// the sample and on the overview's own flags for the overview. The pointers still belong to the
// track and must not be used once it is deleted.
TrackFiles FilesOf(SampleInfo* t) {
  TrackFiles f;
  if (t->si_Extension && (t->si_Flags & MEM_HD)) f.sample = t->si_Extension;
  SampleInfo* o = t->si_Overview;
  if (o && o->si_Extension && (o->si_Flags & MEM_HD)) f.overview = o->si_Extension;
  return f;
}

// Full paths. When they record former names, an empty string means the track had no such file.
struct TrackNames {
  std::string sample, overview;
};

// n counts from 0. The flags and the track count enter only the sample file's name, so a track
// that stays at index 0 may still need a rename when its project goes from one track to two or
// back.
TrackNames NamesFor(const std::string& dir, const std::string& name, int n, uint32_t flags, int tracks) {
  TrackNames names;
  MakeSampleFileName(dir, name, n, names.sample, flags, tracks, "");
  MakeOverviewFileName(dir, name, n, names.overview);
  return names;
}

// No file, or a file already under the wanted name, counts as success, so RAM tracks pass through
// unchanged. se_Path changes only after the rename on disk has succeeded, and so keeps naming the
// real file after a failure.
bool RenameOne(SIExtension* ext, const std::string& to) {
  if (!ext || ext->se_Path == to) return true;
  if (!RenameFile(ext->se_Path, to)) return false;
  ext->se_Path = to;
  ext->se_HeaderDirty = 0;
  return true;
}

// Renames a track's files as track n of a project of the given name and
// track count; all or nothing. The old names are left in *old for a later
// move back.
bool RenameTrackFiles(SampleInfo* t, const std::string& dir, const std::string& name, int n, int tracks,
                      TrackNames* old) {
  const TrackFiles f = FilesOf(t);
  const TrackNames to = NamesFor(dir, name, n, t->si_Flags, tracks);
  if (old) {
    old->sample = f.sample ? f.sample->se_Path : "";
    old->overview = f.overview ? f.overview->se_Path : "";
  }
  // Kept apart from *old, which may be null, because undoing a half-done rename needs it in either
  // case.
  const std::string sampleWas = f.sample ? f.sample->se_Path : "";
  if (!RenameOne(f.sample, to.sample)) return false;
  if (!RenameOne(f.overview, to.overview)) {
    RenameOne(f.sample, sampleWas);
    return false;
  }
  return true;
}

// Undoes RenameTrackFiles in reverse order. Its own rename results are not reported.
void RenameTrackFilesBack(SampleInfo* t, const TrackNames& old) {
  const TrackFiles f = FilesOf(t);
  if (f.overview && !old.overview.empty()) RenameOne(f.overview, old.overview);
  if (f.sample && !old.sample.empty()) RenameOne(f.sample, old.sample);
}

// Only unlinks the track: its data and files live on, and the caller must attach it elsewhere or
// delete it.
void DetachTrack(ProjektInfo* p, SampleInfo* t) {
  RemoveNode(t);
  p->pi_Tracks.count--;
}

// The track becomes the last one, so its label index is the new count less one: attached to a
// one-track project it gets index 1.
void AttachTrack(ProjektInfo* p, SampleInfo* t) {
  AddTail(&p->pi_Tracks.list, t);
  p->pi_Tracks.count++;
  SetTrackLabel(t, p->pi_Tracks.count - 1);
}

// The stored end is the track count itself, so this has to run again after each change of that
// count.
void ShowAllTracks(ProjektInfo* p) {
  for (int d = 0; d < kDisplays; d++) {
    p->pi_VisibleStartChannels[d] = 0;
    p->pi_VisibleEndChannels[d] = TrackCount(p);
  }
}

// Base name and extension (with its dot) of a file name.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// Removes a project made empty by a split or link failure: its window and
// whatever files it left.
void DiscardProjekt(ProjektInfo* p) {
  // Path and mode are read before the close, after which p is no longer used.
  const std::string file = p->pi_Directory + p->pi_Name;
  const bool hd = IsHd(p);
  CloseProjektWindow(p);
  if (hd) RemoveFileExact(file, 0);
}

// The files a split writes: the new project's track and project file, the
// remaining project's track and project file. The first that is already
// there under another owner, or empty.
std::string SplitConflict(ProjektInfo* p, const std::string& name1, const std::string& name2) {
  SampleInfo* first = GetTrack(p, 0);
  SampleInfo* last = GetTrack(p, TrackCount(p) - 1);
  // A target that is one of the project's present files is no conflict. A project named
  // "abcdefg1.hdp" is cut to "abcdefg" and gets "abcdefg1.hdp" as its first name, which is its own
  // file.
  std::vector<std::string> own;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    const TrackFiles f = FilesOf(t);
    if (f.sample) own.push_back(f.sample->se_Path);
    if (f.overview) own.push_back(f.overview->se_Path);
  }
  own.push_back(p->pi_Directory + p->pi_Name);
  // Both tracks are named as index 0 of 1, since each is the only track of its project after the
  // split.
  const TrackNames n2 = NamesFor(p->pi_Directory, name2, 0, last->si_Flags, 1);
  const TrackNames n1 = NamesFor(p->pi_Directory, name1, 0, first->si_Flags, 1);
  for (const std::string& target : {n2.sample, n2.overview, p->pi_Directory + name2, n1.sample, n1.overview,
                                    p->pi_Directory + name1}) {
    bool mine = false;
    for (const std::string& o : own) mine = mine || o == target;
    if (!mine && Exists(target)) return target;
  }
  return {};
}

// Splits the last track of a two-track project into a new project; the new
// project, or null with nothing changed.
ProjektInfo* SplitProjekt(ProjektInfo* p, int show) {
  if (TrackCount(p) != 2) {
    Refuse(61239);
    return nullptr;
  }
  auto [base, ext] = SplitName(p->pi_Name);
  // The cut leaves room for the digit within 8 characters: "Recording.hdp" gives "Recordi1.hdp"
  // and "Recordi2.hdp".
  base = base.substr(0, 7);
  const std::string name1 = base + "1" + ext;
  std::string name2 = base + "2" + ext;
  if (IsHd(p)) {
    for (;;) {
      const std::string clash = SplitConflict(p, name1, name2);
      if (clash.empty()) break;
      if (AskQuestion(FillResText(334, {p->pi_Name, clash}), 340, 61368) != 1) return nullptr;
      std::string dir = p->pi_Directory, file;
      if (!ChooseFile(61293, dir, &file, 61262)) return nullptr;
      // Only the file name of the choice is used; the new project stays in the folder of p. The
      // loop then tests the new name as it did the first.
      name2 = GetPathFileName(file);
      SetExtHDP(name2, false);
    }
  }
  SampleInfo* last = GetTrack(p, 1);
  NewProjekt request{};
  // The track made with the new project is thrown away below, so it needs no length; pi_Size is
  // taken from p once the real track is in place.
  request.np_Length = 0;
  request.np_Bits = p->pi_Bits;
  request.np_Mode = p->pi_Mode;
  request.np_Tracks = 1;
  request.np_Name = name2;
  request.np_Directory = p->pi_Directory;
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = show;
  request.np_Rate = p->pi_Rate;
  ProjektInfo* q = MakeProjekt(&request);
  if (!q) {
    if (!NewProjektRefusedAsHeld()) Refuse(61240);
    return nullptr;
  }
  // The new project's own empty track gives way to the moved one.
  SampleInfo* empty = GetTrack(q, 0);
  // The paths are copied because the extensions belong to the track about to be deleted. Its files
  // must be gone before the moved track is renamed as track 0 of the same project.
  const TrackFiles emptyFiles = FilesOf(empty);
  const std::string emptySample = emptyFiles.sample ? emptyFiles.sample->se_Path : "";
  const std::string emptyOverview = emptyFiles.overview ? emptyFiles.overview->se_Path : "";
  DetachTrack(q, empty);
  DeleteOneSample(q, empty);
  if (!emptySample.empty()) RemoveFileExact(emptySample, 0);
  if (!emptyOverview.empty()) RemoveFileExact(emptyOverview, 0);

  TrackNames lastWas;
  // The track is still in p's list here, so a failure leaves p as it was and only q has to go.
  if (!RenameTrackFiles(last, q->pi_Directory, q->pi_Name, 0, 1, &lastWas)) {
    DiscardProjekt(q);
    return nullptr;
  }
  DetachTrack(p, last);
  AttachTrack(q, last);
  const std::string oldName = p->pi_Name;
  if (!RenameProjektFiles(p, name1.c_str())) {
    // The moved track leaves q before q is discarded, so that closing q cannot take it along.
    DetachTrack(q, last);
    RenameTrackFilesBack(last, lastWas);
    AttachTrack(p, last);
    DiscardProjekt(q);
    // The project file was saved with one track before the failed rename.
    if (IsHd(p) && Exists(p->pi_Directory + oldName)) WriteProjekt(p);
    return nullptr;
  }
  q->pi_Displays = p->pi_Displays;
  q->pi_ShowGrid = p->pi_ShowGrid;
  q->pi_DisplayMode = p->pi_DisplayMode;
  q->pi_Size = p->pi_Size;
  // Both projects cover the same span of time, so q gets copies of the ranges and cursors while p
  // keeps its own.
  CopyRangesInSpan(p, q, 0, p->pi_Size, EntryCopy::Exact);
  CopyCursorsInSpan(p, q, 0, p->pi_Size, EntryCopy::Exact);
  q->pi_RangeInfo = p->pi_RangeInfo;
  SetProjektRate(q, p->pi_Rate);
  q->pi_ActiveDisplay = p->pi_ActiveDisplay;
  ShowAllTracks(p);
  ShowAllTracks(q);
  // Raised before it is copied, so that both projects count as changed; RAM projects are not
  // written here and stay that way.
  p->pi_Changes++;
  q->pi_Changes = p->pi_Changes;
  if (IsHd(q)) WriteProjekt(q);
  if (IsHd(p)) WriteProjekt(p);
  RedrawProjekt(p);
  // Its window was shown, and may have been drawn, with the empty track the
  // moved one replaced.
  RedrawProjekt(q);
  return q;
}

bool HasSelectedObjectOf(ProjektInfo* vip, ProjektInfo* p) {
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Projekt == p && (o->ple_Flags & PLE_SELECTED)) return true;
  return false;
}

// Objects of every VIP that play from the moved track now name its new project.
void PointObjectsAt(SampleInfo* moved, ProjektInfo* from, ProjektInfo* to) {
  // Project and sample must both match: objects that play the first track stay with the old
  // project. The sample pointer itself stays valid because the split moves the track rather than
  // copying it.
  for (auto* vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); vip; vip = NextEntry(vip)) {
    bool changed = false;
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
        if (o->ple_Projekt == from && o->ple_Sample == moved) {
          o->ple_Projekt = to;
          changed = true;
        }
    if (changed) {
      // Undo states from before the split would bring back objects that name the old project for
      // the moved track.
      DeleteAllUndoProjekts(vip);
      vip->pi_Changes++;
    }
  }
}

bool EscapePressed() { return Ui().IsKeyDown(VK_ESCAPE); }

}  // namespace

// A project in use by a VIP is refused because nothing here redirects objects; UnlinkVIPProjekts
// does that.
int UnlinkProjekt(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL) return 0;
  if (IsProjektUsed(p)) return Refuse(61334);
  return SplitProjekt(p, 1) ? 1 : 0;
}

void UnlinkVIPProjekts(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL || !TheSampleBase) return;
  // Collected first, because each split adds a project to the very list being walked.
  std::vector<ProjektInfo*> split;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (TrackCount(p) == 2 && HasSelectedObjectOf(vip, p)) split.push_back(p);
  for (ProjektInfo* p : split) {
    // Fetched before the split, after which p has no track 1.
    SampleInfo* moved = GetTrack(p, 1);
    if (ProjektInfo* q = SplitProjekt(p, 0)) PointObjectsAt(moved, p, q);
  }
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      o->ple_Group = 0;
      o->ple_PrevGroup = 0;
      o->ple_Flags &= ~(PLE_SELECTED | PLE_HANDLESSHOWN);
    }
  RedrawProjekt(vip);
}

int LinkProjekts(ProjektInfo* p, ProjektInfo* other) {
  if (!p || !other) return 0;
  if (AskQuestion(FillResText(61414, {p->pi_Name, other->pi_Name}), 61415, 61368) != 1) return 0;
  if (p == other) return Refuse(61287);
  if (p->pi_Kind != PROJEKT_PHYSICAL || other->pi_Kind != PROJEKT_PHYSICAL) return Refuse(61288);
  if (TrackCount(p) != 1 || TrackCount(other) != 1) return Refuse(61239);
  if (IsProjektUsed(p) || IsProjektUsed(other)) return Refuse(61334);
  if (IsHd(p) != IsHd(other)) return Refuse(61289);
  SampleInfo* a = GetTrack(p, 0);
  SampleInfo* b = GetTrack(other, 0);
  if ((a->si_Flags & MEM_STEREO) || (b->si_Flags & MEM_STEREO)) return Refuse(61401);
  if (p->pi_Bits != other->pi_Bits || a->si_Bits != b->si_Bits) return Refuse(61290);
  // Two tracks of one project play at one rate: the other would play at the
  // wrong speed.
  if (GetProjektRate(p) != GetProjektRate(other)) {
    MessageBoxText("Only projects with the same sample rate can be linked");
    return 0;
  }
  const int32_t size = std::max(p->pi_Size, other->pi_Size);
  // At most one of the two is shorter than the maximum: with 1000 and 1500 only the first grows,
  // to 1500. If that fails, x->pi_Size still holds the old length to go back to.
  for (ProjektInfo* x : {p, other})
    if (x->pi_Size < size) {
      if (!SetSampleSize(GetTrack(x, 0), size)) {
        SetSampleSize(GetTrack(x, 0), x->pi_Size);
        return 0;
      }
      x->pi_Size = size;
    }
  TrackNames bWas, aWas;
  if (!RenameTrackFiles(b, p->pi_Directory, p->pi_Name, 1, 2, &bWas)) return 0;
  // A wave-format project names its only track differently from the first of two.
  if (!RenameTrackFiles(a, p->pi_Directory, p->pi_Name, 0, 2, &aWas)) {
    RenameTrackFilesBack(b, bWas);
    return 0;
  }
  // Taken out before other is closed, so that the close does not reach the joined track.
  DetachTrack(other, b);
  AttachTrack(p, b);
  p->pi_Size = size;
  ShowAllTracks(p);
  ResetViewSections(p);
  // Changes of both projects carry over, plus one for the link: 2 and 3 give 6. The other is then
  // set to unchanged before its close.
  p->pi_Changes += other->pi_Changes + 1;
  other->pi_Changes = 0;
  const bool otherHd = IsHd(other);
  const std::string otherFile = other->pi_Directory + other->pi_Name;
  CloseProjektWindow(other);
  if (otherHd) {
    // The file naming both tracks is written before the other project's file is removed.
    WriteProjekt(p);
    RemoveFileExact(otherFile, 0);
  }
  RedrawProjekt(p);
  return 1;
}

int ProjektMono(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL || TrackCount(p) != 2) return 0;
  if (IsProjektUsed(p)) return Refuse(61334);
  SampleInfo* first = GetTrack(p, 0);
  SampleInfo* second = GetTrack(p, 1);
  if (first->si_Flags & MEM_STEREO) return 0;
  if (first->si_BytesPerSample != second->si_BytesPerSample ||
      (first->si_BytesPerSample != 1 && first->si_BytesPerSample != 2)) {
    MessageBoxText("Only 8-bit and 16-bit projects can be made mono.");
    return 0;
  }
  // The second track goes only once the whole of it is in the first.
  // Stopped by Escape or a block that could not be read or written.
  if (!AverageTrackInto(second, first, 0, std::min(first->si_Length, second->si_Length), &EscapePressed)) {
    RedrawProjekt(p);
    return 0;
  }
  // Copied as strings, since the extensions go with the deleted track.
  const TrackFiles f = FilesOf(second);
  const std::string sample = f.sample ? f.sample->se_Path : "";
  const std::string overview = f.overview ? f.overview->se_Path : "";
  DetachTrack(p, second);
  DeleteOneSample(p, second);
  if (!sample.empty()) RemoveFileExact(sample, 0);
  if (!overview.empty()) RemoveFileExact(overview, 0);
  // The remaining track is now the only one, which can give its sample file another name than the
  // first of two has.
  RenameTrackFiles(first, p->pi_Directory, p->pi_Name, 0, 1, nullptr);
  ShowAllTracks(p);
  ResetViewSections(p);
  p->pi_Changes++;
  RedrawProjekt(p);
  return 1;
}

int ProjektStereo(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL || TrackCount(p) != 1) return 0;
  if (IsProjektUsed(p)) return Refuse(61334);
  SampleInfo* first = GetTrack(p, 0);
  if (first->si_Flags & MEM_STEREO) return 0;
  TrackNames firstWas;
  if (!RenameTrackFiles(first, p->pi_Directory, p->pi_Name, 0, 2, &firstWas)) return 0;
  // The copy joins the list only once it is complete, so a failure needs just its deletion and the
  // first track's old names back.
  SampleInfo* second = CreateTrackSamples(p, first, 1);
  if (!second || !CopyTrackData(p, first, second)) {
    if (second) DeleteOneSample(p, second);
    RenameTrackFilesBack(first, firstWas);
    return 0;
  }
  AttachTrack(p, second);
  ShowAllTracks(p);
  CopySectionViewToAllTracks(p, 0);
  p->pi_Changes++;
  RedrawProjekt(p);
  return 1;
}
