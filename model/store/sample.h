#pragma once
// The sample store of one track (or one overview level behind a track) and the
// block entries that describe its data. ui thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/store/mixrecords.h"
#include "model/store/viewrecords.h"
#include "platform/riff/riff.h"

struct SIExtension;

constexpr int32_t kBlockSize = 32768;
constexpr int32_t OVERVIEW_FACTOR = 128;

// Storage flags (shared with NewProjekt and ProjektInfo).
constexpr uint32_t MEM_RAM = 0x1;
constexpr uint32_t MEM_HD = 0x2;
constexpr uint32_t MEM_EXISTING = 0x4;
constexpr uint32_t MEM_WAVE = 0x20;
constexpr uint32_t MEM_MONOFILE = 0x40;
constexpr uint32_t MEM_STEREO = 0x80;
constexpr uint32_t MEM_MONO = 0x200;
constexpr uint32_t MEM_LEFT = 0x800;
constexpr uint32_t MEM_RIGHT = 0x1000;
constexpr uint32_t MEM_NAMED = 0x2000;

// Track flags.
constexpr uint32_t TRK_MUTE = 0x1;
constexpr uint32_t TRK_SOLO = 0x4;
constexpr uint32_t TRK_SOLOMUTED = 0x10;
constexpr uint32_t TRK_LOCKED = 0x40;
constexpr uint32_t TRK_RECORD = 0x100;
constexpr uint32_t TRK_PLAYING = 0x800;
constexpr uint32_t TRK_SHOWOBJFADES = 0x1000;
constexpr uint32_t TRK_SHOWOBJVOLUME = 0x2000;
constexpr uint32_t TRK_SHOWVOLUME = 0x4000;
constexpr uint32_t TRK_LINKED = 0x8000;
constexpr uint32_t TRK_SURROUND = 0x10000;
constexpr uint32_t TRK_READONLY = 0x20000;
constexpr uint32_t TRK_SHOWPAN = 0x40000;
constexpr uint32_t TRK_RECORDMONO = 0x10000000;
constexpr uint32_t TRK_RECORDRAM = 0x20000000;

// The per-track record. The sample store's fields come first; the fields of
// views, objects, automation, mixer and plug-ins are added by their owners in
// the marked section below.
struct SampleInfo : ListNode {
  // --- sample store
  CountedList si_Blocks;     // BlockEntry records in sample order
  int32_t si_Length;         // values; both channels counted for interleaved stereo
  int32_t si_BytesPerSample; // 1, 2 or 4
  int32_t si_Bits;
  int32_t si_Min;
  int32_t si_Max;
  uint32_t si_Flags;         // storage flags
  int32_t si_Rate;
  int32_t si_Channels;
  int32_t si_OverviewLevel;  // 0 for a track, 1 and 2 for its overview levels
  int32_t si_Users;          // VIP objects that play from this sample
  int32_t si_Volume;         // 32767 at creation
  int32_t si_Pan;            // -32768 left .. 0 centre .. 32767 right
  CountedList si_Pointers;   // VPointer records open on this sample
  SampleInfo* si_Overview;   // next overview level, or null
  SIExtension* si_Extension; // file part of an HD sample, else null
  // The blocks by position, so FindBlockEntry goes straight to a block:
  // every block but the last is kBlockSize bytes. Rebuilt from the list when
  // it no longer matches it (si_BlockIndexStale).
  std::vector<BlockEntry*> si_BlockIndex;
  bool si_BlockIndexStale;

  // --- track: objects, label, flags, devices
  CountedList si_Objects;    // VIP objects (PlayListEntry), sorted by ple_Position
  CountedList si_Entries2;   // second entry list, empty at creation
  char si_Label[32];
  uint32_t si_TrackFlags;    // TRK_*; 0x3000 at creation
  int32_t si_InputDevice;
  int32_t si_OutputDevice;
  int32_t si_TrackIndex;     // counted from 0
  // Change marks of an object drag: objects that left the track and that
  // reached it during the drag; they decide which tracks are drawn again.
  int32_t si_ObjectsLeft = 0;
  int32_t si_ObjectsArrived = 0;

  // --- track: views, automation, mixer
  ViewSection si_Sections[kDisplays];         // one per display
  HeaderButton si_Buttons[kHeaderButtons];    // a VIP track's header buttons
  HeaderSlider si_VolumeSlider;               // and sliders, as laid out last
  HeaderSlider si_PanSlider;
  LevelMeter si_Meter;                        // the header's level meter
  // Per buffer of the output ring: 33000 on a side whose samples clipped in
  // the track's pass, else 0 (cleared before each buffer while the peak
  // meters are on).
  int32_t si_RingPeakL[10] = {};
  int32_t si_RingPeakR[10] = {};
  AutomationSlot si_Automation[kAutomationSlots];
  MixTrack si_Mix;                            // the track's mixer settings and chain
  uint32_t si_TrackSerial;   // identifies the track across undo levels
  std::string si_FileText;   // a VIP track's sample file name, as its header shows it
  std::string si_ChainData;  // the track's plug-in chain as a project file stores it (see pi_ChainData)
  std::string si_RecordFileName;  // name and extension of the file the next recording goes to
};

// The file a track's next recording goes to: the name the user gave it, or
// else the file name the track was made with (a new VIP's tracks have only
// that one).
inline const std::string& RecordFileNameOf(const SampleInfo* t) {
  return t->si_RecordFileName.empty() ? t->si_FileText : t->si_RecordFileName;
}


// The other track of an L/R pair, from the storage flags alone: the previous
// track of a right track (MEM_RIGHT), the next track of a left one
// (MEM_LEFT), else none. TRK_LINKED plays no part.
SampleInfo* GetLinkedTrack(SampleInfo* track);

// --- the sample store's functions (ui thread)

// The PCM format record of a wave file, as its "fmt " chunk holds it.
struct WaveFormatPCM {
  uint16_t wf_FormatTag;
  uint16_t wf_Channels;
  uint32_t wf_Rate;
  uint32_t wf_BytesPerSecond;
  uint16_t wf_BlockAlign;
  uint16_t wf_Bits;
};

// The file part of an HD sample (memory type MEMTYPE_FSI).
struct SIExtension {
  std::string se_Path;       // full path of the sample file
  HMMIO se_File;             // null while closed
  int32_t se_HeaderDirty;    // cleared whenever the file length or name changes
  int64_t se_DataOffset;     // byte offset of the sample data (0 for a raw file)
  MMCKINFO se_RiffChunk;     // "RIFF" of form "WAVE"
  MMCKINFO se_FormatChunk;   // "fmt "
  MMCKINFO se_DataChunk;     // "data"
  WaveFormatPCM se_Format;
  // What the header on disk stands for, so a close without a change writes
  // nothing: the data bytes of "data" (-1 before a header was written), the
  // file's length then, and the format (-1: not written yet).
  int64_t se_HeaderBytes = -1;
  int64_t se_HeaderFileLength = -1;
  int32_t se_HeaderRate = -1;
  int32_t se_HeaderChannels = -1;
  int32_t se_HeaderBits = -1;
  // The chunks that followed "data" when the file was opened, each with its
  // pad byte: a length change moves them behind the new end of the data.
  // se_TrailerAt is where they stand in the file (-1: not on the disk).
  std::vector<uint8_t> se_Trailer;
  int64_t se_TrailerAt = -1;
  // The unfinished-edit mark of the project this file belongs to (empty: the
  // file's changes are not marked), and whether this file already saw it set
  // since the project file was last written (editmark.h).
  std::string se_EditMark;
  bool se_EditMarked = false;
  // The project's markers as reading this file's cue chunks left them (a
  // digest; set when known): a save that changed none rewrites no chunk, even
  // where the reading had to mend what the file said.
  uint64_t se_CuesAsRead = 0;
  bool se_CuesAsReadKnown = false;
  // Of an overview file: where the stamp behind its values stands (-1: none
  // on the disk), taken away before its first change (overview_stamp.h).
  int64_t se_StampAt = -1;
};

// The creation kinds of a request: its storage flags without the layout flags.
constexpr uint32_t kCreateRam = MEM_RAM;
constexpr uint32_t kCreateNewFile = MEM_HD;
constexpr uint32_t kCreateExistingFile = MEM_HD | MEM_EXISTING;
uint32_t CreationKind(uint32_t flags);

// A new sample of the given length (doubled for MEM_STEREO), bits and storage
// flags, in RAM, in a new file or on an existing file at path; null on
// failure. report: 61223 when an existing file cannot be opened.
SampleInfo* CreateSampleOf(int32_t length, int32_t bits, uint32_t flags, const std::string& path,
                           int report);
// Lets the sample's file (and those of its overview levels) be written
// again, on the user's word that its project is no longer read-only: a file
// without write permission gets it back, and a file opened for reading is
// opened again for writing. False (61223 shown) when a file stays unwritable.
bool MakeSampleFilesWritable(SampleInfo* sample);
// Frees a sample: HD data is written back unless readOnly (its project is
// read-only), its pages are detached, objects unlocked, curves freed.
void DeleteSampleOf(SampleInfo* sample, bool readOnly);
// Gives a track its two overview levels: level 1 in RAM for a RAM track, else
// in the file overviewPath; level 2 in RAM. With existing set, level 1 is
// opened on an existing overview file when it holds exactly the track's level
// 1 and is current (OverviewFileCurrent, overview_stamp.h), and computed
// otherwise, under a temporary name renamed over the old file once written
// and stamped; level 2 is then computed from it. Without existing, both levels
// are made empty (callers fill the track and its levels). 1 on success.
int CreateTrackOverview(SampleInfo* track, const std::string& overviewPath, int existing);
// Copies count values of sample data from one track to another, clamped to
// both lengths, run by run; the target's blocks are marked for a new
// overview. 1 on success; 0 also when a block of either could not be read
// (the copy then holds silence there).
int CopySampleData(SampleInfo* source, SampleInfo* target, int32_t sourceStart,
                   int32_t targetStart, int32_t count, int progressTextId);

// Lengths. SetSampleSize also sets each overview level to ceil(length / 128)
// of the level below.
int SetSampleSize(SampleInfo* sample, int32_t length);
int SetSampleSizeAdd(SampleInfo* sample, int32_t length);
int SetSampleSizeSub(SampleInfo* sample, int32_t length);
// An HD sample lengthened over bytes its file already holds behind the old
// end (a recorder writes them straight to the file, and names them in a wave
// file's header after them): as SetSampleSize, overview levels included, but the
// sample's own file is neither cut nor its header rewritten, which
// FitSampleFile or UpdateWaveHeader does when the recording ends. Level 1
// grows over bytes its file may not hold yet: the caller writes its new
// values before anything reads them (the recorder, with the same buffer).
int GrowOverWrittenData(SampleInfo* sample, int32_t length);
// The length of the overview level of a sample of length values.
inline int32_t OverviewLength(int32_t length) {
  return length > 0 ? (length - 1) / OVERVIEW_FACTOR + 1 : 0;
}

// The file of an HD sample (and a wave file's header) brought to the
// sample's length: bytes written behind it are cut away. 1 on success (also
// for a RAM sample).
int FitSampleFile(SampleInfo* sample);

BlockEntry* FindBlockEntry(SampleInfo* sample, int32_t address);
BlockEntry* FindLastBlockEntry(SampleInfo* sample);
// Appends one full RAM block after the last sample of a RAM sample.
int AddBlock(SampleInfo* sample);
void InvalidateBlocks(SampleInfo* sample, int32_t from, int32_t to);
void FreeTrackCurves(SampleInfo* track);

// A VIP object locks the sample it plays from (si_Users); gives the sample.
SampleInfo* LockSample(SampleInfo* sample);
// Below zero is reported and the count stays at 0: a negative count would make
// a sample in use look unused.
void UnLockSample(SampleInfo* sample);
// Empties a list of play-list entries, unlocking each entry's source sample.
void FreeEntryList(CountedList* list);

// Brings the header of a wave-format HD file up to date, writing only what
// changed: the sizes (the chunks kept from the open follow the data again)
// and the format record.
int UpdateWaveHeader(SampleInfo* sample);
// The wave header of an opened file stands for the sample as it is now (its
// rate included): closed without a change, the file is not written.
void MarkWaveHeaderCurrent(SampleInfo* sample);

// Replaces metadata chunks of a wave-format HD file in place: each chunk that
// `drop` names (by its id and, for a LIST, its form type; 0 otherwise) goes,
// and `chunks` (whole chunks, each of even length) follow the data behind
// every kept one. The data and every other chunk keep their bytes and their
// places: one that goes from before the data becomes a "JUNK" chunk of the
// same size, zeros in it, so the data do not move. 1 on success (also when
// nothing changes or the file is not a writable wave), 0 on a failed write.
int ReplaceWaveChunks(SampleInfo* sample, const std::function<bool(uint32_t id, uint32_t form)>& drop,
                      const std::vector<uint8_t>& chunks);

// Names bytes of data in the header of a wave-format HD file that grows at
// its end (a take), once they were written behind its data: the header never
// names more than the file holds, and a crash leaves written samples behind
// the named data, which the take's unfinished mark lets the next opening take
// too. Only the two sizes are written; the chunks kept from the open follow
// the data again at the next UpdateWaveHeader. 1 on success (also for other
// samples).
int DeclareWaveData(SampleInfo* sample, int64_t bytes);

// Sample file names (n counted from 0, written in hex).
std::string& MakeSampleFileName(const std::string& directory, const std::string& name, int n,
                                std::string& out, uint32_t flags, int trackCount,
                                const std::string& explicitName);
std::string& MakeOverviewFileName(const std::string& directory, const std::string& name, int n,
                                  std::string& out);
std::string& MakeSampleFileNameFromPath(const std::string& path, int n, std::string& out,
                                        uint32_t flags, int trackCount);
std::string& MakeOverviewFileNameFromPath(const std::string& path, int n, std::string& out);

// Shows the words of a multimedia I/O error; 0.
int MioError(int code);
// The words MioError shows.
const char* MioErrorText(int code);
