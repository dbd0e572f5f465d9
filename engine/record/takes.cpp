// Record projects and takes. ui thread.
#include "engine/record/takes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

#include "edit/objects.h"
#include "engine/record/recordunit.h"
#include "engine/record/state.h"
#include "engine/services/control.h"
#include "engine/services/sync.h"
#include "engine/services/video.h"
#include "model/base/numbered_name.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/projekt_claim.h"
#include "model/project/ranges.h"
#include "model/project/undo.h"
#include "model/project/unfinished_edit.h"
#include "model/project/viewsection.h"
#include "model/project/vipinsert.h"
#include "model/project/viptypes.h"
#include "model/services/shell.h"
#include "model/services/views.h"
#include "model/store/overview.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/text.h"

namespace {

bool PlayAlong() { return (TheSettings.Flags & kPlayAlongMask) != 0; }
bool PunchMode() { return (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH) != 0; }

int32_t AutoCrossfade(const ProjektInfo* vip) {
  if (!vip || !vip->pi_AutoCrossfade) return 0;
  return static_cast<int32_t>(static_cast<double>(vip->pi_Rate) * TheSettings.CrossFadeTime * 0.001);
}

// Entries of a take lie where the project reaches only once the take is
// made: they are made with the project's length raised to them.
PlayListEntry* NewEntryAt(ProjektInfo* p, bool range, int32_t start, int32_t end, int32_t low, int32_t high,
                          const std::string& name) {
  if (!p) return nullptr;
  EntryDescriptor d{start, end, low, high, name.c_str()};
  const int32_t size = p->pi_Size;
  p->pi_Size = std::max({size, start, end});
  PlayListEntry* e = range ? NewRangeEntry(p, &d) : NewCursorEntry(p, &d);
  p->pi_Size = size;
  return e;
}

std::string TakeName(int32_t n) { return "Take" + std::to_string(n); }

bool AnyFileOf(const std::string& directory, const std::string& name, uint32_t flags, int tracks) {
  std::string path;
  if (::access(BuildPathTo(directory, name, path).c_str(), F_OK) == 0) return true;
  for (int n = 0; n < tracks; ++n) {
    if (::access(MakeSampleFileName(directory, name, n, path, flags, tracks, "").c_str(), F_OK) == 0) return true;
    if (::access(MakeOverviewFileName(directory, name, n, path).c_str(), F_OK) == 0) return true;
  }
  return false;
}

// A new record project never takes the name of files on the disk (the take
// of an earlier session that a saved VIP still plays): the number at the end
// of the name counts on to the first name none of its files uses.
std::string FreeRecordName(const std::string& directory, const std::string& name, uint32_t flags, int tracks) {
  if (!AnyFileOf(directory, name, flags, tracks)) return name;
  return NextFreeNumberedName(name, [&](const std::string& n) { return AnyFileOf(directory, n, flags, tracks); });
}

int32_t HighestOfList(CountedList* list, int32_t best) {
  for (auto* e = FirstEntry<PlayListEntry>(&list->list); e; e = NextEntry(e))
    best = std::max(best, TakeNumberOfEntry(e));
  return best;
}

void ForEachRecordTrack(RecordUnit* u, void (*f)(SampleInfo*, int32_t), int32_t length) {
  if (u->ru_Track) f(u->ru_Track, length);
  if (u->ru_TrackRight) f(u->ru_TrackRight, length);
}

// The track and its level 1 brought back to length values, their files cut
// to it (also what was written behind the length and never counted).
void CutTrackTo(SampleInfo* track, int32_t length) {
  SetSampleSize(track, length);
  FitSampleFile(track);
  if (SampleInfo* level = track->si_Overview) {
    SetSampleSize(level, OverviewLength(length));
    FitSampleFile(level);
  }
}

// Level 1 of an appended track continues the group of 128 values its kept
// data left open.
void StartOverviewGroup(RecordUnit* u, SampleInfo* track, int side) {
  u->ru_PendingPeak[side] = 0;
  SampleInfo* level = track ? track->si_Overview : nullptr;
  const int32_t open = track ? track->si_Length % OVERVIEW_FACTOR : 0;
  u->ru_PendingValues = open;
  if (!level || open == 0 || !(track->si_Flags & MEM_HD)) return;
  const int lbps = level->si_BytesPerSample;
  const int64_t at = static_cast<int64_t>(track->si_Length / OVERVIEW_FACTOR) * lbps;
  if (lbps == 4) {
    float v = 0;
    if (ReadPosition(level, &v, 4, at)) u->ru_PendingPeak[side] = static_cast<int32_t>(v);
  } else if (lbps == 2) {
    int16_t v = 0;
    if (ReadPosition(level, &v, 2, at)) u->ru_PendingPeak[side] = v;
  }
}

void SetTakeInfo(PlayListEntry* e, int32_t track, int32_t time, int64_t position) {
  if (!e) return;
  e->ple_Flags |= PLE_TAKE;
  e->ple_OrgTrack = track;
  e->ple_TakeTime = time;
  e->ple_OrgPosition = position;
}

// The objects a take insertion made: on tracks first.. of the VIP, at
// position, playing project p. Each gets its track's take colour.
void ColourTakeObjects(ProjektInfo* vip, ProjektInfo* p, int first, int32_t position, bool stereoTrack,
                       bool counted) {
  const int tracks = TrackCount(p);
  for (int k = 0; k < tracks; ++k) {
    SampleInfo* t = GetTrack(vip, first + k);
    if (!t) break;
    const int v = first + k;
    const int row = stereoTrack ? v % 4 : (v / 2) % 4;
    const int column = counted ? NextTakeColourColumn(v) : 0;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Position == position && o->ple_Projekt == p) o->ple_ForeColor = counted ? GetPaletteColor(row, column) : 0;
  }
}

// The take objects with their take fields: the last made and its partner.
void PlaceTakeObjects(ProjektInfo* vip, ProjektInfo* p, int32_t q, int v, uint32_t colourMode, int locked,
                      int32_t t) {
  TheSampleBase->sb_ActivePhysProjekt = p;
  PlayListEntry* last = InsertProjektObjects(vip, q, v, 0, 0xC0C0C0, locked, nullptr);
  if (!last) return;
  ColourTakeObjects(vip, p, v, q, (p->pi_Mode & MEM_STEREO) != 0, colourMode != 0);
  const int32_t track = v + (last->ple_Group ? 1 : 0);
  SetTakeInfo(last, track, t, q);
  last->ple_Flags &= ~PLE_TAKE;
  if (last->ple_Group) SetGroupTakeInfo(vip, last, v, t, q);
}

}  // namespace

uint32_t GetPaletteColor(int row, int column) {
  const int k = column & 15;
  int r, g, b;
  switch (row & 3) {
    case 0: r = 255 - 16 * k, g = 8 * k, b = 8 * k; break;
    case 1: r = 8 * k, g = 8 * k, b = 255 - 16 * k; break;
    case 2: r = 128 - 6 * k, g = 8 * k, b = 128 - 6 * k; break;
    default: r = 8 * k, g = 128 - 6 * k, b = 128 - 6 * k; break;
  }
  return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 | static_cast<uint32_t>(b & 0xFF) << 16;
}

int NextTakeColourColumn(int track) {
  int32_t& counter = TakeColourCounters[((track % 16) + 16) % 16];
  const int column = counter;
  counter = (counter + 1) % 16;
  return column;
}

void ClearRecordTargetFlags() {
  if (!TheSampleBase) return;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    p->pi_Flags &= ~PIF_RECORDTARGET;
}

int32_t TakeNumberOfEntry(const PlayListEntry* e) {
  if (!e) return 0;
  const char* n = e->ple_Name;
  if (std::strlen(n) < 4) return 0;
  for (int i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(n[i])) != "take"[i]) return 0;
  long v = 0;
  for (const char* c = n + 4; *c >= '0' && *c <= '9'; ++c) {
    v = v * 10 + (*c - '0');
    if (v > 0x7FFFFFFF) return 0;
  }
  return static_cast<int32_t>(v);
}

int32_t FindHighestTakeNumber(ProjektInfo* p) {
  if (!p) return 0;
  int32_t best = HighestOfList(&p->pi_Ranges, 0);
  best = HighestOfList(&p->pi_Cursors, best);
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) best = HighestOfList(&t->si_Objects, best);
  return best;
}

int GetFirstRecordTrack(ProjektInfo* p) {
  if (!p) return -1;
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++i)
    if (t->si_TrackFlags & TRK_RECORD) return i;
  return -1;
}

int GetTrackOfRecordUnit(RecordUnit* u) {
  if (!u || !u->ru_Vip) return -1;
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&u->ru_Vip->pi_Tracks.list); t; t = NextEntry(t), ++i)
    if ((t->si_TrackFlags & TRK_RECORD) && t->si_InputDevice == u->ru_Index) return i;
  return -1;
}

void SetGroupTakeInfo(ProjektInfo* p, PlayListEntry* object, int32_t track, int32_t time, int32_t position) {
  if (!p || !object) return;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o != object && o->ple_Group == object->ple_Group) {
        o->ple_OrgTrack = track;
        o->ple_TakeTime = time;
        o->ple_OrgPosition = position;
        return;
      }
}

void RemoveTakesBeyondEnd() {
  if (!TheSampleBase) return;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) {
    for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r;) {
      auto* next = NextEntry(r);
      if ((r->ple_Flags & PLE_TAKE) && (r->ple_StartSample >= p->pi_Size || r->ple_EndSample >= p->pi_Size))
        DeleteRangeEntry(p, r);
      r = next;
    }
  }
}

void MarkPunchUndoLevel(ProjektInfo* vip) {
  if (!vip || vip->pi_UndoList.count == 0) return;
  for (auto* l = FirstEntry<ProjektInfo>(&vip->pi_UndoList.list); l; l = NextEntry(l)) l->pi_PunchUndoMark = 0;
  FirstEntry<ProjektInfo>(&vip->pi_UndoList.list)->pi_PunchUndoMark = 1;
}

void RollBackToPunchUndoLevel(ProjektInfo* vip) {
  if (!vip) return;
  // Newest first in the list: the levels before the marked one are newer.
  ProjektInfo* marked = nullptr;
  for (auto* l = FirstEntry<ProjektInfo>(&vip->pi_UndoList.list); l; l = NextEntry(l))
    if (l->pi_PunchUndoMark) marked = l;
  if (!marked) return;
  marked->pi_PunchUndoMark = 0;
  while (auto* newest = FirstEntry<ProjektInfo>(&vip->pi_UndoList.list)) {
    if (newest == marked) break;
    DeleteUndoProjekt(newest, vip);
  }
  vip->pi_UndoPosition = 0;
  RestoreUndoProjekt(vip);
  RedrawProjekt(vip);
}

void RestoreProjektWindow(ProjektInfo* p) {
  if (!p) return;
  if (p->pi_Kind == PROJEKT_PHYSICAL) RedrawProjekt(p);
}

int CreateRecordProjekt(RecordUnit* u, int, ProjektInfo* projekt) {
  if (!u) return 0;
  u->ru_VipPosition = 0;
  u->ru_TakeRange.ed_Start = -1;
  const bool dialog = projekt == nullptr || projekt->pi_RecordMark <= 1;
  const bool floatRecord = (TheSettings.Flags & FLAGS_RECORD_FLOAT) != 0;
  if (ProjektInfo* p = u->ru_Projekt) {
    SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
    const bool is24 = first && first->si_BytesPerSample == 4;
    if (p->pi_Flags & PIF_RECORDTARGET) {
      MessageBoxId(337, 0);
      return 0;
    }
    if (floatRecord && !is24) {
      MessageBoxId(294, 0);
      return 0;
    }
    if (!floatRecord && is24) {
      MessageBoxId(293, 0);
      return 0;
    }
    const uint32_t d = (u->ru_Flags ^ p->pi_Mode) & ~MEM_MONO & ~MEM_EXISTING & ~MEM_NAMED;
    if (d) {
      const uint32_t layout = dialog ? 0x2C0u : 0xC0u;
      if (d & layout)
        AskQuestion(FillResText(61418, {p->pi_Name}), 61419, 61368);
      else if (d & 0x3u)
        AskQuestion(FillResText(61420, {p->pi_Name}), 61419, 61368);
      else
        MessageBoxText((d & MEM_WAVE) ? "Warnung Modus ge\xC3\xA4ndert, anderes Wave" : "Modus ge\xC3\xA4ndert, unbekannt");
      return 0;
    }
    // A take into a project that holds takes already is marked as a take
    // too: a crash then reopens it with the take's message, its earlier takes
    // being whole, not with that of an edit over older samples.
    MarkTakeUnfinished(p);
    p->pi_Flags |= PIF_RECORDTARGET;
  } else {
    NewProjekt request{};
    request.np_Length = 0;
    request.np_Kind = PROJEKT_PHYSICAL;
    request.np_Show = 1;
    request.np_Tracks = u->ru_Channels;
    request.np_Bits = floatRecord ? 24 : u->ru_Bits;
    request.np_Rate = (TheSettings.Flags & FLAGS_RECORD_RESAMPLE) ? 44100 : u->ru_Rate;
    request.np_Mode = u->ru_Flags;
    request.np_Directory = (u->ru_Flags & MEM_HD) ? TheSettings.HDDirectory : TheSettings.RamDirectory;
    const bool trackName = projekt && projekt->pi_RecordMark > 1;
    request.np_Name = trackName ? std::string(u->ru_FileName) : RecordName;
    // A first recording goes into the record folder the settings name, which
    // a new installation has not made yet.
    EnsureDirectory(request.np_Directory);
    // The names of a VIP's record tracks are the VIP's own (its tracks find
    // their projects by them); the record dialog's name counts on.
    if (!trackName) {
      request.np_Name = FreeRecordName(request.np_Directory, request.np_Name, u->ru_Flags, u->ru_Channels);
      RecordName = request.np_Name;
    }
    ProjektInfo* made = MakeProjekt(&request);
    if (!made) {
      if (!NewProjektRefusedAsHeld()) MessageBoxId(61240, 0);
      return 0;
    }
    // Held from before its first byte: another copy opening the take while
    // it grows opens it read-only, never mends or truncates it as a take a
    // crash cut short.
    if (made->pi_Mode & MEM_HD) {
      std::string projektFile;
      ClaimProjektFiles(made, BuildPathTo(made->pi_Directory, made->pi_Name, projektFile));
      if (made->pi_Flags & PIF_READONLY) {
        CloseProjektWindow(made);
        return 0;
      }
    }
    u->ru_Projekt = made;
    made->pi_Unit = UNIT_SMPTE;
    SmpteFrameRate = 25;
    SetProjektRate(made, request.np_Rate);
    // The take's wave files name their real format, and a project file names
    // the files, before the first buffer: a take cut short by a crash reopens
    // from its project file with what reached the disk (the unfinished-edit
    // mark that the first write sets gives it the lengths its files hold).
    if (made->pi_Mode & MEM_HD) {
      for (auto* t = FirstEntry<SampleInfo>(&made->pi_Tracks.list); t; t = NextEntry(t)) UpdateWaveHeader(t);
      WriteProjekt(made);
      MarkTakeUnfinished(made);
    }
    made->pi_Flags |= PIF_RECORDTARGET;
    MarkActiveSection(made);
    ResetViewSections(made);
  }
  if (TheSettings.Flags & FLAGS_CREATE_VIP_OBJECT) {
    if (projekt && projekt->pi_Kind == PROJEKT_VIRTUAL) {
      u->ru_Vip = projekt;
      if (IsStereoVIP(projekt)) {
        u->ru_VipPosition += TheSettings.StartPauseSamples;
      } else {
        u->ru_VipPosition = projekt->pi_RangeInfo.ri_Left;
        if (PunchMode()) {
          PlayListEntry* pi = nullptr;
          for (auto* c = FirstEntry<PlayListEntry>(&projekt->pi_Cursors.list); c && !pi; c = NextEntry(c))
            if (c->ple_Flags & CURSOR_PUNCHIN) pi = c;
          u->ru_PunchIn = u->ru_VipPosition = pi ? pi->ple_StartSample : projekt->pi_RangeInfo.ri_Left;
          u->ru_PunchPosition = projekt->pi_RangeInfo.ri_Left;
        }
      }
    } else if (!u->ru_Vip) {
      NewProjekt request{};
      request.np_Kind = PROJEKT_VIRTUAL;
      request.np_Show = 1;
      const bool mono = u->ru_Channels == 1 && !(u->ru_Flags & MEM_STEREO);
      request.np_Tracks = mono ? 2 : u->ru_Channels;
      request.np_Bits = 16;
      request.np_Rate = (TheSettings.Flags & FLAGS_RECORD_RESAMPLE) ? 44100 : u->ru_Rate;
      request.np_Mode = 1;
      request.np_VIPType = (u->ru_Flags & MEM_STEREO) ? 4 : mono ? 0 : 1;
      request.np_FirstRecordTrack = u->ru_Channels;
      request.np_Directory = TheSettings.VipDirectory;
      // Never a second window of a name an open VIP has.
      request.np_Name = FreeVipName(RecordVipName);
      EnsureDirectory(request.np_Directory);
      ProjektInfo* v = MakeProjekt(&request);
      if (!v) {
        if (!NewProjektRefusedAsHeld()) MessageBoxId(61240, 0);
        return 0;
      }
      u->ru_Vip = v;
      v->pi_Unit = UNIT_SMPTE;
      SmpteFrameRate = 25;
      SetProjektRate(v, u->ru_Rate);
      SetDefaultRecordTracks(v);
      MarkActiveSection(v);
      ResetViewSections(v);
      ApplyVIPDefaults(v);
      v->pi_RecordMark = 1;
    }
  }
  ProjektInfo* target = u->ru_Projekt;
  u->ru_Track = FirstEntry<SampleInfo>(&target->pi_Tracks.list);
  u->ru_TrackRight = TrackCount(target) >= 2 && u->ru_Track ? NextEntry(u->ru_Track) : nullptr;
  u->ru_Overview = u->ru_Track ? u->ru_Track->si_Overview : nullptr;
  u->ru_OverviewRight = u->ru_TrackRight ? u->ru_TrackRight->si_Overview : nullptr;
  if (!u->ru_Track) return 0;
  u->ru_FloatTrack = u->ru_Track->si_BytesPerSample == 4 ? 1 : 0;
  u->ru_WriteBytes = static_cast<int64_t>(u->ru_Track->si_Length) * u->ru_Track->si_BytesPerSample;
  // Chunks behind a wave's data (kept in memory, written behind the take when
  // it is made) leave the file first: a header that names samples before they
  // are written must never name those chunks' bytes.
  for (SampleInfo* t : {u->ru_Track, u->ru_TrackRight}) {
    SIExtension* ext = t && (t->si_Flags & MEM_WAVE) && (t->si_Flags & MEM_HD) ? t->si_Extension : nullptr;
    if (!ext || !ext->se_File) continue;
    const int64_t end = ext->se_DataOffset + u->ru_WriteBytes;
    if (mmioLength(ext->se_File) <= end) continue;
    if (SetFileSize(&ext->se_File, end, ext->se_Path) != end) return 0;
    ext->se_TrailerAt = -1;
    // The header names the data alone, as it does while the take grows.
    if (!DeclareWaveData(t, u->ru_WriteBytes)) return 0;
  }
  const int lbps = u->ru_Overview ? u->ru_Overview->si_BytesPerSample : 2;
  u->ru_PeakWriteBytes = static_cast<int64_t>(u->ru_Track->si_Length / OVERVIEW_FACTOR) * lbps;
  u->ru_Size = u->ru_SavedSize = target->pi_Size;
  u->ru_Length = u->ru_SavedLength = u->ru_Track->si_Length;
  StartOverviewGroup(u, u->ru_Track, 0);
  if (u->ru_TrackRight) StartOverviewGroup(u, u->ru_TrackRight, 1);
  u->ru_PeakRemainder = u->ru_PendingValues;
  u->ru_CarryFrames = 0;
  u->ru_Vari = VarispeedState{};
  auto fileOf = [](SampleInfo* s) { return s && s->si_Extension ? s->si_Extension->se_File : nullptr; };
  u->ru_FileLeft = fileOf(u->ru_Track);
  u->ru_FileRight = fileOf(u->ru_TrackRight);
  u->ru_PeakFileLeft = fileOf(u->ru_Overview);
  u->ru_PeakFileRight = fileOf(u->ru_OverviewRight);
  return 1;
}

void CutObjectsUnderTake(ProjektInfo* vip, int firstTrack, int trackCount, int32_t a, int32_t b, int32_t c) {
  if (!vip) return;
  const int32_t f = a + c - b;
  const int32_t x = AutoCrossfade(vip);
  const int32_t g = x / 2;
  // The right piece of a cut: starts at f - g with a crossfade, else at f.
  auto cutStart = [&](PlayListEntry* o) {
    const int32_t to = x > 0 ? f - g : f;
    const int32_t delta = to - o->ple_Position;
    if (delta <= 0) return;
    o->ple_StartSample += delta;
    o->ple_Position += delta;
    ShiftObjectOriginalPosition(o, delta);
    if (x > 0) {
      o->ple_FadeIn = x;
      o->ple_Flags |= PLE_CROSSFADE;
      o->ple_FadeCurveState = 0;
    }
  };
  for (int k = 0; k < trackCount; ++k) {
    SampleInfo* t = GetTrack(vip, firstTrack + k);
    if (!t) break;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o;) {
      auto* next = NextEntry(o);
      const int32_t P = o->ple_Position, E = o->ple_EndPosition;
      if (P < a - x && E > f) {
        if (SplitObject(vip, t, o, a, 0)) {
          PlayListEntry* right = NextEntry(o);
          if (x > 0) {
            o->ple_EndSample += g;
            o->ple_EndPosition += g;
            o->ple_FadeOut = x;
          }
          if (right) {
            cutStart(right);
            next = NextEntry(right);
          }
        }
      } else if (P >= a - x && P < f + x && E > f + x) {
        cutStart(o);
      } else if (P >= a - x && P < f + x && E <= f + x) {
        DeleteObject(t, o);
      }
      o = next;
    }
  }
}

void MakePunchTake(RecordUnit* u) {
  if (!u || !u->ru_Projekt) return;
  ProjektInfo* p = u->ru_Projekt;
  ProjektInfo* vip = (TheSettings.Flags & FLAGS_CREATE_VIP_OBJECT) ? u->ru_Vip : nullptr;
  const auto t = static_cast<int32_t>(std::time(nullptr));
  u->ru_TakeNumber = std::max(FindHighestTakeNumber(p), FindHighestTakeNumber(vip));
  const int32_t x = AutoCrossfade(u->ru_Vip);
  const int32_t o = (TheSettings.Flags & 0x204) ? TheSettings.RecordWhilePlayOffset : 0;
  const int32_t n = ++u->ru_TakeNumber;
  RecordUnit* w = GetRecordUnitOfProjekt(u->ru_Vip);
  const int32_t wpos = w ? w->ru_VipPosition : u->ru_VipPosition;
  const int32_t s = o + u->ru_TakeStart, e = o + u->ru_TakeStop;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  NewEntryAt(p, false, s, s, -30000, 30000, TakeName(n));
  PlayListEntry* range =
      NewEntryAt(p, true, s, e, first ? first->si_Min : -30000, first ? first->si_Max : 30000, TakeName(n));
  if (vip) {
    int h = vip->pi_RecordMark > 1 ? GetTrackOfRecordUnit(u) : GetFirstRecordTrack(vip);
    if (h < 0) h = 0;
    SetTakeInfo(range, h, t, wpos);
    CutObjectsUnderTake(vip, h, TrackCount(p), wpos + x / 2, s + x / 2, e - x / 2);
    // The objects play the take range: the project's current range.
    if (range) p->pi_CurrentRange = range;
    TheSampleBase->sb_ActivePhysProjekt = p;
    // The project reaches the take only when the recording ends (and the
    // buffer holding the punch-out is stored right after this): the objects
    // are made with its length raised to the take's end.
    const int32_t size = p->pi_Size;
    p->pi_Size = std::max({size, u->ru_Size, e});
    PlayListEntry* last = InsertProjektObjects(vip, wpos, h, 0, 0xC0C0C0, 0, nullptr);
    p->pi_Size = size;
    if (last) {
      last->ple_OrgTrack = h + (last->ple_Group ? 1 : 0);
      last->ple_TakeTime = t;
      last->ple_OrgPosition = wpos;
      if (last->ple_Group) SetGroupTakeInfo(vip, last, h, t, wpos);
    }
  }
  if (u->ru_Master && vip) CreateUndoProjekt(vip);
}

void FinishRecording(RecordUnit* u, int keep) {
  if (!u || !u->ru_Projekt) return;
  ProjektInfo* p = u->ru_Projekt;
  ProjektInfo* vip = (TheSettings.Flags & FLAGS_CREATE_VIP_OBJECT) ? u->ru_Vip : nullptr;
  const bool punch = PunchMode();
  const bool hd = (u->ru_Flags & MEM_HD) != 0;
  const bool done = punch && (u->ru_PunchState == PUNCH_AFTER || u->ru_PunchState == PUNCH_BEFORE);
  const auto t = static_cast<int32_t>(std::time(nullptr));
  int v = 0;
  if (vip) {
    v = vip->pi_RecordMark > 1 ? GetTrackOfRecordUnit(u) : GetFirstRecordTrack(vip);
    if (v < 0) v = 0;
  }
  if (!PlayAlong()) {
    if (HasVideoLink(nullptr)) {
      StopVideo(nullptr);
      CloseStandaloneVideo();
    }
    SyncStopClockOutput();
    CmSendStop();
  }

  if (!keep) {
    ForEachRecordTrack(u, CutTrackTo, u->ru_SavedLength);
    p->pi_Size = u->ru_SavedSize;
    if (vip && punch && u->ru_PunchIns > 0) {
      RemoveTakesBeyondEnd();
      if (u->ru_Master) RollBackToPunchUndoLevel(vip);
    }
    if (vip) ActivateProjektWindow(vip);
    return;
  }

  ++KeptTakes;
  if (HasVideoLink(nullptr)) CopyVideoLinkToProjekt(vip ? vip : p);
  u->ru_TakeNumber = std::max(FindHighestTakeNumber(p), FindHighestTakeNumber(vip));
  const int32_t o = PlayAlong() ? TheSettings.RecordWhilePlayOffset : 0;
  const int32_t n = ++u->ru_TakeNumber;
  const int32_t s = o + (punch ? u->ru_TakeStart : u->ru_SavedSize);
  int32_t e = punch ? std::min(o + u->ru_TakeStop, u->ru_Size) : u->ru_Size;
  // A take shorter than the offset holds nothing.
  const bool empty = e <= s;
  if (empty) e = s;
  const int32_t length = e - s;

  // The project takes the recorded length first: the take's entries then
  // lie inside it.
  ForEachRecordTrack(u, CutTrackTo, u->ru_Length);
  p->pi_Size = u->ru_Size;
  MarkActiveSection(p);
  ResetViewSections(p);
  for (SampleInfo* track : {u->ru_Track, u->ru_TrackRight}) {
    if (!track || u->ru_Length <= 0) continue;
    if (hd) {
      if (track->si_Overview) CalcGraphicData(track->si_Overview, 0, track->si_Overview->si_Length, 0);
    } else {
      const int32_t from = u->ru_SavedLength / OVERVIEW_FACTOR * OVERVIEW_FACTOR;
      UpdateTrackGraphicData(track, from, u->ru_Length - from, 0);
    }
  }
  if (!hd) ++p->pi_Changes;

  PlayListEntry* range = nullptr;
  if (!done && !empty) {
    NewEntryAt(p, false, s, s, -30000, 30000, TakeName(n));
    SampleInfo* first = u->ru_Track;
    range = NewEntryAt(p, true, s, e, first->si_Min, first->si_Max, TakeName(n));
    if (vip) {
      RecordUnit* w = GetRecordUnitOfProjekt(vip);
      SetTakeInfo(range, v, t, static_cast<int64_t>(w ? w->ru_VipPosition : u->ru_VipPosition) - AutoCrossfade(vip) / 2);
    }
  }
  RedrawCursorBar(p);

  if (vip) {
    TheSampleBase->sb_ActivePhysProjekt = p;
    int32_t q = GetLastObjectEnd(vip);
    if (IsStereoVIP(vip)) {
      q += TheSettings.StartPauseSamples;
      v = std::max(GetFirstRecordTrack(vip), 0);
    } else {
      v = 0;
      if ((TheSettings.Flags & 0x204) || TrackCount(p) < TrackCount(vip)) {
        v = vip->pi_RecordMark > 1 ? GetTrackOfRecordUnit(u) : GetFirstRecordTrack(vip);
        if (v < 0) v = 0;
        RecordUnit* w = GetRecordUnitOfProjekt(vip);
        q = w ? w->ru_VipPosition : u->ru_VipPosition;
        if (!done && !empty) CutObjectsUnderTake(vip, v, TrackCount(p), q, s, e);
      }
    }
    if (!done && !empty && range) {
      p->pi_CurrentRange = range;
      PlaceTakeObjects(vip, p, q, v, 1, (vip->pi_Flags & 0x80) ? 1 : 0, t);
    } else {
      RedrawProjekt(vip);
    }
    u->ru_TakeEnd = length + q;
    if (!PlayAlong() && !punch && TrackCount(p) >= TrackCount(vip) && !empty) {
      NewEntryAt(vip, false, q, q, -30000, 30000, TakeName(n));
      NewEntryAt(vip, true, q, GetLastObjectEnd(vip), -30000, 30000, TakeName(n));
      RedrawCursorBar(vip);
    }
    CreateUndoProjekt(vip);
    RestoreProjektWindow(vip);
    ActivateProjektWindow(vip);
    RedrawProjekt(p);
  } else {
    RestoreProjektWindow(p);
  }
  if (hd) WriteProjekt(p);
}
