#include "model/projfile/projfile.h"
#include "model/projfile/save_batch.h"

#include <sys/statfs.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unordered_set>
#include <vector>

#include "model/project/cdmarkers.h"
#include "model/project/mix.h"
#include "model/services/video.h"
#include "model/services/control.h"
#include "model/services/mixer.h"
#include "model/services/plugins.h"
#include "model/soundfile/avivideo.h"
#include "model/soundfile/filetype.h"
#include "model/soundfile/openfile.h"
#include "model/store/overview.h"
#include "model/store/pagecache.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/project/new_projekt_note.h"
#include "model/project/projekt_claim.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile_chunks.h"
#include "model/projfile/projfile_tracks.h"
#include "model/projfile/save_place.h"
#include "model/soundfile/rawdata.h"
#include "model/soundfile/wavcues.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/projfile/session.h"
#include "model/base/settings.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/unfinished_edit.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/text.h"

using namespace projfile;

namespace {

constexpr size_t kDirField = 130;
constexpr size_t kNameField = 128;
constexpr size_t kAviField = 260;
constexpr int64_t kMaxRate = 10'000'000;

std::string WithoutSeparator(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (dir == "/" || dir == "\\") dir.clear();
  return dir;
}

bool SameFolder(const std::string& a, const std::string& b) {
  return WithoutSeparator(a) == WithoutSeparator(b);
}

int TrackChannels(const SampleInfo* t) { return (t->si_Flags & MEM_STEREO) ? 2 : 1; }

bool IsVIP(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_VIRTUAL; }
bool IsHD(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_PHYSICAL && (p->pi_Mode & MEM_HD); }
bool IsRAM(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_PHYSICAL && !(p->pi_Mode & MEM_HD); }

int PathTooLong(const std::string& path, const char* what) {
  MessageBoxText("The " + std::string(what) + "\n" + path +
                 "\nis too long to be stored in the project file.");
  return 0;
}

// The video the project links to, opened when it is an AVI file that opens.
void OpenLinkedVideo(ProjektInfo* p) {
  if (p->pi_AviFileName.empty() || !IsAviFileName(p->pi_AviFileName)) return;
  std::string video = p->pi_AviFileName;
  if (HMMIO f = MyOpenFile(video, MMIO_READ, 0)) {
    Close(f);
    OpenVideoFile(p, video);
  }
}

// The open physical projects the VIP's objects play from, found in one walk
// that ends once every one is found: a walk per project went through most of
// a large VIP's objects once for each of them.
std::unordered_set<const ProjektInfo*> SourcesOf(ProjektInfo* vip) {
  std::unordered_set<const ProjektInfo*> open, used;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) open.insert(p);
  const ProjektInfo* last = nullptr;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t && used.size() < open.size(); t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      if (o->ple_Projekt == last) continue;
      last = o->ple_Projekt;
      if (open.count(last) && used.insert(last).second && used.size() == open.size()) break;
    }
  return used;
}

// Gives every physical project its file index for this VIP (-1 when no
// object plays from it) and writes one "file" chunk per source.
int WriteSourceList(ProjektInfo* vip, ChunkBuilder& b) {
  const std::unordered_set<const ProjektInfo*> used = SourcesOf(vip);
  b.BeginList(kPhys);
  int32_t next = 0;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) {
    if (!used.count(p)) {
      p->pi_FileNumber = -1;
      continue;
    }
    const SourceIdentity identity = IdentityOf(p);
    if (identity.path.size() > kMaxSourcePath) return PathTooLong(identity.path, "path");
    // The fixed fields keep what fits in them, for readers that know only
    // them; a folder or name cut short would name another file, so one that
    // does not fit is left empty and the whole path lives in the identity.
    const std::string dir = WithoutSeparator(p->pi_Directory);
    p->pi_FileNumber = next++;
    b.Begin(kFile);
    b.PutText(dir.size() < kDirField ? dir : std::string(), kDirField);
    b.PutText(p->pi_Name.size() < kNameField ? p->pi_Name : std::string(), kNameField);
    b.Put16((p->pi_Mode & MEM_HD) ? 0 : 1);
    PutSourceIdentity(b, identity);
    b.End();
  }
  b.End();
  return 1;
}

void WriteHead(ProjektInfo* p, ChunkBuilder& b) {
  if (IsVIP(p)) {
    b.Begin(kSVIP);
    b.PutI64(p->pi_Size);
    b.PutI32(TrackCount(p));
    b.PutI32(p->pi_VIPType);
    b.PutI32(p->pi_Rate);
    b.PutI32(0);
  } else {
    SampleInfo* first = GetTrack(p, 0);
    b.Begin(IsHD(p) ? kSHDP : kSRAP);
    b.PutI64(p->pi_Size);
    b.PutI32(TrackCount(p));
    b.PutI32(first ? first->si_Bits : p->pi_Bits);
    b.PutI32(first ? first->si_BytesPerSample : p->pi_BytesPerSample);
    b.PutI32(0);
    b.PutI32(p->pi_Rate);
    b.Put32(p->pi_Mode);
  }
  b.End();
}

bool WriteAll(HMMIO f, ChunkBuilder& b, const std::string& path) {
  const int64_t n = static_cast<int64_t>(b.Held());
  return n == 0 || CheckedWrite(f, b.Data(), n, path, 1) == n;
}

// A chunk's head or sizes the disk did not take: the file and the system's
// reason (a full disk), not a code.
bool ChunkNotWritten(const std::string& path) {
  const int error = errno;
  MessageBoxText("The file\n" + path + "\ncould not be written: " +
                 (error != 0 ? std::error_code(error, std::generic_category()).message()
                             : std::string("the disk did not take the data")) +
                 ".\nThe file is left as it was.");
  return false;
}

// The bytes after the RAM project's sample data go to the file as they are
// laid out, in pieces of this size: a piece stays in the processor's cache
// on its way to the file, and a VIP of 100,000 objects (twenty megabytes)
// needs no buffer of its size, whose pages a process's first save would meet
// fresh.
constexpr size_t kSavePieceBytes = size_t{512} << 10;

// The file from the position it has when the layout starts. A chunk's size
// written late goes to its place and the position comes back to the end.
class FileChunkSink : public ChunkSink {
 public:
  FileChunkSink(HMMIO f, const std::string& path) : f_(f), path_(path), start_(mmioTell(f)) {}
  bool Append(const uint8_t* data, size_t n) override {
    return CheckedWrite(f_, data, static_cast<int64_t>(n), path_, 1) == static_cast<int64_t>(n);
  }
  bool Patch(uint64_t at, const uint8_t (&bytes)[4]) override {
    const int64_t end = mmioTell(f_);
    errno = 0;
    if (mmioSeek(f_, start_ + static_cast<int64_t>(at), MMIO_SEEK_SET) < 0) return ChunkNotWritten(path_);
    const bool ok = CheckedWrite(f_, bytes, 4, path_, 1) == 4;
    if (mmioSeek(f_, end, MMIO_SEEK_SET) < 0) return ok && ChunkNotWritten(path_);
    return ok;
  }

 private:
  HMMIO f_;
  const std::string& path_;
  int64_t start_;
};

// Lays out every chunk but the RAM data and the head into `rest`, as it goes
// to the sink when streaming. False when the project cannot be written (a
// message said why); the sink's failures are the builder's Finish's.
bool BuildRest(ProjektInfo* p, ChunkBuilder& rest, uint32_t now) {
  if (IsVIP(p)) {
    if (!WriteSourceList(p, rest)) return false;
    if (!WriteTrackList(p, rest)) return false;
  }
  WriteRangeList(p, rest);
  WriteCursorList(p, rest);
  if (p->pi_AviFileName.size() > kMaxSourcePath) return PathTooLong(p->pi_AviFileName, "video path");
  WriteProjektInfoChunk(p, rest, now);
  if (p->pi_AviFileName.size() >= kAviField) {
    rest.Begin(kVidp);
    rest.PutBytes(p->pi_AviFileName.data(), p->pi_AviFileName.size());
    rest.End();
  }
  if (IsVIP(p)) WriteMasterChunks(p, rest);
  return true;
}

// The RIFF form: the head, the RAM project's sample data, and the rest laid
// out straight into the file. *built is false when the project could not be
// laid out (not a failure of the disk).
bool WriteProjektBytes(ProjektInfo* p, HMMIO f, ChunkBuilder& head, ChunkBuilder& rest,
                       const std::string& path, uint32_t now, bool* built) {
  *built = true;
  MMCKINFO riff{};
  riff.fccType = kVURL;
  errno = 0;
  if (mmioCreateChunk(f, &riff, MMIO_CREATERIFF)) return ChunkNotWritten(path);
  if (!WriteAll(f, head, path)) return false;
  if (IsRAM(p)) {
    MMCKINFO data{};
    data.ckid = kData;
    errno = 0;
    if (mmioCreateChunk(f, &data, 0)) return ChunkNotWritten(path);
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
      if (!SetSampleSize(t, TrackChannels(t) * p->pi_Size)) return false;
      if (!WriteSampleData(t, f, path, LAYOUT_STORED)) return false;
    }
    errno = 0;
    if (mmioAscend(f, &data)) return ChunkNotWritten(path);
  }
  FileChunkSink sink(f, path);
  rest.StreamTo(&sink, kSavePieceBytes);
  *built = BuildRest(p, rest, now);
  if (!rest.Finish() || !*built) return false;
  errno = 0;
  if (mmioAscend(f, &riff)) return ChunkNotWritten(path);
  return true;
}

// The builders of a save, with the memory of the thread's last save: the
// pieces of a big VIP are then laid out in memory already mapped, not in
// fresh memory each time. A save begun while another is under way on the
// thread (from a question's loop) has builders of its own.
class SaveBuffers {
 public:
  SaveBuffers() {
    if (kept_.busy) {
      own_ = std::make_unique<Builders>();
      return;
    }
    kept_.busy = true;
    kept_.head.Clear();
    kept_.rest.Clear();
  }
  ~SaveBuffers() {
    if (!own_) kept_.busy = false;
  }
  SaveBuffers(const SaveBuffers&) = delete;
  SaveBuffers& operator=(const SaveBuffers&) = delete;
  ChunkBuilder& Head() { return own_ ? own_->head : kept_.head; }
  ChunkBuilder& Rest() { return own_ ? own_->rest : kept_.rest; }

 private:
  struct Builders {
    ChunkBuilder head, rest;
    bool busy = false;
  };
  static thread_local Builders kept_;
  std::unique_ptr<Builders> own_;
};
thread_local SaveBuffers::Builders SaveBuffers::kept_;

bool OnIsoOrUdf(const std::string& path) {
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return false;
  constexpr long kIso9660 = 0x9660;
  constexpr long kUdf = 0x15013346;
  return fs.f_type == kIso9660 || fs.f_type == kUdf;
}

void SetTrackFlagAll(ProjektInfo* p, uint32_t flag) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    t->si_TrackFlags |= flag;
}

// --- loading

int RefuseFile(ProjektLoad& load) {
  MessageBoxId(61270, MB_OK);
  load.failed = true;
  return 0;
}

int MakeFromHead(ProjektLoad& load, FOURCC id, const RecordReader& r, int show) {
  const bool vip = id == kSVIP;
  const int64_t length = r.I64(0, 44100);
  const int32_t tracks = r.I32(8, vip ? 2 : 1);
  NewProjekt request{};
  request.np_Name = GetPathFileName(load.path);
  request.np_Directory = GetPathDir(load.path);
  request.np_Tracks = tracks;
  request.np_FirstRecordTrack = tracks;
  request.np_Show = show;
  int64_t rate;
  if (vip) {
    request.np_VIPType = r.I32(12, 9);
    rate = r.I32(16, 44100);
    request.np_Bits = 16;
    request.np_Mode = MEM_RAM;
    request.np_Kind = PROJEKT_VIRTUAL;
    if (request.np_VIPType < 0 || request.np_VIPType > 10) return RefuseFile(load);
  } else {
    const int32_t bits = r.I32(12, 16);
    const int32_t bytes = r.I32(16, 2);
    rate = r.I32(24, 44100);
    const uint32_t flags = r.U32(28, 0);
    if (bits < 1 || bits > 24 || bytes != BytesPerSample(bits)) return RefuseFile(load);
    request.np_Bits = bits;
    request.np_Mode = (flags & 0xE0) | (id == kSRAP ? MEM_RAM : MEM_HD | MEM_EXISTING);
    request.np_Kind = PROJEKT_PHYSICAL;
  }
  if (tracks < 1 || tracks > kMaxTracks || length < 0 || length > INT32_MAX || rate < 1 ||
      rate > kMaxRate)
    return RefuseFile(load);
  if (id == kSRAP) {
    // The sample data must follow in the file: nothing is allocated for data
    // that is not there.
    const int64_t channels = (request.np_Mode & MEM_STEREO) ? 2 : 1;
    const int64_t needed = length * channels * BytesPerSample(request.np_Bits) * tracks;
    if (needed > load.remaining) {
      load.failed = true;
      return ReportShortRead(load.path, needed, load.remaining);
    }
  }
  request.np_Length = static_cast<int32_t>(length);
  request.np_Rate = static_cast<int32_t>(rate);
  // The file's name is the VIP's: a new VIP of that name never saved makes
  // way, so that no two windows share a name.
  if (vip) YieldVipName(request.np_Name);
  ProjektInfo* p = MakeProjekt(&request);
  if (!p) {
    load.failed = true;
    return 0;
  }
  load.projekt = p;
  p->pi_Displays = 1;
  p->pi_ActiveDisplay = 0;
  p->pi_ShowGrid = 0;
  MarkActiveSection(p);
  ResetViewSections(p);
  if (!vip) p->ProjektSaved = 1;
  return 1;
}

int ReadDataChunk(ProjektLoad& load, HMMIO file, int64_t at, uint32_t size) {
  ProjektInfo* p = load.projekt;
  if (!p || !IsRAM(p)) return 1;
  int64_t expected = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    expected += static_cast<int64_t>(TrackChannels(t)) * p->pi_Size * t->si_BytesPerSample;
  if (size < expected) {
    load.failed = true;
    return ReportShortRead(load.path, expected, size);
  }
  if (mmioSeek(file, at, MMIO_SEEK_SET) != at) {
    load.failed = true;
    return MioError(MMIOERR_CANNOTSEEK);
  }
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    if (t->si_Length != TrackChannels(t) * p->pi_Size && !SetSampleSize(t, TrackChannels(t) * p->pi_Size)) {
      load.failed = true;
      return 0;
    }
    if (!ReadSampleData(t, file, load.path, LAYOUT_STORED)) {
      load.failed = true;
      return 0;
    }
  }
  // Reading each track has built its overview levels from the data as it came in.
  return 1;
}

int ReadSourceList(ProjektLoad& load, const ChunkView& list) {
  int index = 0;
  return WalkList(load, list, [&](const ChunkView& ck) {
    if (ck.id != kFile) return true;
    RecordReader rec(ck.data, ck.size, kFileSize);
    SourceRecord s;
    s.directory = rec.Text(0, kDirField);
    s.name = rec.Text(kDirField, kNameField);
    s.kind = rec.I16(258, 0);
    s.identity = ReadSourceIdentity(ck.data, ck.size);
    // A folder or name too long for its field was left out of it: the
    // identity's path holds the whole of both.
    if (s.identity.kind != SourceFileKind::Unknown) {
      if (s.directory.empty()) s.directory = WithoutSeparator(GetPathDir(s.identity.path));
      if (s.name.empty()) s.name = GetPathFileName(s.identity.path);
    }
    if (!s.name.empty()) RelinkSource(load, s, index);
    index++;
    return true;
  });
}

int ApplyProjektInfo(ProjektLoad& load, const ChunkView& ck) {
  ProjektInfo* p = load.projekt;
  ReadProjektInfoChunk(p, ck.data, ck.size);
  if (IsHD(p) && IsCDROMDrive(load.path)) {
    p->pi_Flags |= 0x30;
    SetTrackFlagAll(p, TRK_READONLY);
  }
  p->ProjektSaved = 1;
  if (IsVIP(p)) DeferUndoProjekt(p);
  ActivateProjektWindow(p);
  return 1;
}

int Dispatch(ProjektLoad& load, const ChunkView& ck, int show) {
  ProjektInfo* p = load.projekt;
  if (!p) {
    if (ck.id == FOURCC_LIST) return RefuseFile(load);
    if (ck.id == kSOBJ) return RefuseFile(load);
    if (ck.id == kSVIP || ck.id == kSHDP || ck.id == kSRAP) {
      RecordReader r(ck.data, ck.size, ck.id == kSVIP ? kSVIPSize : kSHDPSize);
      return MakeFromHead(load, ck.id, r, show);
    }
    return 1;
  }
  if (ck.id == kPROI) return ApplyProjektInfo(load, ck);
  if (ck.id == kVidp) {
    if (ck.size == 0 || ck.size > kMaxSourcePath) return 1;
    p->pi_AviFileName.assign(reinterpret_cast<const char*>(ck.data), ck.size);
    OpenLinkedVideo(p);
    return 1;
  }
  if (ck.id == FOURCC_LIST) {
    if (ck.listType == kRngs) return ReadRangeList(load, ck);
    if (ck.listType == kCrss) return ReadCursorList(load, ck);
    if (IsVIP(p) && ck.listType == kPhys) return ReadSourceList(load, ck);
    if (IsVIP(p) && ck.listType == kTrks) return ReadTrackList(load, ck);
    return 1;
  }
  if (IsVIP(p)) return ReadMasterChunk(load, ck);
  return 1;
}

bool ReadsChunk(FOURCC id, bool haveProjekt) {
  if (!haveProjekt) return id == kSVIP || id == kSHDP || id == kSRAP || id == kSOBJ || id == FOURCC_LIST;
  if (id == kPROI || id == kVidp || id == FOURCC_LIST || id == kComp || id == kMdrx || id == kQ1dx || id == kQ2dx)
    return true;
  for (FOURCC t : kTeq)
    if (id == t) return true;
  for (int i = 0; i < 3; i++)
    if (id == kTpq[i]) return true;
  return false;
}

}  // namespace

bool IsAviFileName(const std::string& path) {
  std::string ext = SplitFilePath(path).extension;
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".AVI";
}

bool (*IsCDROMDrive)(const std::string& path) = OnIsoOrUdf;

// --- saving

int SaveProjektFile(ProjektInfo* p, const std::string& path, int force) {
  if (!p) return 0;
  if (!force && IsHD(p) && (p->pi_Flags & PIF_READONLY)) return 1;
  if (p->pi_Kind != PROJEKT_PHYSICAL && p->pi_Kind != PROJEKT_VIRTUAL) return 1;
  // The sample files are on the disk before the project file names their
  // lengths.
  // A wave opened in place keeps its markers in itself: they are what its
  // next opening reads.
  if (IsHD(p) && (!WriteAllPagesForPI(p) || !WriteWaveCuesInPlace(p) || !SyncProjektSampleFiles(p))) return 0;

  // The chains' present settings, not those they were read with.
  if (IsVIP(p) && service::IsInstalled(ModelPlugins::kArea)) StoreChains(p);
  // A project nobody changed since it was read or saved keeps the time of
  // its last save: written again at its close (a VIP's source, a project
  // only looked at), its file holds what it held, byte for byte.
  const uint32_t now = p->pi_Changes == 0 && p->pi_HasFile && p->pi_LastSaveTime != 0
                           ? p->pi_LastSaveTime
                           : static_cast<uint32_t>(std::time(nullptr));
  // Not over another running copy's project, nor over what another program
  // wrote since this one read the file, unless the user says so.
  if (!MayWriteProjektFile(p, path)) return 0;
  SaveBuffers buffers;
  ChunkBuilder& head = buffers.Head();
  ChunkBuilder& rest = buffers.Rest();
  WriteHead(p, head);
  // The old file stays as it is until the new one is complete and on the disk.
  FileReplacement replacement;
  // A folder the user may not write, or a full disk, is named with the
  // system's reason.
  HMMIO f = BeginFileReplacement(path, TempNaming::Suffix, &replacement, 1);
  if (!f) return 0;
  bool built = true;
  const bool ok = WriteProjektBytes(p, f, head, rest, path, now, &built);
  // A project that cannot be written (a path too long for its field) leaves
  // no file behind, in a Save Session too.
  if (!built) {
    EndFileReplacement(&replacement, false);
    return 0;
  }
  auto lock = std::make_shared<FileLock>(LockForNewProjektFile(p, replacement));
  std::string own;
  const bool ownFile = IsHD(p) && path == BuildPathTo(p->pi_Directory, p->pi_Name, own);
  auto renamed = [p, path, ownFile, lock](bool done) {
    if (!done) {
      // Within a Save Session the save was taken as done before the rename.
      p->ProjektSaved = 0;
      p->pi_Changes = std::max(p->pi_Changes, 1);
      return;
    }
    ProjektFileWritten(p, path, std::move(*lock));
    // Its files are a whole project now: no start removes them any more.
    if (ownFile) ForgetNewProjektFiles(p);
    // The project file now matches its sample files: an edit since the last
    // write is finished.
    if (ownFile) ClearUnfinishedEdit(p);
  };
  // Within a Save Session the file gets its name with all the others.
  if (SaveBatch* batch = SaveBatch::Active()) {
    if (!batch->Take(&replacement, ok, renamed, ownFile ? UnfinishedEditMarkOf(p) : std::string())) return 0;
  } else {
    if (!EndFileReplacement(&replacement, ok)) return 0;
    renamed(true);
  }
  p->pi_LastSaveTime = now;
  p->ProjektSaved = 1;
  return 1;
}

int SaveProjekt(ProjektInfo* p) {
  if (!p) return 0;
  const std::string path = BuildPath(p->pi_Directory, p->pi_Name);
  return SaveProjektFile(p, path, 0);
}

int CheckSourcesSaved(SampleInfo* track) {
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o)) {
    if (o->ple_Projekt && !o->ple_Projekt->ProjektSaved) {
      MessageBoxText(FillResText(61242, {o->ple_Projekt->pi_Name}));
      return 0;
    }
  }
  return 1;
}

namespace {

// A wave file opened in place counts as saved from its open, but the VIP
// names its project file (".HDP"), which only its window's close would write.
// It is written first, so that a VIP saved now relinks every object after a
// crash; one that does not exist yet is written even for a read-only file.
int WriteWaveSourceFiles(ProjektInfo* vip) {
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) {
    if (!IsHD(p) || !(p->pi_Mode & MEM_WAVE) || !VIPUsesProjekt(vip, p)) continue;
    const std::string path = BuildPath(p->pi_Directory, p->pi_Name);
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (!SaveProjektFile(p, path, exists ? 0 : 1)) return 0;
  }
  return 1;
}

// Whether every project but the VIP is saved, as a save usually finds them:
// then none of its objects plays from an unsaved one, and the walk through
// every object (a hundred thousand in a large VIP, scattered in memory) that
// finds the first that does is not needed.
bool OthersSaved(const ProjektInfo* vip) {
  for (CountedList* l : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&l->list); p; p = NextEntry(p))
      if (p != vip && !p->ProjektSaved) return false;
  return true;
}

}  // namespace

int SaveVIP(ProjektInfo* vip, int, int) {
  if (!vip || !IsVIP(vip)) return 0;
  if (!OthersSaved(vip))
    for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
      if (!CheckSourcesSaved(t)) return 0;
  if (!WriteWaveSourceFiles(vip)) return 0;
  return SaveProjekt(vip);
}

void WriteProjektInfoChunk(ProjektInfo* p, ChunkBuilder& b, uint32_t writeTime) {
  SampleInfo* first = GetTrack(p, 0);
  b.Begin(kPROI);
  b.PutI32(p->pi_Displays);
  b.PutI32(p->pi_ActiveDisplay);
  b.PutI32(p->pi_DisplayMode);
  b.PutI32(p->pi_ShowGrid);
  b.PutI32(p->pi_FullHeightRange);
  b.PutI32(p->pi_Rate);
  b.PutI32(p->pi_BarNumerator);
  b.PutI32(p->pi_BarDenominator);
  b.PutF32(static_cast<float>(p->pi_Tempo));
  b.PutI32(p->pi_TicksPerBeat);
  b.PutI32(static_cast<int32_t>(std::clamp(p->pi_SamplesPerBeat, -2147483648.0, 2147483647.0)));
  b.PutI32(p->pi_GridOffset);
  b.Put16(static_cast<uint16_t>(p->pi_SnapOn));
  b.Put16(static_cast<uint16_t>(p->pi_SnapMode));
  b.PutI32(p->pi_FileSettings[0]);
  b.PutI32(p->pi_Unit);
  b.PutZeros(24);
  b.PutI32(p->pi_FileSettings[1]);
  for (int d = 0; d < kDisplays; d++) {
    ViewSection vs{};
    if (first) vs = first->si_Sections[d];
    auto whole = [](float v) {
      return static_cast<int32_t>(std::isfinite(v) ? std::clamp(v, -2147483648.0f, 2147483520.0f) : 0.0f);
    };
    b.PutI32(whole(vs.vs_MaxValue));
    b.PutI32(whole(vs.vs_MinValue));
    b.PutI64(vs.vs_StartSample);
    b.PutI64(vs.vs_EndSample);
    b.PutZeros(8);
  }
  b.PutZeros(4);
  b.Put32(p->pi_Flags);
  b.PutZeros(4);
  b.PutI32(p->pi_FileSettings[2]);
  b.PutText(p->pi_AviFileName.size() < kAviField ? p->pi_AviFileName : std::string(), kAviField);
  b.Put32(p->pi_VideoFlags & ~0x4u);
  b.PutI32(p->pi_VideoOffset);
  b.PutZeros(4);
  b.PutF64(p->pi_VideoFX);
  b.Put32(p->pi_CreationTime[0]);
  b.Put32(writeTime);
  b.PutI32(p->pi_DitherMode);
  b.PutI32(p->pi_CardMode);
  const MixMaster& m = p->pi_MixMaster;
  // The master's stereo width, plus one so that the zero of older files
  // stands for "not stored".
  b.PutI32(m.mm_Width >= 0 && m.mm_Width <= 200 ? m.mm_Width + 1 : 0);
  b.Put32(m.mm_Flags);
  for (float v : {m.mm_GainL, m.mm_GainR, m.mm_FaderL, m.mm_FaderR, m.mm_Aux1Return, m.mm_Aux2Return,
                  m.mm_Aux1ReturnDb, m.mm_Aux2ReturnDb})
    b.PutF32(v);
  b.PutI32(p->pi_CDFirstTrack);
  b.PutText(p->pi_CDCatalog, 16);
  b.PutText(p->pi_CDTitle, 132);
  b.End();
}

int ReadProjektInfoChunk(ProjektInfo* p, const uint8_t* data, size_t size) {
  RecordReader r(data, size, kPROISize);
  // Counts and indices the views use: kept in their ranges.
  p->pi_Displays = std::clamp(r.I32(0, p->pi_Displays), 1, kDisplays);
  p->pi_ActiveDisplay = std::clamp(r.I32(4, p->pi_ActiveDisplay), 0, p->pi_Displays - 1);
  p->pi_DisplayMode = std::clamp(r.I32(8, p->pi_DisplayMode), 0, 1);
  p->pi_ShowGrid = r.I32(12, p->pi_ShowGrid);
  p->pi_FullHeightRange = r.I32(16, p->pi_FullHeightRange);
  const int32_t rate = r.I32(20, p->pi_Rate);
  if (rate > 0 && rate <= kMaxRate) SetProjektRate(p, rate);
  auto positive = [](int32_t v, int32_t fallback) { return v > 0 ? v : fallback; };
  p->pi_BarNumerator = positive(r.I32(24, p->pi_BarNumerator), 4);
  p->pi_BarDenominator = positive(r.I32(28, p->pi_BarDenominator), 4);
  const float tempo = r.F32(32, static_cast<float>(p->pi_Tempo));
  p->pi_Tempo = std::isfinite(tempo) && tempo > 0 ? tempo : 120.0;
  p->pi_TicksPerBeat = positive(r.I32(36, p->pi_TicksPerBeat), 96);
  if (r.Has(40, 4)) p->pi_SamplesPerBeat = r.I32(40);
  p->pi_GridOffset = r.I32(44, p->pi_GridOffset);
  p->pi_SnapOn = r.I16(48, static_cast<int16_t>(p->pi_SnapOn));
  p->pi_SnapMode = r.I16(50, static_cast<int16_t>(p->pi_SnapMode));
  p->pi_FileSettings[0] = r.I32(52, p->pi_FileSettings[0]);
  p->pi_Unit = r.I32(56, p->pi_Unit);
  p->pi_FileSettings[1] = r.I32(84, p->pi_FileSettings[1]);
  for (int d = 0; d < kDisplays; d++) {
    const size_t at = 88 + 32 * static_cast<size_t>(d);
    if (!r.Has(at, 24)) break;
    const int32_t start = static_cast<int32_t>(r.I64(at + 8));
    const int32_t end = std::max(start, static_cast<int32_t>(r.I64(at + 16)));
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
      ViewSection& vs = t->si_Sections[d];
      vs.vs_MaxValue = static_cast<float>(r.I32(at));
      vs.vs_MinValue = static_cast<float>(r.I32(at + 4));
      vs.vs_StartSample = start;
      vs.vs_EndSample = end;
    }
  }
  p->pi_Flags = r.U32(188, p->pi_Flags);
  if (p->pi_Flags & 0x30) SetTrackFlagAll(p, TRK_READONLY);
  p->pi_FileSettings[2] = r.I32(196, p->pi_FileSettings[2]);
  if (r.Has(200, 1)) p->pi_AviFileName = r.Text(200, kAviField);
  // Whether the video device is open is the running program's state, never
  // the file's.
  p->pi_VideoFlags = r.U32(460, p->pi_VideoFlags) & ~0x4u;
  OpenLinkedVideo(p);
  if (p->pi_VideoFlags & 0x1) p->pi_PlayOptions |= 0x8;
  p->pi_VideoOffset = r.I32(464, p->pi_VideoOffset);
  p->pi_VideoFX = r.F64(472, p->pi_VideoFX);
  p->pi_CreationTime[0] = r.U32(480, p->pi_CreationTime[0]);
  p->pi_LastSaveTime = r.U32(484, p->pi_LastSaveTime);
  const int32_t dither = r.I32(488, p->pi_DitherMode);
  p->pi_DitherMode = dither >= 0 && dither <= 3 ? dither : 0;
  if (IsVIP(p)) {
    p->pi_CardMode = std::clamp(r.I32(492, p->pi_CardMode), VIPCARDS_SINGLE, VIPCARDS_MULTI);
    // The flag follows the mode read, whatever stood there before: a flag
    // left from earlier would not survive a save and a load.
    if (p->pi_CardMode > 1)
      p->pi_CardFlags |= 0x1;
    else
      p->pi_CardFlags &= ~0x1;
  } else {
    p->pi_CardMode = VIPCARDS_SINGLE;
  }
  MixMaster& m = p->pi_MixMaster;
  const int32_t width = r.I32(496, 0);
  m.mm_Width = width >= 1 && width <= 201 ? width - 1 : 100;
  m.mm_Flags = r.U32(500, m.mm_Flags);
  float* words[] = {&m.mm_GainL,       &m.mm_GainR,       &m.mm_FaderL,        &m.mm_FaderR,
                    &m.mm_Aux1Return,  &m.mm_Aux2Return,  &m.mm_Aux1ReturnDb,  &m.mm_Aux2ReturnDb};
  for (size_t i = 0; i < std::size(words); i++) *words[i] = r.F32(504 + 4 * i, *words[i]);
  p->pi_CDFirstTrack = r.I32(536, 1);
  p->pi_CDCatalog = r.Text(540, 16);
  p->pi_CDTitle = r.Text(556, 132);
  model::RenumberCDMarkers(p);
  if (IsVIP(p)) InitProjektMixEffects(p);
  return 1;
}

// --- loading

// A chunk's body into the loader's buffer, which grows to the largest chunk
// read and is not cleared first, since the read fills it.
struct ChunkBuffer {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t capacity = 0;
  uint8_t* Take(uint32_t size) {
    if (size > capacity || !bytes) {
      bytes.reset(new uint8_t[std::max<uint32_t>(size, 1)]);
      capacity = size;
    }
    return bytes.get();
  }
};

// The VIP's track list (bytes from `from` in the file) read a track at a
// time: only the largest track's chunk is ever in memory, not the whole list,
// whose tens of megabytes a large VIP would otherwise copy into fresh memory.
// Damaged chunks are refused as the whole list's walk refuses them.
int ReadTrackListFromFile(ProjektLoad& load, HMMIO file, int64_t from, uint32_t bytes, ChunkBuffer& buffer) {
  TrackListReader reader(load, bytes);
  // The disk reads the rest of the list while the first tracks are built.
  mmioWillRead(file, from, bytes);
  const int64_t end = from + bytes;
  int64_t pos = from;
  int read = 1;
  while (end - pos >= 8) {
    uint8_t h[8];
    if (mmioSeek(file, pos, MMIO_SEEK_SET) != pos || mmioRead(file, h, 8) != 8) {
      load.failed = true;
      read = ReportShortRead(load.path, 8, 0);
      break;
    }
    ChunkView ck;
    ck.id = ChunkWalker::Le32(h);
    ck.declared = ChunkWalker::Le32(h + 4);
    const int64_t body = pos + 8;
    const int64_t remain = end - body;
    const bool isList = ck.id == FOURCC_LIST || ck.id == FOURCC_RIFF;
    if (ck.declared > remain || (isList && ck.declared < 4)) {
      load.failed = true;
      read = ReportShortRead(load.path, ck.declared > remain ? ck.declared : 4,
                             ck.declared > remain ? remain : ck.declared);
      break;
    }
    uint8_t* data = buffer.Take(ck.declared);
    if (ck.declared && CheckedRead(file, data, ck.declared, load.path, 1) != ck.declared) {
      load.failed = true;
      read = 0;
      break;
    }
    ck.data = data;
    ck.size = ck.declared;
    if (isList) {
      ck.listType = ChunkWalker::Le32(data);
      ck.data += 4;
      ck.size -= 4;
    }
    const int64_t step = int64_t{ck.declared} + (ck.declared & 1);
    pos = step >= remain ? end : body + step;
    if (!reader.Chunk(ck)) {
      read = 0;
      break;
    }
  }
  return reader.Finish(read);
}

ProjektInfo* LoadProjektFile(const std::string& path, HMMIO file, int show) {
  // A VIP's sources, often many in one folder, each ask whether their folder
  // takes a save: once per folder here.
  FolderRefusalMemo folders;
  ProjektLoad load;
  load.path = path;
  if (!file) return nullptr;
  if (mmioSeek(file, 0, MMIO_SEEK_SET) != 0) {
    MioError(MMIOERR_CANNOTSEEK);
    return nullptr;
  }
  MMCKINFO riff{};
  riff.fccType = kVURL;
  if (int err = mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF)) {
    // A header that claims more than the file holds: a file cut short (a
    // copy that broke off, a full disk), said with its name.
    uint8_t head[8];
    const int64_t held = mmioLength(file);
    if (err == MMIOERR_CANNOTREAD && held >= 8 && mmioSeek(file, 0, MMIO_SEEK_SET) == 0 &&
        mmioRead(file, head, 8) == 8)
      MessageBoxText(FillResText(62140, {path, 8 + static_cast<int64_t>(ChunkWalker::Le32(head + 4)), held}));
    else
      MioError(err);
    return nullptr;
  }
  const int64_t end = riff.dwDataOffset + riff.cksize;
  int64_t pos = riff.dwDataOffset + 4;
  // Each chunk is read whole into one buffer kept for the next.
  ChunkBuffer buffer;
  bool ok = true;
  while (ok && !load.failed && end - pos >= 8) {
    uint8_t h[8];
    if (mmioSeek(file, pos, MMIO_SEEK_SET) != pos || mmioRead(file, h, 8) != 8) {
      ok = ReportShortRead(path, 8, 0);
      break;
    }
    const FOURCC id = ChunkWalker::Le32(h);
    const uint32_t size = ChunkWalker::Le32(h + 4);
    const int64_t at = pos + 8;
    if (size > end - at) {
      ok = ReportShortRead(path, size, end - at);
      break;
    }
    pos = at + size + (size & 1);
    load.remaining = std::max<int64_t>(0, end - pos);
    if (id == kData) {
      ok = ReadDataChunk(load, file, at, size) != 0;
      continue;
    }
    if (!ReadsChunk(id, load.projekt != nullptr)) continue;
    if (id == FOURCC_LIST && size >= 4 && load.projekt && IsVIP(load.projekt)) {
      uint8_t type[4];
      if (mmioRead(file, type, 4) != 4) {
        ok = ReportShortRead(path, 4, 0);
        break;
      }
      if (ChunkWalker::Le32(type) == kTrks) {
        ok = ReadTrackListFromFile(load, file, at + 4, size - 4, buffer) != 0;
        continue;
      }
    }
    uint8_t* data = buffer.Take(size);
    if (size && (mmioSeek(file, at, MMIO_SEEK_SET) != at || CheckedRead(file, data, size, path, 1) != size)) {
      ok = false;
      break;
    }
    ChunkView ck;
    ck.id = id;
    ck.declared = size;
    ck.data = data;
    ck.size = size;
    if (id == FOURCC_LIST) {
      if (size < 4) {
        ok = ReportShortRead(path, 4, size);
        break;
      }
      ck.listType = ChunkWalker::Le32(data);
      ck.data += 4;
      ck.size -= 4;
    }
    ok = Dispatch(load, ck, show) != 0;
  }
  ProjektInfo* p = load.projekt;
  if (!ok || load.failed) {
    // A project that could not be read whole is not left half-built.
    if (p) CloseProjektWindow(p);
    return nullptr;
  }
  if (!p) {
    MessageBoxId(61270, MB_OK);
    return nullptr;
  }
  ReportSkipped(load);
  // Cursors may follow the information chunk, which numbered the CD markers
  // read before it.
  model::RenumberCDMarkers(p);
  if (IsVIP(p)) InitProjektMixEffects(p);
  if (IsVIP(p) && service::IsInstalled(ModelPlugins::kArea)) LoadChains(p);
  p->pi_HasFile = 1;
  p->pi_NewProjekt = 0;
  p->pi_Changes = 0;
  if (IsHD(p)) {
    RecoverUnfinishedEdit(p, path);
    AttachUnfinishedEditMark(p);
  }
  return p;
}

int32_t GetProjektFileInfo(const std::string& path, HMMIO file, int query) {
  if (!file || mmioSeek(file, 0, MMIO_SEEK_SET) != 0) return 0;
  MMCKINFO riff{};
  riff.fccType = kVURL;
  if (int err = mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF)) return MioError(err);
  MMCKINFO ck{};
  while (mmioDescend(file, &ck, &riff, 0) == 0) {
    if (ck.ckid == kSRAP || ck.ckid == kSVIP || ck.ckid == kSHDP) {
      uint8_t head[kSHDPSize] = {};
      const int64_t want = std::min<int64_t>(ck.cksize, ck.ckid == kSVIP ? kSVIPSize : kSHDPSize);
      if (CheckedRead(file, head, want, path, 1) != want) return 0;
      RecordReader r(head, static_cast<size_t>(want), kSHDPSize);
      if (query == 1) return r.I32(8, ck.ckid == kSVIP ? 2 : 1);
      if (query == 2 && ck.ckid == kSHDP) return static_cast<int32_t>(r.U32(28, 0));
      return 0;
    }
    if (mmioAscend(file, &ck) != 0) return 0;
  }
  return 0;
}

namespace {

// A source is a physical project or a wave file. Another VIP named there is
// taken as not found and is not opened: VIPs naming each other, in a chain or
// a cycle, would otherwise open one another without end.
int FileTypeAt(const std::string& path) {
  std::string opened = path;
  HMMIO file = MyOpenFile(opened, MMIO_READ, 0);
  if (!file) return FT_NONE;
  const int type = GetFileType(file, opened);
  Close(file);
  return type;
}

bool IsSourceType(int type) {
  return type == FT_SHDP || type == FT_OLDHD || type == FT_SRAP || type == FT_OLDRAM || type == FT_WAVE;
}

bool IsSourceFile(const std::string& path) { return IsSourceType(FileTypeAt(path)); }

ProjektInfo* OpenSourceByName(const std::string& path) {
  if (!IsSourceFile(path)) return nullptr;
  ProjektInfo* p = OpenProjektByName(path, 0, 0);
  return p && p->pi_Kind == PROJEKT_PHYSICAL ? p : nullptr;
}

// The open physical project that is the source the identity names.
ProjektInfo* FindOpenSource(const SourceIdentity& id) {
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p->pi_Kind == PROJEKT_PHYSICAL && SameSource(IdentityOf(p), id)) return p;
  return nullptr;
}

// A wave that is a project's one track (a take recorded as a wave, a wave
// opened in place and saved) has that project's file beside it under its
// name, holding the project's ranges and markers: the project opened from
// it, when it is that wave's. The wave opened afresh would lose them, and
// its closing would write its empty lists over them.
ProjektInfo* OpenWavesOwnProjekt(const std::string& wave) {
  std::string own = wave;
  SetExtHDP(own, true);
  if (own == wave || FileTypeAt(own) != FT_SHDP) return nullptr;
  std::string opened = own;
  HMMIO file = MyOpenFile(opened, MMIO_READ, 0);
  if (!file) return nullptr;
  const bool onWave = opened == own && GetProjektFileInfo(own, file, 1) == 1 &&
                      (static_cast<uint32_t>(GetProjektFileInfo(own, file, 2)) & MEM_WAVE);
  Close(file);
  if (!onWave) return nullptr;
  const bool wasOpen = FindProjektAtPath(own, 0x1) != nullptr;
  ProjektInfo* p = OpenProjektByName(own, 0, 0);
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL) return nullptr;
  SourceIdentity asked;
  asked.kind = SourceFileKind::SoundFile;
  asked.path = wave;
  if (SameSource(IdentityOf(p), asked)) return p;
  // Another wave's project under this name: the wave itself is the source.
  if (!wasOpen) CloseProjektWindow(p);
  return nullptr;
}

// The file opened as a source when it is a source file of the identity's
// kind, taken only when it came out as a source of that kind (a project file
// naming a wave is the wave's). One look at the file's type answers both
// questions: a VIP's load looked twice at each of its sources.
ProjektInfo* OpenSourceOfKind(const std::string& path, SourceFileKind kind) {
  const int type = FileTypeAt(path);
  if (kind == SourceFileKind::SoundFile && IsTypeOfKind(type, kind))
    if (ProjektInfo* own = OpenWavesOwnProjekt(path)) return own;
  if (!IsTypeOfKind(type, kind) || !IsSourceType(type)) return nullptr;
  ProjektInfo* p = OpenProjektByName(path, 0, 0);
  return p && p->pi_Kind == PROJEKT_PHYSICAL && IdentityOf(p).kind == kind ? p : nullptr;
}

// A take cut short by a crash only added audio behind what the source held
// as the take began (its mark kept that): when that was what the VIP saw (its
// length, and a sound file's size and last change, which any other write
// would have moved on), the VIP's objects play what they did.
bool GrewOnlyByTake(const SourceIdentity& stored, ProjektInfo* found) {
  const TakeStart start = TakeStartOf(found);
  const SourceIdentity now = IdentityOf(found);
  if (start.frames < 0 || start.frames != stored.frames || now.frames < stored.frames) return false;
  if (now.tracks != stored.tracks || now.rate != stored.rate) return false;
  if (stored.kind == SourceFileKind::SoundFile)
    return stored.fileBytes >= 0 && stored.fileBytes == start.fileBytes && stored.changed == start.changed;
  return true;
}

}  // namespace

int RelinkSource(ProjektLoad& load, const SourceRecord& s, int index) {
  if (index < 0) return 1;
  if (load.sources.size() <= static_cast<size_t>(index)) load.sources.resize(index + 1, nullptr);
  const SourceIdentity& id = s.identity;
  const bool identified = id.kind != SourceFileKind::Unknown;
  ProjektInfo* found = identified ? FindOpenSource(id) : FindProjekt(s.name.c_str(), 0x1);
  if (identified && !found) {
    // That file, or a file of its name and kind moved along with the VIP or
    // into the default folder of a project of its kind; never another file
    // of the source's project name.
    const std::string file = GetPathFileName(id.path);
    std::vector<std::string> places = {id.path, BuildPath(load.projekt->pi_Directory, file)};
    if (id.kind == SourceFileKind::ProjektFile && (s.kind == 0 || s.kind == 1))
      places.push_back(BuildPath(UserProjectDirectory(s.kind == 0 ? "HDP" : "RAP"), file));
    for (const std::string& path : places)
      if (!found) found = OpenSourceOfKind(path, id.kind);
    if (!found)
      MessageBoxText("The file\n" + id.path + "\nthat the VIP\n" + load.path +
                     "\nplays from is missing or cannot be opened.");
  } else if (!identified && !found) {
    found = OpenSourceByName(BuildPath(s.directory.empty() ? "/" : s.directory, s.name));
    if (!found) found = OpenSourceByName(BuildPath(load.projekt->pi_Directory, s.name));
  }
  if (!identified && found) {
    const std::string rival = AmbiguousSoundFile(s.directory, s.name);
    if (!rival.empty())
      MessageBoxText("The VIP\n" + load.path + "\nnames its source only as\n" + BuildPath(s.directory, s.name) +
                     "\nwhich may mean the HD project of that name or the wave\n" + rival +
                     "\nIt plays from\n" + IdentityOf(found).path +
                     "\nSave the VIP again to keep this choice.");
  }
  if (!found && !identified && (s.kind == 0 || s.kind == 1)) {
    std::string& dir = s.kind == 0 ? TheSettings.HDDirectory : TheSettings.RamDirectory;
    dir = UserProjectDirectory(s.kind == 0 ? "HDP" : "RAP");
    const std::string path = BuildPath(dir, s.name);
    if (IsSourceFile(path)) found = OpenPhysProjektFile(path, 0, s.kind == 0 ? OPEN_HD : OPEN_RAM, 0);
  }
  while (!found) {
    if (!AskQuestionId(61365, 301, 302)) return 1;  // Skip
    std::string& current = s.kind == 1 ? TheSettings.RamDirectory : TheSettings.HDDirectory;
    current = s.directory;
    std::string name = s.name;
    if (!ChooseFile(s.kind == 1 ? 61273 : 61274, current, &name, s.kind == 1 ? 61263 : 61262))
      return 1;
    const std::string chosen = FileDialogPath;
    found = OpenPhysProjektFile(chosen, 0, s.kind == 1 ? OPEN_RAM : OPEN_HD, 1);
  }
  if (!SameFolder(found->pi_Directory, s.directory))
    MessageBoxText("The physical project\n" + s.name + "\nof the VIP\n" + load.path +
                   "\nwas not in\n" + s.directory + "\nand is taken from\n" +
                   WithoutSeparator(found->pi_Directory));
  if (identified) {
    const std::string changes = SourceChanges(id, IdentityOf(found));
    if (!changes.empty() && !GrewOnlyByTake(id, found))
      MessageBoxText("The file\n" + IdentityOf(found).path + "\nthat the VIP\n" + load.path +
                     "\nplays from has changed since the VIP was saved: " + changes +
                     ".\nIts objects may play other audio than they did.");
  }
  found->pi_FileNumber = index;
  load.sources[index] = found;
  return 0;
}
