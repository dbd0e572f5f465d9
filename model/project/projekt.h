#pragma once
// The project model, what every other area works on: a project's samples
// and their pages (model/store/sample.h, read and written through the
// sample pointers of model/store/vpointer.h), its ranges, cursors and undo,
// and its files (model/soundfile/, model/projfile/). Start reading here.
//
// The project record, the request through which every project is made, and
// the project-wide functions (creation, deletion, lookup). ui thread.
#include <cstdint>
#include <string>

#include "model/base/list.h"
#include "model/project/mix.h"
#include "model/store/viewrecords.h"

struct SampleInfo;
struct PlayListEntry;
struct VIPType;
struct ProjektVideo;
struct WavMetadata;

constexpr int32_t PROJEKT_PHYSICAL = 1;
constexpr int32_t PROJEKT_VIRTUAL = 2;

// Project flag word.
constexpr uint32_t PIF_REDRAW = 0x2;
constexpr uint32_t PIF_COMMENTREADONLY = 0x4;
constexpr uint32_t PIF_SHOWCOMMENT = 0x8;
constexpr uint32_t PIF_READONLY = 0x10;  // nothing is ever written back
constexpr uint32_t PIF_MONO = 0x40;
constexpr uint32_t PIF_LOCKRECORDED = 0x80;
constexpr uint32_t PIF_WAVEFILE = 0x100;
constexpr uint32_t PIF_MIXTOFILE = 0x800;  // a VIP's mix is also recorded into a target while it plays

// Units of measurement.
constexpr int32_t UNIT_SAMPLES = 1;
constexpr int32_t UNIT_MS = 2;
constexpr int32_t UNIT_SMPTE = 3;
constexpr int32_t UNIT_BARS = 6;
constexpr int32_t UNIT_CDMSF = 7;

// Output routing of a VIP.
constexpr int32_t VIPCARDS_SINGLE = 1;  // all tracks on the play device
constexpr int32_t VIPCARDS_MULTI = 2;   // each track on its own output device

constexpr int kMaxTracks = 999;
constexpr int kInfoTexts = 9;

struct ProjektInfo : ListNode {
  std::string pi_Name;       // file name without directory, e.g. "NEW.VIP"
  std::string pi_Directory;  // the project's folder, ending in "/"
  CountedList pi_Tracks;     // SampleInfo records of the tracks, 1..999
  int32_t pi_Size;           // length in samples (a VIP: its time line)
  int32_t pi_BytesPerSample;
  int32_t pi_Bits;
  int32_t pi_Kind;           // PROJEKT_PHYSICAL or PROJEKT_VIRTUAL
  uint32_t pi_Mode;          // storage flags (MEM_*)
  int32_t pi_Rate;           // Hz
  uint32_t pi_Flags;         // PIF_*

  CountedList pi_Ranges;     // stored ranges, in order of creation
  CountedList pi_Cursors;    // cursors and markers, by position
  PlayListEntry* pi_CurrentRange;
  PlayListEntry* pi_CurrentCursor;
  CountedList pi_UndoList;   // undo levels (ProjektInfo), newest first
  int32_t pi_UndoPosition;   // level last restored; 0 after every new level
  int32_t pi_UndoPending;    // a level: not filled yet (DeferUndoProjekt)

  int32_t pi_VisibleStartChannels[kDisplays];  // [start, end) per display
  int32_t pi_VisibleEndChannels[kDisplays];
  int32_t pi_Displays;       // 1..3
  int32_t pi_ActiveDisplay;  // 0..2
  int32_t pi_DisplayMode;    // VIP: 0 draw-mode word 1, 1 word 2
  int32_t pi_ShowGrid;
  int32_t pi_FullHeightRange;

  int32_t pi_BarNumerator;
  int32_t pi_BarDenominator;
  double pi_Tempo;           // beats per minute
  int32_t pi_TicksPerBeat;
  double pi_SamplesPerBeat;
  int32_t pi_SnapOn;
  int32_t pi_SnapMode;
  int32_t pi_Unit;           // UNIT_*

  RangeInfo pi_RangeInfo;     // the selection
  RangeInfo pi_PrevRangeInfo; // the selection before the last change
  ViewMemory pi_ViewMemS[kViewMemories];  // zoom and scroll memories
  ViewMemory pi_ViewMemZ[kViewMemories];  // zoom level memories
  ViewSection pi_SectionBars[2 * kDisplays];  // vertical 0-2, horizontal 3-5
  HeaderButton pi_MemoryButtons[2 * kViewMemories];  // "S" 0-3, "Z" 4-7 of a VIP's header column
  HeaderButton pi_MultiCardButton;

  int32_t ProjektSaved;      // 1 once written to or read from a project file
  int32_t pi_Changes;        // 0: unchanged since loading or saving
  int32_t pi_NewProjekt;     // 1 when created, not opened from files
  int32_t pi_HasFile;        // opened from a file or saved under a chosen name

  void* pi_DC;               // the window's drawing context, view and frame;
  void* pi_View;             // null until the window exists
  void* pi_Frame;

  uint32_t pi_VideoFlags;    // 0x18 at creation
  uint32_t pi_MciDevice = 0;  // the linked media's open device, 0 for none
  int32_t pi_FirstRecordTrack;  // VIP: tracks from this one on start muted
  int32_t pi_CardMode;       // VIPCARDS_*
  int32_t pi_PlayDevice;     // the three device words after the routing
  int32_t pi_RecordDevice;
  uint32_t pi_CardFlags;
  const VIPType* pi_VIPTypeRow;
  int32_t pi_VIPType;        // 0..10
  int32_t pi_FileNumber;     // number a VIP file gives this source
  uint32_t pi_CreationTime[2];  // seconds since 1970, twice
  int32_t pi_MixHeadroom;    // 0 dB, 1 -6 dB, 2 -12 dB, 3 -18 dB
  int32_t pi_AutoCrossfade;
  int32_t pi_RecordMark = 0;
  int32_t pi_PunchUndoMark = 0;  // an undo level: the level a discarded punch recording returns to  // 1: recorded by the record dialog; 2: its record tracks record or monitor
  ProjektVideo* pi_Video;    // owned by the video code
  WavMetadata* pi_WavMeta;   // owned by the wave metadata code
  std::string pi_InfoTexts[kInfoTexts];
  MixMaster pi_MixMaster;
  int32_t pi_MixerStartTrack;
  int32_t pi_CDFirstTrack;
  std::string pi_CDCatalog;
  std::string pi_CDTitle;

  // --- kept by the project file for their owners (views, engine, video link,
  // plug-in host); each is stored and restored unchanged.
  int32_t pi_GridOffset;       // samples
  int32_t pi_FileSettings[3];  // three project settings the file keeps as they are
  uint32_t pi_PlayOptions;     // play-option word (0x8: the video link plays always)
  std::string pi_AviFileName;  // linked AVI video, empty when none
  int32_t pi_VideoOffset;      // samples
  double pi_VideoFX;
  uint32_t pi_LastSaveTime;    // seconds since 1970 of the last write of the project file
  int32_t pi_DitherMode;       // 0..3
  // Plug-in chains of the master, AUX 1 and AUX 2 as a project file stores
  // them, carried unchanged until the plug-in host builds chains from them.
  std::string pi_ChainData[3];
};

// The request for a new project.
struct NewProjekt {
  int32_t np_Length;     // samples per track (a VIP: its time line)
  int32_t np_Bits;
  uint32_t np_Mode;      // storage flags with the creation kind
  int32_t np_Tracks;
  std::string np_Name;
  std::string np_Directory;
  int32_t np_Kind;
  int32_t np_Show;       // 1 normal window, 0 minimised
  int32_t np_Rate;
  int32_t np_FirstRecordTrack;
  int32_t np_VIPType;
  // The road writes the project file last (its first save): until then a
  // start after a kill removes the files made (new_projekt_note.h).
  int32_t np_UntilSaved;
};

// Every project is made through these two: the caller fills a request, points
// GlobalNewProjekt at it, and takes the project from GlobalNewProjektResult.
extern NewProjekt*& GlobalNewProjekt;
extern ProjektInfo*& GlobalNewProjektResult;

// The project whose window was focused last (null when none).
extern ProjektInfo*& CurrentProjekt;
// The frames per second of the SMPTE unit: 24, 25 or 30.
extern int32_t& SmpteFrameRate;

// Makes the project that GlobalNewProjekt asks for and asks the services for
// its window (minimised unless np_Show); the result is also left in
// GlobalNewProjektResult. Null on failure (nothing is left behind).
ProjektInfo* OnFileNew();
// The same for a request in hand: sets and clears both globals around OnFileNew.
ProjektInfo* MakeProjekt(NewProjekt* request);

// Builds the project of a request; null on failure. A VIP request's length is
// replaced by 10.
ProjektInfo* CreateProjekt(NewProjekt* request);
// Whether the last CreateProjekt was refused because another running copy
// of the program (or another project here) holds one of its files: that box
// was shown, and the caller adds none of its own.
bool NewProjektRefusedAsHeld();
void DeleteProjekt(ProjektInfo* projekt);
ProjektInfo* FindProjektByPath(const NewProjekt* request);
// The open project (mask 0x1 physical, 0x2 VIPs) of the file at path: open
// under exactly that path, or under another name of the same file; none.
ProjektInfo* FindProjektAtPath(const std::string& path, int mask);
void SetTrackLabel(SampleInfo* track, int n);
void SetProjektRate(ProjektInfo* projekt, int32_t rate);
int32_t GetProjektRate(const ProjektInfo* projekt);
// Video frames at SmpteFrameRate as samples of the project, truncated.
int32_t FramesToSamples(const ProjektInfo* projekt, int32_t frames);
// The file name of track number (from 1) of a VIP beside path: folder and base
// name of path, the number in hex, "M" unless plain or stereo, ".HDP" or ".RAP".
std::string MakeTrackFileName(const std::string& path, int number, uint32_t flags, int plain);
SampleInfo* FindTrackOfObject(ProjektInfo* projekt, PlayListEntry* object);
// A project without a window is deleted at once; one with a window is asked to
// close through the services (its document deletes it).
void CloseProjektWindow(ProjektInfo* projekt);
int ActivateProjektWindow(ProjektInfo* projekt);
int CloseAllProjekts();
int CheckAllProjekts();
void RemoveEmptyObjects(ProjektInfo* projekt);
// 1 when an object of a VIP plays from a track of the project.
int IsProjektUsed(ProjektInfo* projekt);
// Whether the project is still one of the sample base's (a pointer kept
// across user actions may name one that was closed since).
bool IsProjektListed(const ProjektInfo* projekt);

// A project record with empty lists (undo levels are made this way too), and
// its release; a serial number that tells tracks apart across undo levels.
ProjektInfo* NewProjektRecord();
void FreeProjektRecord(ProjektInfo* projekt);
uint32_t NewTrackSerial();

// The track at a zero-based index, or null.
SampleInfo* GetTrack(ProjektInfo* projekt, int index);
inline int TrackCount(const ProjektInfo* projekt) { return projekt->pi_Tracks.count; }

// --- the sample store over a project's tracks (ui thread)

// A new sample of the request's length, bits and storage flags (CreateSampleOf).
SampleInfo* CreateSample(const NewProjekt* request, const std::string& path, int report);
// Frees a sample (the project may be null) as DeleteSampleOf does, written
// back unless the project is read-only.
void DeleteSample(ProjektInfo* projekt, SampleInfo* sample);
// Deletes a track with its level 2 and level 1, in that order, then the track.
void DeleteOneSample(ProjektInfo* projekt, SampleInfo* track);
// A new track like the template (length, bits, storage flags) with the file
// names of track n of the project, with both overview levels when the template
// has them (level 2 in RAM). Null on failure.
SampleInfo* CreateTrackSamples(ProjektInfo* projekt, SampleInfo* templ, int n);
// Copies a track's contents (sample data and level 1, or a VIP's objects).
int CopyTrackData(ProjektInfo* projekt, SampleInfo* source, SampleInfo* target);
// Marks the blocks of every track within a span of frames as not yet in the file.
void InvalidateProjektBlocks(ProjektInfo* projekt, int32_t from, int32_t to);
// Both levels of every track after a change of a span of frames (doubled to
// values for a project whose first track is interleaved stereo).
void UpdateGraphicData(ProjektInfo* projekt, int32_t start, int32_t length);
// Level 2 of every track rebuilt from the whole of its level 1.
void RefreshProjektOverview(ProjektInfo* projekt, int withProgress);
// For a project that is not read-only: each track takes the project's rate and
// its pages and those of its level-1 overview are written.
int WriteAllPagesForPI(ProjektInfo* projekt);
// 1 when the project plays from disk: a physical project whose first track is
// not held in memory, a VIP with an object playing from a sample whose storage
// word has MEM_HD or is exactly MEM_RAM.
int UsesHDSamples(const ProjektInfo* projekt);
