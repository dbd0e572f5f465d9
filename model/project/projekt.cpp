#include "model/project/projekt.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "model/project/vip_sources.h"
#include "model/services/views.h"
#include "model/services/engine.h"
#include "model/services/video.h"
#include "model/services/mixer.h"
#include "model/services/plugins.h"
#include "model/services/shell.h"
#include "model/project/objects.h"
#include "model/project/new_projekt_note.h"
#include "model/project/projekt_claim.h"
#include "model/store/overview.h"
#include "model/store/overview_stamp.h"
#include "model/store/pagecache.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/ranges.h"
#include "model/project/scratch_projekts.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/undo.h"
#include "model/project/unfinished_edit.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "model/project/wavmetadata.h"
#include "platform/file/file.h"
#include "platform/file/file_stamp.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"

// Part of the model's run-time state record (model/state), reset with it.
extern uint32_t& g_trackSerial;

namespace {

constexpr const char* kIntern = "INTERN";

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Parameter ids of automation curves 2 to 7 of a new track.
constexpr int32_t kCurveParamIds[6] = {3000, 4000, 5000, 6000, 16000, 16002};

void InitProjektLists(ProjektInfo* p) {
  InitList(&p->pi_Tracks);
  InitList(&p->pi_Ranges);
  InitList(&p->pi_Cursors);
  InitList(&p->pi_UndoList);
  p->pi_CurrentRange = p->pi_CurrentCursor = nullptr;
  p->pi_UndoPosition = 0;
}

}  // namespace

uint32_t NewTrackSerial() { return ++g_trackSerial; }

ProjektInfo* NewProjektRecord() {
  auto* p = NewRecord<ProjektInfo>(MEMTYPE_PI);
  if (!p) return nullptr;
  InitProjektLists(p);
  return p;
}

void FreeProjektRecord(ProjektInfo* p) { DeleteRecord(p, MEMTYPE_PI); }

SampleInfo* GetTrack(ProjektInfo* p, int index) {
  if (!p || index < 0) return nullptr;
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  for (int i = 0; t && i < index; i++) t = NextEntry(t);
  return t;
}

int IsProjektUsed(ProjektInfo* projekt) {
  if (!projekt) return 0;
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
    if (t->si_Users > 0) return 1;
  return 0;
}

bool IsProjektListed(const ProjektInfo* projekt) {
  if (!projekt || !TheSampleBase) return false;
  for (CountedList* l : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&l->list); p; p = NextEntry(p))
      if (p == projekt) return true;
  return false;
}

void SetTrackLabel(SampleInfo* track, int n) {
  if (!track) return;
  track->si_TrackIndex = n;
  const char* format = "Igitt: %2ld";
  long number = n;
  if (track->si_Flags & MEM_STEREO)
    format = "S: %2ld";
  else if (track->si_Flags & MEM_MONO)
    format = "M: %2ld";
  else if (track->si_Flags & MEM_LEFT)
    format = "L: %2ld";
  else if (track->si_Flags & MEM_RIGHT)
    format = "R: %2ld";
  if (format[0] != 'I') number = n + 1;
  std::snprintf(track->si_Label, sizeof track->si_Label, format, number);
}

ProjektInfo* FindProjektByPath(const NewProjekt* request) {
  if (!request || !TheSampleBase) return nullptr;
  // Names that differ only in case are two files here: a project is the one
  // asked for when it has the same path, or when both files are there and are
  // one file (a second name of it, a folder that ignores case).
  const FileStamp asked = StampOf(request->np_Directory + request->np_Name);
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) {
    if (p->pi_Directory == request->np_Directory && p->pi_Name == request->np_Name) return p;
    if (p->pi_Directory == request->np_Directory && SameName(request->np_Name, "clip.hdp") &&
        SameName(p->pi_Name, "clip"))
      return p;
    if (!asked.present) continue;
    const FileStamp open = StampOf(p->pi_Directory + p->pi_Name);
    if (open.present && open.device == asked.device && open.inode == asked.inode) return p;
  }
  return nullptr;
}

ProjektInfo* FindProjektAtPath(const std::string& path, int mask) {
  if (!TheSampleBase || path.empty()) return nullptr;
  // Names that differ only in case are two files: only the project open
  // under exactly that path, or under another name of the same file (a
  // link, a wave opened in place), is the one asked for.
  const std::pair<int, CountedList*> lists[] = {{1, &TheSampleBase->sb_Projekts}, {2, &TheSampleBase->sb_PLProjekts}};
  for (const auto& [bit, list] : lists)
    if (mask & bit)
      for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p))
        if (p->pi_Directory + p->pi_Name == path) return p;
  if (mask & 1)
    if (ProjektInfo* p = ProjektOfFile(path)) return p;
  if (!(mask & 2)) return nullptr;
  const FileStamp asked = StampOf(path);
  if (!asked.present) return nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); p; p = NextEntry(p)) {
    if (!p->pi_HasFile) continue;
    const FileStamp open = StampOf(p->pi_Directory + p->pi_Name);
    if (open.present && open.device == asked.device && open.inode == asked.inode) return p;
  }
  return nullptr;
}

namespace {

// Sample files that hold less than a project file names have shortened their
// tracks (with a message): the project takes the lengths the files hold, the
// longest of them, a shorter track filled with silence up to it; a track that
// cannot grow bounds the project. A length the files do not hold would let an
// edit at the project's end grow every file to it.
int32_t HeldLength(ProjektInfo* p, int32_t requested) {
  int64_t frames = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    frames = std::max<int64_t>(frames, t->si_Length / std::max(1, t->si_Channels));
  if (frames >= requested) return requested;
  int64_t whole = frames;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    const int channels = std::max(1, t->si_Channels);
    if (t->si_Length < frames * channels) SetSampleSize(t, static_cast<int32_t>(frames * channels));
    whole = std::min<int64_t>(whole, t->si_Length / channels);
  }
  return static_cast<int32_t>(whole);
}

// Holds the files a new HD project is about to make: its project file, or
// for a wave project its wave, and every other file of it.
bool ClaimNewFiles(ProjektInfo* p, int tracks, bool untilSaved, std::vector<std::string>* made) {
  std::string projektFile;
  BuildPathTo(p->pi_Directory, p->pi_Name, projektFile);
  std::vector<std::string> files{projektFile};
  for (int n = 0; n < tracks; n++) {
    std::string channel, overview;
    MakeSampleFileName(p->pi_Directory, p->pi_Name, n, channel, p->pi_Mode, tracks, "");
    MakeOverviewFileName(p->pi_Directory, p->pi_Name, n, overview);
    // A wave project's wave is the file its claim follows.
    if (p->pi_Mode & MEM_WAVE)
      files.insert(files.begin(), channel);
    else
      files.push_back(channel);
    files.push_back(overview);
  }
  // Noted before the first of them is made.
  if (untilSaved) {
    std::vector<std::string> noted;
    for (const std::string& file : files)
      if (file != projektFile) noted.push_back(file);
    NoteNewProjektFiles(p, noted, projektFile);
  }
  return ClaimNewProjektFiles(p, files.front(), {files.begin() + 1, files.end()}, projektFile, made);
}

}  // namespace

namespace {
bool g_refusedAsHeld = false;
}  // namespace

bool NewProjektRefusedAsHeld() { return g_refusedAsHeld; }

ProjektInfo* CreateProjekt(NewProjekt* request) {
  g_refusedAsHeld = false;
  SampleBase* sb = TheSampleBase;
  if (!request || !sb) return nullptr;
  const bool vip = request->np_Kind == PROJEKT_VIRTUAL;
  // A count of tracks or a length out of range (a custom VIP count, a reversed
  // track pair) would leave a project without a first track.
  if (request->np_Tracks < 1 || request->np_Tracks > kMaxTracks || request->np_Length < 0 ||
      (request->np_Kind != PROJEKT_PHYSICAL && !vip)) {
    InternalError("Bad request in CreateProjekt", kIntern, __LINE__);
    return nullptr;
  }
  if (!vip && (request->np_Mode & MEM_HD) && FindProjektByPath(request)) {
    MessageBoxId(61235, MB_OK);
    return nullptr;
  }
  ProjektInfo* p = NewProjektRecord();
  if (!p) return nullptr;
  const int tracks = request->np_Tracks;
  p->pi_Rate = request->np_Rate;
  p->pi_Unit = UNIT_SAMPLES;
  p->pi_Kind = request->np_Kind;
  p->pi_BarNumerator = p->pi_BarDenominator = 4;
  p->pi_Tempo = 120.0;
  p->pi_TicksPerBeat = 96;
  p->pi_VideoFlags = 0x18;
  p->pi_VideoFX = 1.0;
  p->pi_FirstRecordTrack = request->np_FirstRecordTrack;
  p->pi_CardMode = VIPCARDS_SINGLE;
  for (int d = 0; d < kDisplays; d++) {
    p->pi_VisibleStartChannels[d] = 0;
    p->pi_VisibleEndChannels[d] = tracks;
  }
  p->pi_Displays = 1;
  p->pi_MixerStartTrack = 0;
  p->pi_CreationTime[0] = p->pi_CreationTime[1] = static_cast<uint32_t>(std::time(nullptr));
  p->pi_Bits = request->np_Bits;
  p->pi_BytesPerSample = BytesPerSample(request->np_Bits);
  p->pi_Mode = request->np_Mode & ~MEM_EXISTING;
  p->pi_NewProjekt = (request->np_Mode & MEM_EXISTING) ? 0 : 1;
  p->pi_RangeInfo.ri_StartChannel = p->pi_RangeInfo.ri_EndChannel = -1;
  p->pi_PrevRangeInfo = p->pi_RangeInfo;

  int32_t keptLength = request->np_Length;
  if (!vip) {
    p->pi_SnapOn = 0;
    p->pi_SnapMode = 3;
    p->pi_SamplesPerBeat = p->pi_Rate * 60.0 / 120.0;
    AddTail(&sb->sb_Projekts.list, p);
    sb->sb_Projekts.count++;
  } else {
    p->pi_SnapOn = 0;
    p->pi_SnapMode = 1;
    p->pi_VIPType = request->np_VIPType;
    p->pi_VIPTypeRow = GetVIPType(request->np_VIPType);
    p->pi_MixHeadroom = p->pi_VIPTypeRow ? p->pi_VIPTypeRow->vt_Headroom : 0;
    p->pi_FullHeightRange = 1;
    AddTail(&sb->sb_PLProjekts.list, p);
    sb->sb_PLProjekts.count++;
    // A VIP's tracks only carry objects, curves and settings.
    request->np_Length = 10;
  }
  p->pi_Name = request->np_Name;
  p->pi_Directory = request->np_Directory;

  const uint32_t kind = CreationKind(request->np_Mode);
  // Every file of a new project is held before the first of them is made or
  // truncated: another copy of the program that has one of them open keeps
  // it as it is, and this one makes nothing.
  std::vector<std::string> made;
  if (!vip && kind == kCreateNewFile && !ClaimNewFiles(p, tracks, request->np_UntilSaved != 0, &made)) {
    g_refusedAsHeld = true;
    DeleteProjekt(p);
    return nullptr;
  }
  // A project that could not be made leaves none of the files it made.
  // They go while still held, so that no other copy's file of that name can
  // be the one removed.
  auto fail = [&] {
    for (const std::string& file : made) ::unlink(file.c_str());
    DeleteProjekt(p);
    return nullptr;
  };
  for (int n = 0; n < tracks; n++) {
    uint32_t flags = vip ? VIPTrackFlags(request->np_VIPType, n) : request->np_Mode;
    std::string path;
    MakeSampleFileName(p->pi_Directory, p->pi_Name, n, path, flags, tracks, "");
    SampleInfo* t = CreateSampleOf(request->np_Length, request->np_Bits, flags, path, 1);
    if (!t) return fail();
    AddTail(&p->pi_Tracks.list, t);
    p->pi_Tracks.count++;
    t->si_Rate = p->pi_Rate;
    t->si_TrackSerial = NewTrackSerial();
    if (vip) {
      t->si_InputDevice = TheSettings.RecordDevice;
      t->si_Pan = VIPTrackPan(request->np_VIPType, n);
      t->si_FileText = MakeTrackFileName(p->pi_Directory + p->pi_Name, n + 1, flags, 0);
    }
    SetTrackLabel(t, n);
    if (!vip) {
      std::string overview;
      MakeOverviewFileName(p->pi_Directory, p->pi_Name, n, overview);
      if (!CreateTrackOverview(t, overview, kind == kCreateExistingFile)) return fail();
    }
  }

  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (int k = 0; k < 6; k++) t->si_Automation[2 + k].as_ParamId = kCurveParamIds[k];
  if (!vip) {
    p->pi_Size = kind == kCreateExistingFile ? HeldLength(p, request->np_Length) : request->np_Length;
  } else {
    ResetProjektMix(p);
    p->pi_Size = keptLength;
    int n = 0;
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), n++)
      if (n >= p->pi_FirstRecordTrack) t->si_TrackFlags |= TRK_MUTE;
  }
  if (!vip) NoteProjektTrackFiles(p);
  // A project whose road writes its project file once it is whole gets
  // none before: a file naming channel files that do not hold it yet.
  if (request->np_Mode == MEM_HD && !request->np_UntilSaved) WriteProjekt(p);
  return p;
}

void DeleteProjekt(ProjektInfo* p) {
  SampleBase* sb = TheSampleBase;
  if (!p) {
    InternalError("No PI in DeleteProjekt", kIntern, __LINE__);
    return;
  }
  ForgetOpenedForVip(p);
  ForgetNewProjektFiles(p);
  // No play unit may render from the project once it is gone.
  ReleaseProjektPlayUnits(p);
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    DeleteAllChains(p);
    FreeProjektMix(p);
  }
  const std::string editMark = UnfinishedEditMarkOf(p);
  const std::vector<std::string> workingFiles = ForgetScratchProjekt(p);
  while (ListNode* n = RemoveHead(&p->pi_Tracks.list)) {
    p->pi_Tracks.count--;
    DeleteOneSample(p, static_cast<SampleInfo*>(n));
  }
  p->pi_Tracks.count = 0;
  // Closed first: a header written at closing would make the file again.
  RemoveWorkingFiles(workingFiles);
  ForgetUnfinishedEditWithoutFile(p, editMark);
  CloseVideoDevice(p);
  FreeEntryList(&p->pi_Ranges);
  FreeEntryList(&p->pi_Cursors);
  p->pi_CurrentRange = p->pi_CurrentCursor = nullptr;
  FreeUndoProjekts(p);
  if (sb) {
    CountedList* list = p->pi_Kind == PROJEKT_VIRTUAL ? &sb->sb_PLProjekts : &sb->sb_Projekts;
    for (auto* q = FirstEntry<ProjektInfo>(&list->list); q; q = NextEntry(q))
      if (q == p) {
        RemoveNode(p);
        if (list->count > 0) list->count--;
        break;
      }
    if (sb->sb_UndoOwner == p) sb->sb_UndoOwner = nullptr;
    // Nothing may keep pointing at the freed record.
    if (sb->sb_ActivePhysProjekt == p) sb->sb_ActivePhysProjekt = nullptr;
  }
  if (CurrentProjekt == p) CurrentProjekt = nullptr;
  if (GlobalNewProjektResult == p) GlobalNewProjektResult = nullptr;
  FreeWavMetadata(p);
  // Its files were written back above: another program may have them now.
  ReleaseProjektFiles(p);
  FreeProjektRecord(p);
  if (sb && sb->sb_Projekts.count == 0 && sb->sb_PLProjekts.count == 0) TrimPageCache();
}

ProjektInfo* OnFileNew() {
  GlobalNewProjektResult = nullptr;
  NewProjekt* request = GlobalNewProjekt;
  if (!request) return nullptr;
  ProjektInfo* p = CreateProjekt(request);
  if (!p) return nullptr;
  MarkActiveSection(p);
  ResetViewSections(p);
  UpdateProjektTitle(p, 1);
  if (!Ui().OpenProjektWindow(p, request->np_Show == 0)) {
    DeleteProjekt(p);
    return nullptr;
  }
  GlobalNewProjektResult = p;
  return p;
}

ProjektInfo* MakeProjekt(NewProjekt* request) {
  GlobalNewProjekt = request;
  OnFileNew();
  ProjektInfo* p = GlobalNewProjektResult;
  GlobalNewProjekt = nullptr;
  GlobalNewProjektResult = nullptr;
  return p;
}

void SetProjektRate(ProjektInfo* p, int32_t rate) {
  if (!p) return;
  p->pi_Rate = rate;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) t->si_Rate = rate;
}

int32_t GetProjektRate(const ProjektInfo* p) { return p ? p->pi_Rate : 1; }

int32_t FramesToSamples(const ProjektInfo* p, int32_t frames) {
  const int64_t fps = SmpteFrameRate > 0 ? SmpteFrameRate : 25;
  return static_cast<int32_t>(static_cast<int64_t>(frames) * GetProjektRate(p) / fps);
}

std::string MakeTrackFileName(const std::string& path, int number, uint32_t flags, int plain) {
  const SplitPath parts = SplitFilePath(path);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(number));
  std::string name = parts.directory + parts.name + hex;
  if (!plain && !(flags & MEM_STEREO)) name += "M";
  return name + ((flags & MEM_HD) ? ".HDP" : ".RAP");
}

SampleInfo* FindTrackOfObject(ProjektInfo* p, PlayListEntry* object) {
  if (!p || !object) return nullptr;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o == object) return t;
  return nullptr;
}

void CloseProjektWindow(ProjektInfo* p) {
  if (!p) return;
  // Without a window there is no document to close it: the project goes now.
  if (!p->pi_Frame)
    DeleteProjekt(p);
  else
    Ui().CloseProjektWindow(p);
}

int ActivateProjektWindow(ProjektInfo* p) {
  if (!p || !p->pi_Frame) return 0;
  // A clip or undo copy just made has taken the focus: the edited project's
  // window gets it back, so its commands reach it again.
  Ui().ActivateProjektWindow(p);
  return 1;
}

namespace {

bool IsListed(CountedList* list, ProjektInfo* p) {
  for (auto* q = FirstEntry<ProjektInfo>(&list->list); q; q = NextEntry(q))
    if (q == p) return true;
  return false;
}

// Asks every project of a list to close; a window may refuse.
void CloseList(CountedList* list) {
  ProjektInfo* p = FirstEntry<ProjektInfo>(&list->list);
  while (p) {
    ProjektInfo* next = NextEntry(p);
    CloseProjektWindow(p);
    // A close may take other projects along; start again from the front then.
    if (next && !IsListed(list, next)) next = FirstEntry<ProjektInfo>(&list->list);
    if (next && IsListed(list, p)) next = NextEntry(p);
    p = next;
  }
}

}  // namespace

int CloseAllProjekts() {
  SampleBase* sb = TheSampleBase;
  if (!sb) return 1;
  CloseList(&sb->sb_PLProjekts);
  CloseList(&sb->sb_Projekts);
  return sb->sb_Projekts.count == 0 && sb->sb_PLProjekts.count == 0 ? 1 : 0;
}

namespace {

void Report(const char* format, const std::string& a, const std::string& b) {
  char buf[1000];
  std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
  MessageBoxText(buf);
}

void CheckProjekt(ProjektInfo* p) {
  const RangeInfo& r = p->pi_RangeInfo;
  const int tracks = p->pi_Tracks.count;
  auto pi = [&](const char* text) { Report("PIError in %s\n%s", p->pi_Name, text); };
  if (tracks <= 0) pi("pi_Mode<=0");
  if (r.ri_Left > r.ri_Right) pi("pi_RangeInfo.ri_Left>pi_RangeInfo.ri_Right");
  if (r.ri_Left < 0) pi("pi_RangeInfo.ri_Left<0");
  if (r.ri_StartChannel > r.ri_EndChannel) pi("pi_RangeInfo.ri_StartChannel>pi_RangeInfo.ri_EndChannel");
  if (r.ri_StartChannel < -1) pi("pi_RangeInfo.ri_StartChannel<-1");
  if (r.ri_EndChannel > tracks - 1) pi("pi_RangeInfo.ri_EndChannel>pi_Mode-1");
  if (p->pi_Displays < 1) pi("pi_Displays<1");
  if (p->pi_Displays > 3) pi("pi_Displays>3");
  for (int d = 0; d < std::clamp(p->pi_Displays, 0, kDisplays); d++)
    if (p->pi_VisibleStartChannels[d] > p->pi_VisibleEndChannels[d])
      pi("pi_VisibleStartChannels>pi_VisibleEndChannels");
  auto nameCheck = [&](PlayListEntry* e) {
    if (strnlen(e->ple_Name, kPleNameSize) >= 30) MessageBoxText("ple_Name to large");
  };
  for (auto* e = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); e; e = NextEntry(e)) nameCheck(e);
  for (auto* e = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); e; e = NextEntry(e)) nameCheck(e);
  if (tracks >= 1000) pi("pi_Mode>999");
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      nameCheck(o);
      auto ple = [&](const char* text) {
        char buf[1000];
        std::snprintf(buf, sizeof buf, "PLE-Error in VIP:%s Track:%ld PLE:%.30s ::\n%s",
                      p->pi_Name.c_str(), static_cast<long>(t->si_TrackIndex), o->ple_Name, text);
        MessageBoxText(buf);
      };
      if (o->ple_StartSample < 0) ple("PLE->ple_StartSample<0");
      if (o->ple_Projekt && o->ple_StartSample > o->ple_Projekt->pi_Size)
        ple("PLE->ple_StartSample>PI->pi_Size");
      if (o->ple_EndSample < 0) ple("PLE->ple_EndSample<0");
    }
}

}  // namespace

int CheckAllProjekts() {
  SampleBase* sb = TheSampleBase;
  if (!sb) return 1;
  if (sb->sb_Projekts.count < 0) MessageBoxText("sb_Projekts<0");
  if (sb->sb_PLProjekts.count < 0) MessageBoxText("sb_PLProjekts<0");
  for (auto* p = FirstEntry<ProjektInfo>(&sb->sb_Projekts.list); p; p = NextEntry(p)) CheckProjekt(p);
  for (auto* p = FirstEntry<ProjektInfo>(&sb->sb_PLProjekts.list); p; p = NextEntry(p)) CheckProjekt(p);
  return 1;
}

void RemoveEmptyObjects(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return;
  long removed = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects.list);
    while (o) {
      PlayListEntry* next = NextEntry(o);
      if (o->ple_StartSample == o->ple_EndSample) {
        DeleteObject(t, o);
        removed++;
      }
      o = next;
    }
  }
  if (removed) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld empty objects removed!", removed);
    Ui().ShowStatusText(0, buf);
  }
}

// --- the sample store over a project's tracks

void DeleteSample(ProjektInfo* projekt, SampleInfo* sample) {
  DeleteSampleOf(sample, projekt && (projekt->pi_Flags & PIF_READONLY));
}

void DeleteOneSample(ProjektInfo* projekt, SampleInfo* track) {
  if (!track) {
    InternalError("No SampleInfo in DeleteSample", kIntern, __LINE__);
    return;
  }
  SampleInfo* level1 = track->si_Overview;
  SampleInfo* level2 = level1 ? level1->si_Overview : nullptr;
  // Both files written whole: the overview then stands for the track file
  // as it is left, whichever of them was written last.
  std::string trackPath, overviewPath;
  int64_t overviewBytes = -1;
  if (level1 && (track->si_Flags & MEM_HD) && (level1->si_Flags & MEM_HD) && track->si_Extension &&
      level1->si_Extension && !(projekt && (projekt->pi_Flags & PIF_READONLY)) &&
      WriteAllPagesForSI(track) && WriteAllPagesForSI(level1)) {
    trackPath = track->si_Extension->se_Path;
    overviewPath = level1->si_Extension->se_Path;
    overviewBytes = static_cast<int64_t>(level1->si_Length) * level1->si_BytesPerSample;
  }
  if (level2) DeleteSample(projekt, level2);
  if (level1) DeleteSample(projekt, level1);
  // The track's file takes its last change here (its wave header).
  DeleteSample(projekt, track);
  if (!trackPath.empty()) MarkOverviewFileCurrent(trackPath, overviewPath, overviewBytes);
}

void UpdateGraphicData(ProjektInfo* projekt, int32_t start, int32_t length) {
  if (!projekt) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list);
  if (first && (first->si_Flags & MEM_STEREO)) {
    start *= 2;
    length *= 2;
  }
  for (SampleInfo* t = first; t; t = NextEntry(t)) UpdateTrackGraphicData(t, start, length, 1);
}

void RefreshProjektOverview(ProjektInfo* projekt, int withProgress) {
  if (!projekt) return;
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
    RefreshTrackOverview(t, withProgress);
}

int WriteAllPagesForPI(ProjektInfo* projekt) {
  if (!projekt || (projekt->pi_Flags & PIF_READONLY)) return 1;
  int ok = 1;
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t)) {
    t->si_Rate = projekt->pi_Rate;
    const bool track = WriteAllPagesForSI(t);
    SampleInfo* level1 = t->si_Overview;
    const bool overview = !level1 || WriteAllPagesForSI(level1);
    if (!track || !overview) ok = 0;
    else if (level1 && (t->si_Flags & MEM_HD) && (level1->si_Flags & MEM_HD) && t->si_Extension &&
             level1->si_Extension)
      MarkOverviewFileCurrent(t->si_Extension->se_Path, level1->si_Extension->se_Path,
                              static_cast<int64_t>(level1->si_Length) * level1->si_BytesPerSample, level1);
  }
  return ok;
}

int UsesHDSamples(const ProjektInfo* projekt) {
  if (!projekt) return 0;
  auto* tracks = const_cast<ListHeader*>(&projekt->pi_Tracks.list);
  if (projekt->pi_Kind == PROJEKT_PHYSICAL) {
    const SampleInfo* first = FirstEntry<SampleInfo>(tracks);
    return first && !(first->si_Flags & MEM_RAM) ? 1 : 0;
  }
  if (projekt->pi_Kind != PROJEKT_VIRTUAL) return 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(tracks); t; t = NextEntry(t)) {
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      const SampleInfo* s = o->ple_Sample;
      if (s && ((s->si_Flags & MEM_HD) || s->si_Flags == MEM_RAM)) return 1;
    }
  }
  return 0;
}

SampleInfo* CreateSample(const NewProjekt* request, const std::string& path, int report) {
  if (!request) return nullptr;
  return CreateSampleOf(request->np_Length, request->np_Bits, request->np_Mode, path, report);
}

SampleInfo* CreateTrackSamples(ProjektInfo* projekt, SampleInfo* templ, int n) {
  if (!projekt || !templ) return nullptr;
  std::string path;
  const int tracks = std::max(projekt->pi_Tracks.count, n + 1);
  MakeSampleFileName(projekt->pi_Directory, projekt->pi_Name, n, path, templ->si_Flags, tracks, "");
  // The request counts frames; the template's length counts values.
  const int32_t frames = templ->si_Length / std::max(1, templ->si_Channels);
  SampleInfo* track = CreateSampleOf(frames, templ->si_Bits, templ->si_Flags, path, 1);
  if (!track) return nullptr;
  track->si_Rate = templ->si_Rate;
  // A new track's file belongs to the project's unfinished-edit mark too.
  SampleInfo* first = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list);
  if (first && first->si_Extension && track->si_Extension)
    track->si_Extension->se_EditMark = first->si_Extension->se_EditMark;
  if (templ->si_Overview) {
    std::string overview;
    MakeOverviewFileName(projekt->pi_Directory, projekt->pi_Name, n, overview);
    if (!CreateTrackOverview(track, overview, 0)) {
      DeleteSample(projekt, track);
      return nullptr;
    }
  }
  return track;
}

int CopyTrackData(ProjektInfo* projekt, SampleInfo* source, SampleInfo* target) {
  if (!projekt || !source || !target) return 0;
  if (projekt->pi_Kind == PROJEKT_VIRTUAL) {
    CopyTrackObjects(source, target, 0, INT32_MAX);
    return 1;
  }
  if (projekt->pi_Kind != PROJEKT_PHYSICAL) return 0;
  if (source->si_Overview && !target->si_Overview) return 0;
  if (!CopySampleData(source, target, 0, 0, source->si_Length, 61303)) return 0;
  // Both overview levels travel with the data, so the copy draws at once.
  SampleInfo* from = source->si_Overview;
  SampleInfo* to = target->si_Overview;
  for (; from && to; from = from->si_Overview, to = to->si_Overview)
    if (!CopySampleData(from, to, 0, 0, from->si_Length, 0)) return 0;
  return 1;
}

void InvalidateProjektBlocks(ProjektInfo* projekt, int32_t from, int32_t to) {
  if (!projekt) return;
  // Frames to values in 64 bits: a span to the end of the range must not overflow.
  auto values = [](int32_t frames, int channels) {
    const int64_t v = static_cast<int64_t>(frames) * channels;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
    InvalidateBlocks(t, values(from, t->si_Channels), values(to, t->si_Channels));
}
