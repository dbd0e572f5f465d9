#include "model/soundfile/openfile.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <unistd.h>

#include "model/soundfile/bytesource.h"
#include "model/project/cdmarkers.h"
#include "model/project/unfinished_edit.h"
#include "model/soundfile/filetype.h"
#include "model/soundfile/formatchoice.h"
#include "model/soundfile/mpegfile.h"
#include "model/services/views.h"
#include "model/services/engine.h"
#include "model/services/shell.h"
#include "model/store/editmark.h"
#include "model/store/overview.h"
#include "model/store/opening_claim.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/soundfile/rawdata.h"
#include "model/base/samplebase.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "model/store/write_failure.h"
#include "model/base/settings.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/project/vipinsert.h"
#include "model/project/vip_sources.h"
#include "model/soundfile/wavchunks.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/file/file_stamp.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/text.h"

namespace {

constexpr const char* kGad = "GAD";
constexpr int32_t kShowNormal = 1;  // a window placement's show command
constexpr int kMsgWaveBesideOtherProjekt = 62345;

// The store holds samples of 1 or 2 bytes, mono or interleaved stereo.
bool StoreCanHold(const ImportHeaderRec& h) {
  return h.ih_Bits >= 1 && h.ih_Bits <= 16 && h.ih_Channels >= 1 && h.ih_Channels <= 2;
}

void ResetViewsKeepingSelection(ProjektInfo* p) {
  const int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  ResetViewSections(p);
  p->pi_RangeInfo.ri_Left = left;
  p->pi_RangeInfo.ri_Right = right;
}

// The dump mode that imports a detected wave or AIFF file, or 0 when the
// store cannot take its layout. AIFF 16-bit stereo comes in as one
// interleaved track.
int ImportMode(int type, int bytes, int channels, int32_t* tracks, uint32_t* extraFlags) {
  *tracks = channels;
  *extraFlags = 0;
  if (type == FT_WAVE) {
    if (channels == 1) return bytes == 2 ? DUMP_MONO16 : bytes == 1 ? DUMP_MONO8U : 0;
    if (channels == 2) return bytes == 2 ? DUMP_STEREO16 : bytes == 1 ? DUMP_STEREO8U : 0;
    return 0;
  }
  if (channels == 1) return bytes == 2 ? DUMP_MONO16BE : bytes == 1 ? DUMP_MONO8S : 0;
  if (channels == 2 && bytes == 1) return DUMP_STEREO8S;
  if (channels == 2 && bytes == 2) {
    *tracks = 1;
    *extraFlags = MEM_WAVE | MEM_STEREO;
    return DUMP_INTERLEAVED16BE;
  }
  return 0;
}

// True when a file can be made in the folder (a probe made and removed).
bool FolderWritable(const std::string& directory) {
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string probe = dir + ".tessaroven-probe~";
  HMMIO h = MyOpenFileExact(probe, MMIO_CREATE | MMIO_READWRITE, 0);
  if (!h) return false;
  Close(h);
  RemoveFileExact(probe, 0);
  return true;
}

// The overview of a wave in a folder that may not be written: in the
// program's data folder, under a name of the wave's whole path.
std::string ForeignOverviewPath(const std::string& wavePath) {
  const std::string dir = DataDirectory() + "overviews/";
  EnsureDirectory(dir);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(std::hash<std::string>{}(wavePath)));
  std::string out;
  return MakeOverviewFileName(dir, std::string(hash) + "-" + GetPathFileName(wavePath), 0, out);
}

}  // namespace

ProjektInfo* RefuseToOpen(MioFile* file) {
  if (file) Close(file);
  // The detection may have said why already (a file too long, a coding not
  // taken): that is the one message.
  if (!TakeFileTypeRefusalShown()) MessageBoxId(61270, MB_OK);
  return nullptr;
}

namespace {

bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

bool IsWaveProjektFile(const std::string& path) {
  std::string name = path;
  HMMIO f = MyOpenFile(name, MMIO_READ, 0);
  if (!f) return false;
  uint8_t head[52] = {};
  const bool read = mmioRead(f, head, sizeof head) == static_cast<int64_t>(sizeof head);
  Close(f);
  auto u32 = [&head](int at) {
    return static_cast<uint32_t>(head[at]) | static_cast<uint32_t>(head[at + 1]) << 8 |
           static_cast<uint32_t>(head[at + 2]) << 16 | static_cast<uint32_t>(head[at + 3]) << 24;
  };
  return read && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "VURL", 4) == 0 &&
         std::memcmp(head + 12, "SHDP", 4) == 0 && (u32(20 + 28) & MEM_WAVE) != 0;
}

namespace {

// Whether the project file the wave's project would write on closing belongs
// to another project: an HD project imported under the same name, with
// channel files of its own.
bool ProjektFileOfAnother(const std::string& directory, const std::string& name) {
  std::string path;
  return FileExists(BuildPathTo(directory, name, path)) && !IsWaveProjektFile(path);
}

}  // namespace

std::string WaveProjektName(const std::string& wavePath) {
  const std::string name = GetPathFileName(wavePath);
  std::string plain = name;
  SetExtHDP(plain, true);
  const SplitPath own = SplitFilePath(name);
  if (own.extension == ".WAV" || own.extension.empty()) return plain;
  // Another file (not a second name of this one) whose name differs from
  // this one's in the case of the extension alone.
  const std::string dir = GetPathDir(wavePath);
  const FileStamp self = StampOf(wavePath);
  bool shared = false;
  if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string other = e->d_name;
      if (other == name) continue;
      const SplitPath o = SplitFilePath(other);
      if (o.name != own.name || !EqualNoCase(o.extension, own.extension)) continue;
      const FileStamp that = StampOf(dir + other);
      if (!that.present || (self.present && that.device == self.device && that.inode == self.inode)) continue;
      shared = true;
      break;
    }
    ::closedir(d);
  }
  return shared ? name + ".HDP" : plain;
}

ProjektInfo* OpenSampleFileAsProjekt(MioFile* file, int show, int kind, const std::string& path) {
  if (kind != OPEN_SAMPLEFILE && kind != OPEN_RAWFILE) return RefuseToOpen(file);  // older files
  if (kind == OPEN_RAWFILE && mmioLength(file) > kMaxDataBytes) {
    // Taken cut, the rest of the file would be hidden from every later write.
    const int64_t size = mmioLength(file);
    Close(file);
    ShowDataTooLong(path, size);
    return nullptr;
  }
  if (!StoreCanHold(ImportHeader)) {
    Close(file);
    MessageBoxText("The file\n" + path +
                   "\ncannot be opened as an HD project: only mono or stereo files of 8 or 16 "
                   "bits can be.");
    return nullptr;
  }
  Close(file);
  const int32_t bytes = ImportHeader.ih_BytesPerSample;
  const int32_t channels = ImportHeader.ih_Channels;
  const int32_t length = ImportHeader.ih_Length / (bytes * channels);
  uint32_t flags = MEM_HD | MEM_EXISTING | (kind == OPEN_SAMPLEFILE ? MEM_WAVE : 0) |
                   (channels == 1 ? MEM_MONOFILE : MEM_STEREO);
  const int32_t bits = bytes * 8;

  NewProjekt request{};
  request.np_Length = length;
  request.np_Bits = bits;
  request.np_Mode = flags;
  request.np_Tracks = 1;
  request.np_Name = kind == OPEN_SAMPLEFILE ? WaveProjektName(path) : GetPathFileName(path);
  if (kind != OPEN_SAMPLEFILE) SetExtHDP(request.np_Name, true);
  request.np_Directory = GetPathDir(path);
  // The project file of a wave is named after the wave (it finds its wave by
  // that name): when another HD project has that name already, the wave is
  // opened read-only, so that the other project's file is never replaced.
  const bool nameOfAnother = kind == OPEN_SAMPLEFILE && ProjektFileOfAnother(request.np_Directory, request.np_Name);
  // A wave whose data a crash cut short under its project's unfinished mark
  // opens with what it holds, and the mark's message says why; elsewhere a
  // header naming more than the file holds is a damaged file.
  std::string ownProjekt;
  if (kind == OPEN_SAMPLEFILE &&
      (nameOfAnother ||
       !FileExists(UnfinishedEditMarkPath(BuildPathTo(request.np_Directory, request.np_Name, ownProjekt)))))
    ReportShortData(path);
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = show;
  request.np_Rate = ImportHeader.ih_Rate;
  if (FindProjektByPath(&request)) {
    MessageBoxId(61235, MB_OK);
    return nullptr;
  }
  // The project is made with an empty RAM track, which then gives way to a
  // track on the file itself: the file keeps its own name, whatever name the
  // project's channel files would have.
  NewProjekt shell = request;
  shell.np_Length = 0;
  shell.np_Mode = MEM_RAM;
  ProjektInfo* p = MakeProjekt(&shell);
  if (!p) return nullptr;
  SampleInfo* placeholder = GetTrack(p, 0);
  RemoveNode(placeholder);
  p->pi_Tracks.count--;
  DeleteOneSample(p, placeholder);
  SampleInfo* track = CreateSampleOf(length, bits, flags, path, 1);
  // A wave that may not be written, or whose folder may not be, is opened
  // read only: drawn and played, never changed. Its overview goes where
  // files may be made: beside it, else into the program's data folder.
  const bool folderWritable = kind != OPEN_SAMPLEFILE || FolderWritable(request.np_Directory);
  const bool readOnly = track && (!folderWritable || nameOfAnother || (track->si_TrackFlags & TRK_READONLY));
  // The overview beside a wave that another running copy holds is that
  // copy's to write.
  const OpeningClaim* opening = OpeningClaim::Current();
  const bool heldElsewhere =
      kind == OPEN_SAMPLEFILE && (opening ? !opening->Writable() : FileLockedElsewhere(path));
  std::string overview;
  if (folderWritable && !nameOfAnother && !heldElsewhere)
    MakeOverviewFileName(request.np_Directory, request.np_Name, 0, overview);
  else
    overview = ForeignOverviewPath(path);
  if (track) {
    track->si_Rate = request.np_Rate;
    if (readOnly) track->si_TrackFlags |= TRK_READONLY;
    MarkWaveHeaderCurrent(track);
    if (!CreateTrackOverview(track, overview, 1)) {
      DeleteOneSample(p, track);
      track = nullptr;
    } else if (readOnly || heldElsewhere) {
      // The pages of a read-only project are never written at its end; the
      // overview file must hold what was computed, or the next opening
      // would trust an empty one.
      WriteAllPagesForSI(track->si_Overview);
    }
  }
  if (readOnly) p->pi_Flags |= PIF_READONLY;
  if (track && nameOfAnother)
    MessageBoxText(FillResText(kMsgWaveBesideOtherProjekt, {request.np_Directory + request.np_Name}));
  if (!track) {
    CloseProjektWindow(p);
    return nullptr;
  }
  AddTail(&p->pi_Tracks.list, track);
  p->pi_Tracks.count++;
  track->si_TrackSerial = NewTrackSerial();
  SetTrackLabel(track, 0);
  p->pi_Mode = flags & ~MEM_EXISTING;
  p->pi_Size = length;
  p->pi_NewProjekt = 0;
  p->pi_HasFile = 1;
  p->pi_Displays = 1;
  p->pi_ActiveDisplay = 0;
  p->pi_ShowGrid = 0;
  SetProjektRate(p, request.np_Rate);
  MarkActiveSection(p);
  ResetViewSections(p);
  if (kind == OPEN_SAMPLEFILE) {
    std::string again = path;
    if (HMMIO meta = MyOpenFile(again, MMIO_READ, 1)) {
      ReadWaveMetadata(p, meta, path);
      Close(meta);
    }
  }
  p->ProjektSaved = 1;
  std::string projektPath;
  // The other project's unfinished edit is not this wave's.
  if (!nameOfAnother) {
    RecoverUnfinishedEdit(p, BuildPathTo(p->pi_Directory, p->pi_Name, projektPath));
    AttachUnfinishedEditMark(p);
  }
  RedrawProjekt(p);
  return p;
}

namespace {

bool HasObjects(ProjektInfo* vip) {
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    if (t->si_Objects.count > 0) return true;
  return false;
}

// A window opened minimised is brought back to its normal size.
void ShowProjektWindow(ProjektInfo* p) {
  std::optional<WindowPlacement> wp = Ui().GetWindowPlacement(p);
  if (!wp) return;
  wp->showCmd = kShowNormal;
  Ui().SetWindowPlacement(p, *wp);
}

}  // namespace

void InsertOpenedIntoVIP(ProjektInfo* opened, ProjektInfo* vip, int show, int type) {
  if (!opened || !vip || vip->pi_Kind != PROJEKT_VIRTUAL || !TheSampleBase) return;
  SampleInfo* from = GetTrack(opened, 0);
  SampleInfo* into = GetTrack(vip, 0);
  if (!from || !into) return;
  // An interleaved stereo track has no place on a mono track.
  if (from->si_Channels == 2 && into->si_Channels != 2) {
    if (show) ShowProjektWindow(opened);
    return;
  }
  TheSampleBase->sb_ActivePhysProjekt = opened;
  opened->pi_CurrentRange = nullptr;
  opened->pi_RangeInfo.ri_Left = 0;
  opened->pi_RangeInfo.ri_Right = opened->pi_Size;

  int32_t at = 0;
  int first = 0;
  if (IsStereoVIP(vip)) {
    // One title after the other, with the CD pause between them.
    // Past the last position the title cannot be placed: the insert says so.
    if (HasObjects(vip))
      at = static_cast<int32_t>(std::min<int64_t>(
          int64_t{GetLastObjectEnd(vip)} + std::max(TheSettings.CDPauseInSamples, 0), INT32_MAX));
  } else {
    const RangeInfo& r = vip->pi_RangeInfo;
    at = std::min(r.ri_Left, r.ri_Right);
    const int chosen = std::min(r.ri_StartChannel, r.ri_EndChannel);
    if (r.ri_Left != r.ri_Right && chosen >= 0 && chosen < TrackCount(vip)) first = chosen;
  }
  if (!InsertProjektObjects(vip, at, first, 0x800080, 0xC0C0C0, 0, "")) return;
  NoteOpenedForVip(opened);
  if (type == FT_OLDHD && vip->pi_VIPType == 5)
    CopyCursorsToPosition(opened, vip, at, 0, opened->pi_Size);
  CreateUndoProjekt(vip);
  ActivateProjektWindow(vip);
}

bool InsertOpenedIntoVIPAt(ProjektInfo* opened, ProjektInfo* vip, int32_t at, int track) {
  if (!opened || !vip || vip->pi_Kind != PROJEKT_VIRTUAL || !TheSampleBase) return false;
  SampleInfo* from = GetTrack(opened, 0);
  SampleInfo* into = GetTrack(vip, track);
  if (!from || !into) return false;
  if (from->si_Channels == 2 && into->si_Channels != 2) {
    MessageBoxId(61423, MB_OK);
    return false;
  }
  TheSampleBase->sb_ActivePhysProjekt = opened;
  opened->pi_CurrentRange = nullptr;
  opened->pi_RangeInfo.ri_Left = 0;
  opened->pi_RangeInfo.ri_Right = opened->pi_Size;
  if (!InsertProjektObjects(vip, std::max(at, 0), track, 0x800080, 0xC0C0C0, 0, "")) return false;
  NoteOpenedForVip(opened);
  CreateUndoProjekt(vip);
  ActivateProjektWindow(vip);
  return true;
}

ProjektInfo* ImportSoundFile(const std::string& path, const std::string& directory, int /*ask*/,
                          int show) {
  ImportHeader = {0, 8, 1, 1, 0, 44100, 0};
  std::string name = path;
  HMMIO file = MyOpenFile(name, MMIO_READ, 1);
  if (!file) return nullptr;
  const int64_t size = mmioLength(file);
  const int type = GetFileType(file, name);
  ImportHeader.ih_Type = type;

  int mode = 0;
  int32_t tracks = 1, bits = 8, length = 0;
  uint32_t flags = 0;
  int storageChoice = -1;  // from the raw-import dialog: 0 HD, 1 RAM
  switch (type) {
    case FT_NONE:
    case FT_OLDPLAY:
      Close(file);
      // Too short for any header: detection had nothing to say about it.
      if (type == FT_NONE && size < 4) MessageBoxId(61316, MB_OK);
      return nullptr;
    case FT_RAW: {
      const int word = AskImportFormat();
      if (word < 0) {
        Close(file);
        return nullptr;
      }
      const int format = word & IMPORT_FORMAT_MASK;
      const bool stereo = word & IMPORT_STEREO;
      const bool wide = format == IMPORT_16LE || format == IMPORT_16BE;
      bits = wide ? 16 : 8;
      tracks = stereo ? 2 : 1;
      static const int kMono[] = {DUMP_MONO16, DUMP_MONO16BE, DUMP_MONO8U, DUMP_MONO8S};
      static const int kStereo[] = {DUMP_STEREO16, DUMP_STEREO16BE, DUMP_STEREO8U,
                                    DUMP_STEREO8S};
      mode = stereo ? kStereo[format] : kMono[format];
      length = static_cast<int32_t>(std::min<int64_t>(size / ((wide ? 2 : 1) * tracks), INT32_MAX));
      storageChoice = (word & IMPORT_RAM) ? 1 : 0;
      flags = MEM_MONOFILE;
      SeekFile(file, 0, SEEK_FROM_START);
      break;
    }
    case FT_WAVE:
    case FT_AIFF: {
      const int bytes = ImportHeader.ih_BytesPerSample;
      mode = ImportMode(type, bytes, ImportHeader.ih_Channels, &tracks, &flags);
      if (!mode) {
        Close(file);
        const int channels = ImportHeader.ih_Channels;
        MessageBoxText("The file\n" + name + "\nholds samples of " + std::to_string(ImportHeader.ih_Bits) +
                       " bits in " + std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                       ": only mono or stereo files of 8 or 16 bits can be imported.");
        return nullptr;
      }
      ReportShortData(name);
      // Samples narrower than their container are left-justified in it.
      bits = bytes * 8;
      length = type == FT_WAVE ? ImportHeader.ih_Length / (ImportHeader.ih_Channels * bytes)
                               : ImportHeader.ih_Length;
      break;
    }
    case FT_MPEG:
      Close(file);
      return ImportMpegFile(path);
    default:
      // The older files and project files have readers of their own.
      return RefuseToOpen(file);
  }

  NewProjekt request{};
  request.np_Length = length;
  request.np_Bits = bits;
  request.np_Tracks = tracks;
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = show;
  request.np_Rate = ImportHeader.ih_Rate;
  request.np_Name = GetPathFileName(path);
  bool ram = storageChoice >= 0 ? storageChoice == 1
                                : AskQuestionId(10, 11, 12) == 0;  // first button: HD
  bool named = false;
  if (ram) {
    request.np_Mode = MEM_RAM | flags;
    request.np_Directory = TheSettings.RamDirectory;
    SetExtRAP(request.np_Name, true);
  } else {
    request.np_Mode = MEM_HD | flags;
    SetExtHDP(request.np_Name, true);
    std::string folder = TheSettings.HDDirectory;
    std::string chosen = request.np_Name;
    if (!ChooseFile(61271, folder, &chosen, 61262)) {
      Close(file);
      return nullptr;
    }
    request.np_Directory = folder;
    request.np_Name = chosen;
    SetExtHDP(request.np_Name, false);
    named = true;
  }
  (void)directory;  // the import folder serves the older HD files (ImportSample)

  // The project file a refused import removes: the one it made, not a file
  // of that name it left alone.
  std::string projektPath;
  if (!ram) BuildPathTo(request.np_Directory, request.np_Name, projektPath);
  const FileStamp before = StampOf(projektPath);
  ProjektInfo* p = MakeProjekt(&request);
  if (!p) {
    Close(file);
    return nullptr;
  }
  // A write the disk refuses (a full disk) is told once, with the file and
  // the reason, and fails the import: the data reaches the disk before the
  // import counts as done.
  ClearStoreWriteFailure();
  const bool hd = p->pi_Mode & MEM_HD;
  if (!ReadDumpData(p, file, mode, name) || (hd && !WriteAllPagesForPI(p)) || StoreWriteFailed()) {
    // Nothing half-read stays open as if it were the file, nor on disk.
    Close(file);
    if (hd) {
      for (int n = 0; n < TrackCount(p); ++n) DeleteTrackFiles(p, n);
      // Its window writes nothing back on the way out.
      p->pi_Changes = 0;
      p->pi_Flags |= PIF_READONLY;
    }
    CloseProjektWindow(p);
    if (hd && !projektPath.empty()) {
      if (StampOf(projektPath) != before) ::unlink(projektPath.c_str());
      ::unlink(UnfinishedEditMarkPath(projektPath).c_str());
    }
    return nullptr;
  }
  if (type == FT_WAVE) ReadWaveMetadata(p, file, name);
  p->pi_Displays = 1;
  p->pi_ShowGrid = 0;
  p->pi_ActiveDisplay = 0;
  if (named) {
    p->pi_HasFile = 1;
    p->ProjektSaved = 1;
    p->pi_Changes = 0;
    // The project file names the data now on the disk: no edit is under way,
    // and a crash from here on warns of none.
    if (hd) WriteProjekt(p);
  } else {
    p->ProjektSaved = 0;
    p->pi_Changes = 1;
  }
  ResetViewsKeepingSelection(p);
  Close(file);
  // The overview levels were built from the data as it was read.
  RedrawProjekt(p);
  return p;
}

namespace {

// The export checks: 8 or 16 bits, a physical project of one or two tracks.
bool CanExport(ProjektInfo* projekt) {
  SampleInfo* first = projekt ? GetTrack(projekt, 0) : nullptr;
  if (!first) return false;
  if (first->si_Bits != 8 && first->si_Bits != 16) {
    MessageBoxId(61219, MB_OK);
    return false;
  }
  if (projekt->pi_Kind == PROJEKT_PHYSICAL && TrackCount(projekt) >= 3) {
    MessageBoxId(61220, MB_OK);
    return false;
  }
  return true;
}

}  // namespace

int ExportWave(ProjektInfo* projekt, const std::string* path) {
  if (!CanExport(projekt)) return 0;
  std::string target;
  if (path) {
    target = *path;
  } else {
    std::string name = projekt->pi_Name;
    SetExtWAV(name, true);
    std::string folder = TheSettings.ImportDirectory;
    if (!ChooseFile(61276, folder, &name, 61265)) return 1;
    target = FileDialogPath;
    SetExtWAV(target, false);
    if (!MayReplaceFile(target)) return 1;
  }
  return WriteWaveFile(target, projekt);
}

int ExportDump(ProjektInfo* projekt, const std::string* path) {
  if (!CanExport(projekt)) return 0;
  SampleInfo* first = GetTrack(projekt, 0);
  const bool two = TrackCount(projekt) == 2;
  int mode;
  if (first->si_Bits == 8) {
    const int sign = AskExport8BitSign();
    if (sign < 0) return 0;
    mode = sign == 0 ? (two ? DUMP_STEREO8U : DUMP_MONO8U) : (two ? DUMP_STEREO8S : DUMP_MONO8S);
  } else {
    const int order = AskExportByteOrder();
    if (order < 0) return 0;
    mode = order == 0 ? (two ? DUMP_STEREO16 : DUMP_MONO16)
                      : (two ? DUMP_STEREO16BE : DUMP_MONO16BE);
  }
  if (path) return WriteDumpFile(*path, projekt, mode);
  std::string name = projekt->pi_Name;
  SetExtDMP(name, true);
  std::string folder = TheSettings.ImportDirectory;
  if (!ChooseFile(61276, folder, &name, 61265)) return 0;
  const std::string target = FileDialogPath;
  if (!MayReplaceFile(target)) return 0;
  return WriteDumpFile(target, projekt, mode);
}

int WriteDumpFile(const std::string& path, ProjektInfo* projekt, int mode) {
  return WriteExportFile(path, projekt, [&](MioFile* file) {
    return WriteDumpData(projekt, file, mode, path);
  });
}

namespace {

// Track count and storage flags of an HD project file's head chunk "SHDP".
bool ReadHDHead(MioFile* file, int32_t* tracks, uint32_t* flags) {
  MioSource source(file);
  uint8_t head[12];
  if (!source.ReadExact(0, head, 12)) return false;
  const int64_t end = std::min<int64_t>(source.Size(), 8 + int64_t{GetLE32(head + 4)});
  ChunkScanner scan(source, 12, end, false);
  ChunkRef chunk;
  if (!scan.Next(chunk) || chunk.id != FourCC("SHDP")) return false;
  uint8_t data[32] = {};
  // A shorter head chunk keeps the defaults of its missing fields.
  const int64_t n = source.ReadAt(chunk.data, data, std::min<int64_t>(chunk.avail, 32));
  *tracks = n >= 12 ? static_cast<int32_t>(GetLE32(data + 8)) : 1;
  *flags = n >= 32 ? GetLE32(data + 28) : MEM_HD;
  return *tracks >= 1 && *tracks <= kMaxTracks;
}

}  // namespace

int DeleteHDProjektFiles(const std::string& path) {
  std::string name = path;
  HMMIO file = MyOpenFile(name, MMIO_READ, 1);
  if (!file) return 0;
  const int type = GetFileType(file, name);
  int32_t tracks = 0;
  uint32_t flags = 0;
  bool ok = false;
  if (type == FT_SHDP) {
    ok = ReadHDHead(file, &tracks, &flags);
  } else if (type == FT_OLDHD) {
    tracks = ImportHeader.ih_Channels;
    flags = static_cast<uint32_t>(ImportHeader.ih_Flags);
    ok = true;
  }
  Close(file);
  if (!ok) {
    MessageBoxId(61259, MB_OK);
    return 1;
  }
  std::vector<std::string> files;
  for (int n = 0; n < tracks; ++n) {
    std::string channel, overview;
    MakeSampleFileNameFromPath(name, n, channel, flags, tracks);
    MakeOverviewFileNameFromPath(name, n, overview);
    files.push_back(channel);
    files.push_back(overview);
  }
  files.push_back(name);
  // Every file of the project is held before the first one goes: a project
  // that another running copy (or another project here) has open loses
  // nothing, and no other copy can open it half deleted.
  std::vector<FileLock> held;
  const int owner = 0;
  for (const std::string& file : files) {
    FileLock lock;
    const FileLock::Result r = lock.Take(file, &owner);
    if (r == FileLock::Result::HeldElsewhere || r == FileLock::Result::HeldHere) {
      WriteAccess access = MayWriteFileNow(file, &owner);
      if (!access.Held())
        access.answer = r == FileLock::Result::HeldHere ? WriteAccess::Answer::HeldHere
                                                        : WriteAccess::Answer::HeldElsewhere;
      MessageBoxText(HeldFileText(file, access));
      return 0;
    }
    if (lock.Held()) held.push_back(std::move(lock));
  }
  for (std::string& file : files)
    if (!RemoveFile(file, 1)) return 0;
  return 1;
}

int DeleteOldSampleFiles(const std::string& path) {
  std::string name = path;
  HMMIO file = MyOpenFile(name, MMIO_READ, 1);
  if (!file) return 0;
  const int type = GetFileType(file, name);
  Close(file);
  if (type != FT_OLDHD) {
    MessageBoxId(61259, MB_OK);
    return 1;
  }
  for (int n = 0; n < ImportHeader.ih_Channels; ++n) {
    std::string overview;
    MakeOverviewFileNameFromPath(name, n, overview);
    if (!RemoveFile(overview, 1)) return 0;
  }
  return RemoveFile(name, 1);
}

int DeleteTrackFiles(ProjektInfo* projekt, int n) {
  if (!projekt || !(projekt->pi_Mode & MEM_HD)) return 0;
  std::string channel, overview;
  MakeSampleFileName(projekt->pi_Directory, projekt->pi_Name, n, channel, projekt->pi_Mode,
                     TrackCount(projekt), "");
  MakeOverviewFileName(projekt->pi_Directory, projekt->pi_Name, n, overview);
  RemoveFile(channel, 0);
  RemoveFile(overview, 0);
  return 1;
}

int FindSampleInfoNum(ProjektInfo* projekt, SampleInfo* sample) {
  int n = 0;
  if (projekt)
    for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t), ++n)
      if (t == sample) return n;
  InternalError("No SI in FindSampleInfoNum", kGad, __LINE__);
  return -1;
}
