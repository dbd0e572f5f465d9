/*
 * Reads the older project files: sample files with their data inside or in channel files beside
 * them, play lists, and VIPs. Records come through one checked reader, which stops at the first
 * short read, and their fields are picked from fixed offsets. A project is made once the header
 * has passed its checks, then filled in the order of the file, with ranges, cursors and the
 * parameter block last. A load that fails after that is abandoned, which closes the half-built
 * project as read only. The sample-file readers depend on the global ImportHeader having been
 * filled beforehand.
 */
#include "model/projfile/oldformats.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/cdmarkers.h"
#include "model/project/mix.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/project/vipinsert.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile.h"
#include "model/projfile/projfile_chunks.h"
#include "model/projfile/projfile_tracks.h"
#include "model/services/mixer.h"
#include "model/services/projectwindow.h"
#include "model/services/views.h"
#include "model/soundfile/avivideo.h"
#include "model/soundfile/filetype.h"
#include "model/soundfile/openfile.h"
#include "model/soundfile/rawdata.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "res/text.h"

using namespace projfile;

namespace {

constexpr int64_t kMaxRate = 10'000'000;
// Flag bit of an older VIP object: its track takes its name from the source. It is acted on while
// loading and not stored in the object.
constexpr uint32_t kNamedAfterSource = 0x1000;
// Source flag bits of an older play list: this one has the source opened as an HD project, the
// next lets an object end past its source.
constexpr uint32_t kPlaySourceHD = 0x8000;
constexpr uint32_t kPlayEndUnchecked = 0x4000;

// Reads records off the file in order; the first short read is reported
// (61225) and every later read fails too.
class OldFile {
 public:
  OldFile(MioFile* file, const std::string& path) : file_(file), path_(path) {}
  bool Read(std::vector<uint8_t>& into, int64_t n) {
    // After a failure a read returns false without reporting again, so callers may chain reads and
    // test the result once.
    if (failed_ || n < 0) return Fail(n, 0);
    into.assign(static_cast<size_t>(n), 0);
    const int64_t got = n ? mmioRead(file_, into.data(), n) : 0;
    if (got != n) return Fail(n, std::max<int64_t>(got, 0));
    return true;
  }
  bool ReadI32(int32_t* v) {
    std::vector<uint8_t> b;
    if (!Read(b, 4)) return false;
    *v = static_cast<int32_t>(ChunkWalker::Le32(b.data()));
    return true;
  }
  bool Skip(int64_t n) {
    if (failed_) return false;
    // Checked against the length first, since seeking past the end of a file may succeed.
    if (n > Remaining()) return Fail(n, Remaining());
    const int64_t at = mmioSeek(file_, 0, MMIO_SEEK_CUR);
    if (mmioSeek(file_, at + n, MMIO_SEEK_SET) != at + n) return Fail(n, 0);
    return true;
  }
  // What the file holds after the position.
  int64_t Remaining() const {
    const int64_t at = mmioSeek(file_, 0, MMIO_SEEK_CUR);
    return at < 0 ? 0 : std::max<int64_t>(0, mmioLength(file_) - at);
  }
  // n records of a size fit into what remains: checked before anything is
  // allocated or looped over for them.
  bool Holds(int64_t count, int64_t size) {
    if (failed_) return false;
    if (count < 0 || size < 0) return Fail(0, 0);
    const int64_t left = Remaining();
    // The division keeps the test from overflowing: with 100 bytes left and records of 56, 100 /
    // 56 = 1, so a count of 2 is refused. The wanted size is capped at INT64_MAX just for the
    // report.
    if (size > 0 && count > left / size) return Fail(count > INT64_MAX / size ? INT64_MAX : count * size, left);
    return true;
  }
  bool Failed() const { return failed_; }
  MioFile* File() const { return file_; }
  const std::string& Path() const { return path_; }

 private:
  bool Fail(int64_t wanted, int64_t got) {
    if (!failed_) ReportShortRead(path_, wanted, got);
    failed_ = true;
    return false;
  }
  MioFile* file_;
  // A reference: the path given must outlive this reader.
  const std::string& path_;
  bool failed_ = false;
};

void SetTrackFlagAll(ProjektInfo* p, uint32_t flag) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) t->si_TrackFlags |= flag;
}

void MarkReadOnly(ProjektInfo* p) {
  // The tracks carry a read-only bit of their own beside the project's, so both are set together.
  p->pi_Flags |= PIF_READONLY | 0x20;
  SetTrackFlagAll(p, TRK_READONLY);
}

// The channel files an older HD file names are taken as they are: what the
// older file says of their rate or length reaches them through an edit or a
// save, never through an open and a close alone.
void TakeChannelFilesAsTheyAre(ProjektInfo* p) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) MarkWaveHeaderCurrent(t);
}

// What every older reader does to the project it has just made.
void StartViews(ProjektInfo* p) {
  p->pi_Displays = 1;
  p->pi_ActiveDisplay = 0;
  p->pi_ShowGrid = 0;
  MarkActiveSection(p);
  ResetViewSections(p);
}

// A failed or declined load closes what it made (see the header), read only:
// closing would otherwise bring the headers of the wave files it was made on
// into line with what the older file says of them, and a file the user did
// not open must stay as it was found.
ProjektInfo* Abandon(ProjektInfo* p) {
  if (p) {
    MarkReadOnly(p);
    CloseProjektWindow(p);
  }
  return nullptr;
}

void ApplyParameterBlock(ProjektInfo* p, const RecordReader& r) {
  // The number of displays is settled first, since the active one is held below it: with 1 display
  // any stored index becomes 0.
  p->pi_Displays = std::clamp(r.I32(0), 1, kDisplays);
  p->pi_ActiveDisplay = std::clamp(r.I32(4), 0, p->pi_Displays - 1);
  p->pi_DisplayMode = std::clamp(r.I32(8), 0, 1);
  p->pi_ShowGrid = r.I32(12);
  p->pi_FullHeightRange = r.I32(16);
  const int32_t rate = r.I32(20);
  // A rate outside 1 to kMaxRate leaves the one the project was made with.
  if (rate > 0 && rate <= kMaxRate) SetProjektRate(p, rate);
  auto positive = [](int32_t v, int32_t fallback) { return v > 0 ? v : fallback; };
  p->pi_BarNumerator = positive(r.I32(24), 4);
  p->pi_BarDenominator = positive(r.I32(28), 4);
  const float tempo = r.F32(32);
  // Infinite, NaN, zero and negative tempos give 120.
  p->pi_Tempo = std::isfinite(tempo) && tempo > 0 ? tempo : 120.0;
  p->pi_TicksPerBeat = positive(r.I32(36), 96);
  p->pi_SamplesPerBeat = r.I32(40);
  p->pi_GridOffset = r.I32(44);
  p->pi_SnapOn = r.I16(48);
  p->pi_SnapMode = r.I16(50);
  p->pi_FileSettings[0] = r.I32(52);
  p->pi_Unit = r.I32(56);
  p->pi_FileSettings[1] = r.I32(84);
  for (int d = 0; d < kDisplays; d++) {
    // The block holds one section of 36 bytes for each display, not for each track, so every track
    // gets the same one. For d = 1 it begins at 124, with its start at 132 and its end at 136; an
    // end before the start is raised to it.
    const size_t at = 88 + 36 * static_cast<size_t>(d);
    const int32_t start = r.I32(at + 8);
    const int32_t end = std::max(start, r.I32(at + 12));
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
      ViewSection& vs = t->si_Sections[d];
      vs.vs_MaxValue = static_cast<float>(r.I32(at));
      vs.vs_MinValue = static_cast<float>(r.I32(at + 4));
      vs.vs_StartSample = start;
      vs.vs_EndSample = end;
    }
  }
  // This replaces the whole flag word. A caller that wants the project read only must therefore
  // mark it after the block is read.
  p->pi_Flags = r.U32(200);
  // These are the two bits MarkReadOnly sets; a file that holds either has its tracks marked as
  // well.
  if (p->pi_Flags & 0x30) SetTrackFlagAll(p, TRK_READONLY);
  p->pi_FileSettings[2] = r.I32(208);
  p->pi_AviFileName = r.Text(212, 120);
  // Whether a video device is open belongs to the running program.
  p->pi_VideoFlags = r.U32(332) & ~0x4u;
  if (!p->pi_AviFileName.empty() && IsAviFileName(p->pi_AviFileName)) {
    std::string video = p->pi_AviFileName;
    if (HMMIO f = MyOpenFile(video, MMIO_READ, 0)) {
      Close(f);
      OpenVideoFile(p, video);
    }
  }
  if (p->pi_VideoFlags & 0x1) p->pi_PlayOptions |= 0x8;
  p->pi_VideoOffset = r.I32(336);
  p->pi_VideoFX = 1.0;
  p->pi_CreationTime[0] = r.U32(348);
  p->pi_LastSaveTime = r.U32(352);
  const int32_t dither = r.I32(356);
  p->pi_DitherMode = dither >= 0 && dither <= 3 ? dither : 0;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    p->pi_CardMode = std::clamp(r.I32(360), VIPCARDS_SINGLE, VIPCARDS_MULTI);
    // The flag follows the mode read, whatever stood there before: a flag
    // left from earlier would not survive a save and a load.
    if (p->pi_CardMode > 1)
      p->pi_CardFlags |= 0x1;
    else
      p->pi_CardFlags &= ~0x1;
    // The master's first five words, its flag word first; the older block
    // holds no width, which keeps the master's own.
    MixMaster& m = p->pi_MixMaster;
    m.mm_Flags = r.U32(408);
    m.mm_GainL = r.F32(412);
    m.mm_GainR = r.F32(416);
    m.mm_FaderL = r.F32(420);
    m.mm_FaderR = r.F32(424);
    for (int i = 0; i < 3; i++)
      ReadEQBandRecord(r.Sub(448 + 12 * i, 12), m.mm_EQ[i]);
    // The word at offset 28 of the record names the kind; with none, the master keeps the dynamics
    // settings it has.
    if (r.I32(484 + 28) > 0) ReadDynamicsRecord(r.Sub(484, 32), m.mm_Dynamics);
    for (int i = 0; i < 3; i++)
      ReadEQStateRecord(r.Sub(588 + 56 * i, 56), m.mm_EQState[i]);
    for (std::string& chain : p->pi_ChainData) chain.clear();
  } else {
    p->pi_CardMode = VIPCARDS_SINGLE;
  }
  model::RenumberCDMarkers(p);
  if (p->pi_Kind == PROJEKT_VIRTUAL) InitProjektMixEffects(p);
}

int ReadRanges(ProjektInfo* p, OldFile& f) {
  // The list is a count and its records, then a second count with extra records that are skipped.
  // The skip is needed because the cursor list follows directly.
  int32_t count = 0;
  if (!f.ReadI32(&count) || !f.Holds(count, kOldRangeSize)) return 0;
  std::vector<uint8_t> b;
  for (int32_t i = 0; i < count; i++) {
    if (!f.Read(b, kOldRangeSize)) return 0;
    RecordReader r(b.data(), b.size(), kOldRangeSize);
    const std::string name = r.Text(32, 30);
    // The descriptor just points at the name's characters, so name must live until the entry is
    // made.
    EntryDescriptor d{r.I32(0), r.I32(4), r.I32(8), r.I32(12), name.c_str()};
    NewRangeEntry(p, &d);
  }
  int32_t extra = 0;
  if (!f.ReadI32(&extra) || !f.Holds(extra, kOldRangeExtraSize)) return 0;
  return f.Skip(int64_t{extra} * kOldRangeExtraSize) ? 1 : 0;
}

int ReadCursors(ProjektInfo* p, OldFile& f) {
  int32_t count = 0;
  if (!f.ReadI32(&count) || !f.Holds(count, kOldCursorSize)) return 0;
  std::vector<uint8_t> b;
  for (int32_t i = 0; i < count; i++) {
    if (!f.Read(b, kOldCursorSize)) return 0;
    RecordReader r(b.data(), b.size(), kOldCursorSize);
    const std::string name = r.Text(20, 30);
    EntryDescriptor d{r.I32(0), 0, 0, 0, name.c_str()};
    if (PlayListEntry* c = NewCursorEntry(p, &d)) {
      // Cursors at one position keep the order they have in the file.
      MoveBehindEqualCursors(p, c);
      c->ple_Flags = r.U32(4);
    }
  }
  return 1;
}

int ReadParameters(ProjektInfo* p, OldFile& f) {
  std::vector<uint8_t> b;
  if (!f.Read(b, kParameterBlockSize)) return 0;
  ApplyParameterBlock(p, RecordReader(b.data(), b.size(), kParameterBlockSize));
  return 1;
}

int ReadTrailer(ProjektInfo* p, OldFile& f) {
  // Each part starts where the one before it ended, so the order is fixed and the first failure
  // ends the reading.
  return ReadRanges(p, f) && ReadCursors(p, f) && ReadParameters(p, f);
}

// The older sample file's header as the detection left it: one track a
// channel of 1 to 24 bits in its natural width, a positive rate.
bool HeaderUsable(const ImportHeaderRec& h) {
  // The byte width must agree with the bits, since the size of the data is worked out from it: 16
  // bits stored as 3 bytes are refused.
  return h.ih_Channels >= 1 && h.ih_Channels <= kMaxTracks && h.ih_Bits >= 1 && h.ih_Bits <= 24 &&
         h.ih_BytesPerSample == BytesPerSample(h.ih_Bits) && h.ih_Rate > 0 && h.ih_Rate <= kMaxRate &&
         h.ih_Length >= 0;
}

ProjektInfo* MakeFromOldHeader(int show, uint32_t mode, const std::string& directory,
                               const std::string& path) {
  NewProjekt request{};
  request.np_Length = ImportHeader.ih_Length;
  request.np_Bits = ImportHeader.ih_Bits;
  request.np_Tracks = ImportHeader.ih_Channels;
  request.np_FirstRecordTrack = ImportHeader.ih_Channels;
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = show;
  request.np_Rate = ImportHeader.ih_Rate;
  request.np_Name = GetPathFileName(path);
  request.np_Directory = directory;
  request.np_Mode = mode;
  ProjektInfo* p = MakeProjekt(&request);
  if (!p) return nullptr;
  SetProjektRate(p, ImportHeader.ih_Rate);
  StartViews(p);
  return p;
}

// An older HD file that cannot be written is a read-only project: its first
// byte is written back as it is.
bool FirstByteWritable(MioFile* file) {
  uint8_t first = 0;
  // The read moves the position to 1, so the start must be sought again before the byte is written
  // back. The position ends behind it, which is why the caller asks this after its last read.
  if (mmioSeek(file, 0, MMIO_SEEK_SET) != 0 || mmioRead(file, &first, 1) != 1) return false;
  if (mmioSeek(file, 0, MMIO_SEEK_SET) != 0) return false;
  return mmioWrite(file, &first, 1) == 1 && mmioFlush(file, 0) == 0;
}

// Of the header's flags only these three bits are carried over; whether the project is HD or RAM
// is decided by each caller.
uint32_t OldStorageFlags() { return static_cast<uint32_t>(ImportHeader.ih_Flags) & 0xE0; }

}  // namespace

// This and the three functions after it wrap the file at its present position for one part each,
// so a caller can read the parts singly or the whole trailer at once.
int ReadOldRangeList(ProjektInfo* p, MioFile* file, const std::string& path) {
  OldFile f(file, path);
  return ReadRanges(p, f);
}

int ReadOldCursorList(ProjektInfo* p, MioFile* file, const std::string& path) {
  OldFile f(file, path);
  return ReadCursors(p, f);
}

int ReadParameterBlock(ProjektInfo* p, MioFile* file, const std::string& path) {
  OldFile f(file, path);
  return ReadParameters(p, f);
}

int ReadOldTrailer(ProjektInfo* p, MioFile* file, const std::string& path) {
  OldFile f(file, path);
  return ReadTrailer(p, f);
}

// For RAM the sample data come first, track by track, and the trailer after them; for HD the data
// are in channel files and the trailer follows at once. The file is closed before the question is
// asked, as the answer may have it renamed.
ProjektInfo* OpenOldSampleFile(MioFile* file, int show, int kind, const std::string& path) {
  if (!HeaderUsable(ImportHeader) || (kind != OPEN_HD && kind != OPEN_RAM)) return RefuseToOpen(file);
  const bool hd = kind == OPEN_HD;
  const uint32_t mode = OldStorageFlags() | (hd ? MEM_HD | MEM_EXISTING : MEM_RAM);
  OldFile f(file, path);
  if (!hd) {
    // The data must be in the file before anything is allocated for them.
    const int64_t channels = (mode & MEM_STEREO) ? 2 : 1;
    // A length of 1000 with MEM_STEREO and two bytes a sample makes 1000 * 2 * 2 = 4000 bytes a
    // track.
    const int64_t perTrack = int64_t{ImportHeader.ih_Length} * channels * ImportHeader.ih_BytesPerSample;
    if (!f.Holds(ImportHeader.ih_Channels, perTrack)) {
      Close(file);
      return nullptr;
    }
  }
  ProjektInfo* p = MakeFromOldHeader(show, mode, GetPathDir(path), path);
  if (!p) {
    Close(file);
    return nullptr;
  }
  bool ok = true;
  if (!hd)
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); ok && t; t = NextEntry(t))
      ok = ReadSampleData(t, file, path, LAYOUT_STORED);
  ok = ok && ReadTrailer(p, f);
  if (ok && hd) TakeChannelFilesAsTheyAre(p);
  // Not earlier: the trailer's parameter block has just overwritten the flag word, and the test
  // moves the file position.
  if (ok && hd && !FirstByteWritable(file)) MarkReadOnly(p);
  Close(file);
  if (!ok) return Abandon(p);
  if (!hd) UpdateGraphicData(p, 0, p->pi_Size);
  p->ProjektSaved = 1;
  p->pi_HasFile = 1;
  p->pi_NewProjekt = 0;
  p->pi_Changes = 0;
  // A project already read only is opened without the question.
  if (hd && !(p->pi_Flags & PIF_READONLY)) {
    const std::string question = FillResText(601, {path});
    switch (AskQuestion3(question, 602, 61368, 603)) {
      case 1: {
        // The old file steps aside under its "O" name; the project is saved
        // in the new format under the old name, so until then it counts as
        // changed.
        std::string renamed = path;
        // Only the last character changes: "SONG.HDP" becomes "SONG.HDO". If the rename fails, the
        // load is given up.
        renamed.back() = 'O';
        if (RenameFile(path, renamed) == 0) return Abandon(p);
        p->pi_Changes = 1;
        break;
      }
      // Answer 5 opens the old file as it is, without conversion; the answers not listed decline
      // the load.
      case 5:
        MarkReadOnly(p);
        break;
      default:
        return Abandon(p);
    }
  }
  RedrawProjekt(p);
  return p;
}

// Works like the HD branch of the open, but asks nothing: the project counts as changed from the
// start, and the old file is not renamed.
ProjektInfo* ImportOldHDFile(MioFile* file, const std::string& /*directory*/, int show,
                             const std::string& path) {
  if (!HeaderUsable(ImportHeader)) return RefuseToOpen(file);
  // The data stay in the channel files beside the file, so the project
  // lives in the file's own folder whatever the import folder is.
  ProjektInfo* p = MakeFromOldHeader(show, OldStorageFlags() | MEM_HD | MEM_EXISTING, GetPathDir(path), path);
  if (!p) {
    Close(file);
    return nullptr;
  }
  OldFile f(file, path);
  const bool ok = ReadTrailer(p, f);
  Close(file);
  if (!ok) return Abandon(p);
  TakeChannelFilesAsTheyAre(p);
  // The views start afresh instead of as the trailer set them, but the range it marked is carried
  // across the reset.
  const int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  StartViews(p);
  p->pi_RangeInfo.ri_Left = left;
  p->pi_RangeInfo.ri_Right = right;
  p->pi_Changes = 1;
  UpdateGraphicData(p, 0, p->pi_Size);
  RedrawProjekt(p);
  return p;
}

namespace {

// The play list's type follows from its track count; a count other than 1, 2, 4 or 8 gives -1, and
// the list is refused.
int VipTypeOfTracks(int32_t tracks) {
  switch (tracks) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

ProjektInfo* MakeOldVip(const std::string& path, int show, int32_t tracks, int32_t length,
                        int32_t vipType, int32_t rate) {
  NewProjekt request{};
  request.np_Length = length;
  request.np_Bits = 16;
  request.np_Mode = MEM_RAM;
  request.np_Tracks = tracks;
  request.np_FirstRecordTrack = tracks;
  request.np_Name = GetPathFileName(path);
  request.np_Directory = GetPathDir(path);
  request.np_Kind = PROJEKT_VIRTUAL;
  request.np_Show = show;
  request.np_Rate = rate;
  request.np_VIPType = vipType;
  // No two windows of one name: a new VIP of it never saved makes way.
  YieldVipName(request.np_Name);
  ProjektInfo* vip = MakeProjekt(&request);
  if (!vip) return nullptr;
  vip->pi_Size = length;
  StartViews(vip);
  return vip;
}

// The object's fades within its length: a negative fade, or one longer than
// the object, is none.
int32_t FadeWithin(int64_t fade, int64_t length) { return fade < 0 || fade > length ? 0 : static_cast<int32_t>(fade); }

bool SpanInside(ProjektInfo* source, int64_t start, int64_t end, bool checkEnd) {
  // A start equal to the size is accepted. Without checkEnd an object may end past its source: for
  // a size of 1000, the span 0 to 1500 passes then and fails otherwise.
  return start >= 0 && start <= end && start <= source->pi_Size && (!checkEnd || end <= source->pi_Size);
}

void AppendObject(SampleInfo* track, PlayListEntry* o, ProjektInfo* source, int sourceTrack) {
  // The caller has checked sourceTrack and set the positions; the sample is locked for the object
  // before it goes into the track.
  o->ple_Projekt = source;
  o->ple_Sample = GetTrack(source, sourceTrack);
  LockSample(o->ple_Sample);
  InsertObjectSorted(o, track);
}

}  // namespace

// The file holds the track count and length, then the objects of each track, then the rate and the
// trailer. As the rate comes so late, the VIP is made at 22050 and given the file's rate
// afterwards. The file is not closed here.
ProjektInfo* ReadOldPlayList(MioFile* file, const std::string& path, int show) {
  OldFile f(file, path);
  int32_t tracks = 0, length = 0;
  if (!f.ReadI32(&tracks) || !f.ReadI32(&length)) return nullptr;
  const int vipType = VipTypeOfTracks(tracks);
  if (vipType < 0 || length < 0) {
    MessageBoxId(61270, MB_OK);
    return nullptr;
  }
  ProjektInfo* vip = MakeOldVip(path, show, tracks, length, vipType, 22050);
  if (!vip) return nullptr;
  std::vector<uint8_t> b;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) {
    int32_t count = 0;
    if (!f.ReadI32(&count) || !f.Holds(count, kOldPlayObjectSize)) return Abandon(vip);
    for (int32_t i = 0; i < count; i++) {
      if (!f.Read(b, kOldPlayObjectSize)) return Abandon(vip);
      RecordReader r(b.data(), b.size(), kOldPlayObjectSize);
      const uint32_t sourceFlags = r.U32(16);
      const std::string name = r.Text(214, 130);
      // An open project of that name is taken before the stored directory is tried.
      ProjektInfo* source = name.empty() ? nullptr : FindProjekt(name.c_str(), 0x1);
      if (!source && !name.empty()) {
        const std::string where = BuildPath(r.Text(84, 130), name);
        // The project that opened, under the file's own name: an older
        // list may name it in another case.
        source = OpenPhysProjektFile(where, 0, (sourceFlags & kPlaySourceHD) ? OPEN_HD : OPEN_RAM, 1);
      }
      // The record has been read in full, so leaving an object out keeps the next one in step.
      if (!source) continue;
      // Taken as unsigned, so a stored -1 becomes 65535 and fails the test against the track
      // count.
      const int sourceTrack = static_cast<uint16_t>(r.I16(52));
      const int64_t start = r.I32(0), end = r.I32(4), pos = r.I32(8), endPos = r.I32(12);
      if (sourceTrack >= TrackCount(source) || pos < 0 || pos > endPos ||
          !SpanInside(source, start, end, !(sourceFlags & kPlayEndUnchecked))) {
        MessageBoxId(61243, MB_OK);
        continue;
      }
      PlayListEntry* o = CreatePlayListEntry("PLAYL", __LINE__);
      if (!o) return Abandon(vip);
      o->ple_StartSample = static_cast<int32_t>(start);
      o->ple_EndSample = static_cast<int32_t>(end);
      o->ple_Position = static_cast<int32_t>(pos);
      o->ple_EndPosition = static_cast<int32_t>(endPos);
      o->ple_Hotspot = r.I32(20);
      o->ple_Flags = r.U32(24);
      o->ple_ForeColor = r.U32(28);
      o->ple_Group = static_cast<uint16_t>(r.I16(32));
      o->ple_PrevGroup = static_cast<uint16_t>(r.I16(34));
      o->ple_BackColor = r.U32(36);
      // A fade of 1200 in an object 1000 long becomes 0, not 1000.
      o->ple_FadeIn = FadeWithin(r.I32(40), endPos - pos);
      o->ple_FadeOut = FadeWithin(r.I32(44), endPos - pos);
      o->ple_Volume = r.U32(48);
      std::memset(o->ple_Name, 0, sizeof o->ple_Name);
      r.TextTo(54, 30, o->ple_Name, sizeof o->ple_Name);
      AppendObject(t, o, source, sourceTrack);
    }
  }
  RenumberGroupsBeyondLimit(vip);
  int32_t rate = 0;
  if (!f.ReadI32(&rate)) return Abandon(vip);
  if (rate > 0 && rate <= kMaxRate) SetProjektRate(vip, rate);
  if (!ReadTrailer(vip, f)) return Abandon(vip);
  vip->ProjektSaved = 1;
  CreateUndoProjekt(vip);
  ActivateProjektWindow(vip);
  return vip;
}

namespace {

struct OldVipHeader {
  int32_t version = 0, pointSize = 0, objectSize = 0, vipType = 0, tracks = 0, length = 0,
          sources = 0, rate = 0;
};

// The mixer parts of a track record's MixTrack image (from offset 64):
// words 1 to 9, the bands, the echo, the coefficients, and the dynamics'
// settings when they name a kind.
void ApplyMixImage(MixTrack& m, const RecordReader& r) {
  m.mt_Flags = r.U32(64, m.mt_Flags);
  m.mt_Gain = r.F32(68, m.mt_Gain);
  m.mt_FaderPos = r.F32(72, m.mt_FaderPos);
  m.mt_Pan = r.F32(76, m.mt_Pan);
  m.mt_Spare = 0;
  m.mt_Aux1Send = r.F32(84, m.mt_Aux1Send);
  m.mt_Aux2Send = r.F32(88, m.mt_Aux2Send);
  m.mt_Aux1SendDb = r.F32(92, m.mt_Aux1SendDb);
  m.mt_Aux2SendDb = r.F32(96, m.mt_Aux2SendDb);
  for (int i = 0; i < 3; i++) ReadEQBandRecord(r.Sub(100 + 12 * i, 12), m.mt_EQ[i]);
  if (r.I32(136 + 28) > 0) ReadDynamicsRecord(r.Sub(136, 32), m.mt_Dynamics);
  ReadEchoRecord(r.Sub(240, kEchoSize), m.mt_Echo);
  for (int i = 0; i < 6; i++)
    ReadEQStateRecord(r.Sub(268 + 56 * i, 56), m.mt_EQState[i]);
}

// The track record by the file's version, laid out as the newest one.
bool ReadTrackRecord(OldFile& f, int32_t version, std::vector<uint8_t>& rec) {
  std::vector<uint8_t> b;
  rec.assign(kOldTrackSize, 0);
  if (version <= 50) {
    if (!f.Read(b, 50)) return false;
    // The last four of the 50 bytes are not used; pan and pan point count stay 0 from the clearing
    // above.
    std::copy(b.begin(), b.begin() + 46, rec.begin());
  } else if (version <= 54) {
    if (!f.Read(b, 54)) return false;
    std::copy(b.begin(), b.begin() + 46, rec.begin());
    // The newest layout has two more bytes before these fields: the pan at 46 in the file goes to
    // 48 and the pan point count at 50 goes to 52, where the caller reads them.
    std::copy(b.begin() + 46, b.end(), rec.begin() + 48);
  } else {
    if (!f.Read(b, kOldTrackSize)) return false;
    rec = b;
  }
  return true;
}

// 1 made or skipped, 0 the user's Cancel.
int AddOldVIPObject(ProjektInfo* vip, SampleInfo* track, const RecordReader& r, ProjektInfo* source) {
  const int sourceTrack = static_cast<uint16_t>(r.I16(32));
  const int64_t start = r.I32(34), end = r.I32(38), pos = r.I32(42), endPos = r.I32(46);
  const uint32_t flags = r.U32(56);
  if (sourceTrack >= TrackCount(source) || pos < 0 || pos > endPos ||
      !SpanInside(source, start, end, !(flags & PLE_LOOP))) {
    if (AskQuestionId(61243, 61247, 61368)) return 1;  // Continue: skip it
    RedrawProjekt(vip);
    return 0;
  }
  PlayListEntry* o = CreatePlayListEntry("PLAYL", __LINE__);
  // A failed allocation ends the load the same way as Cancel.
  if (!o) return 0;
  std::memset(o->ple_Name, 0, sizeof o->ple_Name);
  r.TextTo(0, 30, o->ple_Name, sizeof o->ple_Name);
  o->ple_StartSample = static_cast<int32_t>(start);
  o->ple_EndSample = static_cast<int32_t>(end);
  o->ple_Position = static_cast<int32_t>(pos);
  o->ple_EndPosition = static_cast<int32_t>(endPos);
  o->ple_Hotspot = r.I32(52);
  o->ple_Flags = flags & ~kNamedAfterSource;
  o->ple_ForeColor = r.U32(60);
  o->ple_BackColor = r.U32(64);
  o->ple_Group = static_cast<uint16_t>(r.I16(68));
  o->ple_PrevGroup = static_cast<uint16_t>(r.I16(70));
  o->ple_FadeIn = FadeWithin(r.I32(72), endPos - pos);
  o->ple_FadeOut = FadeWithin(r.I32(76), endPos - pos);
  o->ple_Volume = r.U32(80);
  o->ple_LoopStart = r.I32(88);
  o->ple_LoopEnd = r.I32(92);
  o->ple_FadeCurveState = r.I32(100);
  o->ple_FadeInCurve = static_cast<int8_t>(r.U8(104));
  o->ple_FadeOutCurve = static_cast<int8_t>(r.U8(105));
  AppendObject(track, o, source, sourceTrack);
  // Tested on the flags from the file, since the bit was cleared in the object.
  if (flags & kNamedAfterSource) NameTrackAfterSource(o, track);
  return 1;
}

// A track's objects and points; false after a short read or Cancel.
bool ReadTrackContents(OldFile& f, ProjektLoad& load, SampleInfo* t, const OldVipHeader& h,
                       int32_t objects, int32_t volumePoints, int32_t panPoints) {
  // The record size comes from the file's header and may exceed the known fields; whole records
  // are read, so that what is left over is passed by.
  if (!f.Holds(objects, h.objectSize)) return false;
  std::vector<uint8_t> b;
  for (int32_t i = 0; i < objects; i++) {
    if (!f.Read(b, h.objectSize)) return false;
    RecordReader r(b.data(), b.size(), static_cast<size_t>(h.objectSize));
    const int index = static_cast<uint16_t>(r.I16(30));
    // An index outside the source list, or one with no project behind it, drops the object without
    // ending the load.
    if (static_cast<size_t>(index) >= load.sources.size() || !load.sources[index]) continue;
    if (!AddOldVIPObject(load.projekt, t, r, load.sources[index])) return false;
  }
  // Volume points are curve 0 and pan points curve 1, volume first in the file. Files up to
  // version 50 have no pan points.
  const int32_t counts[2] = {volumePoints, h.version > 50 ? panPoints : 0};
  for (int curve = 0; curve < 2; curve++) {
    if (!f.Holds(counts[curve], h.pointSize)) return false;
    for (int32_t i = 0; i < counts[curve]; i++) {
      if (!f.Read(b, h.pointSize)) return false;
      RecordReader r(b.data(), b.size(), static_cast<size_t>(h.pointSize));
      const int32_t pos = r.I32(0);
      if (pos < 0) {
        load.badPoints++;
        continue;
      }
      InsertAutomationPoint(t, pos, r.I32(4), r.U32(8), curve, 0);
    }
  }
  return true;
}

}  // namespace

// The order is that of the file: header, source list, then for each track its record, objects and
// points, then the trailer. The sources must be linked first, since objects name them by their
// index in the list. Failures before the VIP is made return null at once; later ones go through
// Abandon.
ProjektInfo* ReadOldVIP(MioFile* file, const std::string& path, int show) {
  OldFile f(file, path);
  std::vector<uint8_t> b;
  int32_t unused = 0;
  if (!f.ReadI32(&unused) || !f.Read(b, kOldVipHeaderSize)) return nullptr;
  RecordReader hr(b.data(), b.size(), kOldVipHeaderSize);
  OldVipHeader h;
  h.version = hr.I32(4);
  h.pointSize = hr.I32(8);
  h.objectSize = hr.I32(12);
  h.vipType = hr.I32(16);
  h.tracks = hr.I32(20);
  h.length = hr.I32(24);
  h.sources = hr.I32(28);
  h.rate = hr.I32(32);
  // Records shorter than their fields would be read out of step: such a
  // file is refused before anything is made of it.
  if (h.objectSize < kOldObjectSize || h.pointSize < kOldPointSize || h.tracks < 1 ||
      h.tracks > kMaxTracks || h.vipType < 0 || h.vipType > 10 || h.length < 0 || h.rate <= 0 ||
      h.rate > kMaxRate || h.sources < 0) {
    MessageBoxId(61270, MB_OK);
    return nullptr;
  }
  if (!f.Holds(h.sources, kOldSourceSize)) return nullptr;
  ProjektInfo* vip = MakeOldVip(path, show, h.tracks, h.length, h.vipType, h.rate);
  if (!vip) return nullptr;
  // Numbers left from another load are cleared before the sources of this one are linked.
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    p->pi_FileNumber = -1;
  ProjektLoad load;
  load.path = path;
  load.projekt = vip;
  for (int32_t i = 0; i < h.sources; i++) {
    if (!f.Read(b, kOldSourceSize)) return Abandon(vip);
    RecordReader r(b.data(), b.size(), kOldSourceSize);
    SourceRecord s;
    s.directory = r.Text(0, 130);
    s.name = r.Text(130, 128);
    s.kind = r.I16(258);
    // An unnamed record is not linked, but still uses up its index i.
    if (!s.name.empty()) RelinkSource(load, s, i);
  }
  std::vector<uint8_t> rec;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) {
    if (!ReadTrackRecord(f, h.version, rec)) return Abandon(vip);
    RecordReader r(rec.data(), rec.size(), kOldTrackSize);
    t->si_Volume = r.I32(8);
    t->si_TrackFlags = r.U32(12);
    std::memset(t->si_Label, 0, sizeof t->si_Label);
    r.TextTo(16, 30, t->si_Label, sizeof t->si_Label);
    t->si_Pan = r.I32(48);
    // Shorter records were filled up with zeros, so taking devices and mixer from them would
    // replace the track's defaults with zeros.
    if (h.version > 54) {
      t->si_InputDevice = r.I32(56);
      t->si_OutputDevice = r.I32(60);
      ApplyMixImage(t->si_Mix, r);
    }
    t->si_ChainData.clear();
    SetTrackButtons(t);
    // Both curves count as shown while the points go in. The file's own bits return before a
    // failure is acted on, so the read-only mark Abandon sets is not undone.
    const uint32_t kept = t->si_TrackFlags;
    t->si_TrackFlags |= TRK_SHOWVOLUME | TRK_SHOWPAN;
    const bool ok = ReadTrackContents(f, load, t, h, r.I32(0), r.I32(4), r.I32(52));
    t->si_TrackFlags = kept;
    if (!ok) return Abandon(vip);
  }
  RenumberGroupsBeyondLimit(vip);
  if (!ReadTrailer(vip, f)) return Abandon(vip);
  // Told once for the whole load, after the last read that could still make it fail.
  ReportSkipped(load);
  vip->ProjektSaved = 1;
  CreateUndoProjekt(vip);
  RedrawProjekt(vip);
  ActivateProjektWindow(vip);
  return vip;
}
