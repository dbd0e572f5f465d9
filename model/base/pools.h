#pragma once
// Pools of block entries and play-list entries. Records are taken from pools
// of 50 (or one larger pool made ahead for many records) that stay allocated
// while the program runs; freed records are reused last in, first out, and
// keep every field their next maker does not set. ui thread.
#include <cstdint>

#include "model/base/list.h"

struct SampleInfo;
struct ProjektInfo;
struct PageEntry;

constexpr int kPoolEntries = 50;

// Block flags.
constexpr uint32_t BLOCK_RAM = 0x1;     // the memory is the block's own
constexpr uint32_t BLOCK_NOREAD = 0x4;  // the file does not hold this block yet

// One block of a sample's data (the sample store keeps them in sample order).
struct BlockEntry : ListNode {
  uint8_t* be_Memory;       // RAM: own memory; file: the page's memory while assigned
  int32_t be_Size;          // bytes of data in the block
  int32_t be_FirstSample;
  int32_t be_EndSample;
  int64_t be_PhysStart;     // byte offset in the sample data
  int64_t be_PhysEnd;
  uint32_t be_Flags;
  PageEntry* be_Page;       // the page it was last brought into
};

struct PoolInfo : ListNode {
  void* pool_Memory;// the pool's block of kPoolEntries records
  void* pool_End;   // first byte after it
};

// Flags of a play-list entry (objects, ranges, cursors).
constexpr uint32_t PLE_SELECTED = 0x1;
constexpr uint32_t PLE_HANDLESSHOWN = 0x2;
constexpr uint32_t PLE_LOCKED = 0x4;
constexpr uint32_t PLE_LOCKSHOWN = 0x8;
constexpr uint32_t PLE_NEWPIECE = 0x10;
constexpr uint32_t PLE_LOOP = 0x40;
constexpr uint32_t PLE_CROSSFADE = 0x100;
constexpr uint32_t CURSOR_CDTRACK = 0x200;
constexpr uint32_t CURSOR_CDSUBINDEX = 0x400;
constexpr uint32_t CURSOR_CDPAUSE = 0x800;
constexpr uint32_t CURSOR_PUNCHIN = 0x2000;
constexpr uint32_t CURSOR_PUNCHOUT = 0x4000;
constexpr uint32_t PLE_TAKE = 0x10000;
constexpr uint32_t CURSOR_CDCOPYPROT = 0x800000;
constexpr uint32_t CURSOR_CDPREEMPHASIS = 0x1000000;
constexpr uint32_t CURSOR_CDCOPYGEN = 0x40000000;

constexpr int kPleNameSize = 30;  // at most 29 characters and the terminator
constexpr int kPleISRCSize = 24;

// One record for VIP objects, ranges, cursors (markers), automation points
// and the play engine's time-stamped display entries.
struct PlayListEntry : ListNode {
  SampleInfo* ple_Sample;      // object: the track it plays from (locked)
  ProjektInfo* ple_Projekt;    // object: that track's project
  int32_t ple_StartSample;     // object: source start; range start; cursor position
  int32_t ple_EndSample;       // object: source end; range end
  int32_t ple_Position;        // object: start in the VIP; automation point position
  int32_t ple_EndPosition;     // object: end in the VIP
  int32_t ple_EffEnd;          // render values derived by playback
  int32_t ple_EffFadeOut;
  int32_t ple_EffFadeIn;
  int32_t ple_LevelLow;        // default -30000
  int32_t ple_LevelHigh;       // default 30000; automation point value
  uint32_t ple_Reserved1;
  int32_t ple_Hotspot;
  char ple_Name[kPleNameSize];
  uint32_t ple_ForeColor;      // default black
  uint32_t ple_BackColor;      // default 0xFFFFFF
  uint32_t ple_Flags;
  uint16_t ple_Group;
  uint16_t ple_PrevGroup;
  int32_t ple_FadeIn;
  int32_t ple_FadeOut;
  uint32_t ple_Volume;         // 0..0xFFFF, default 0xFFFF
  uint32_t ple_Reserved2;
  int32_t ple_TakeTime;
  int32_t ple_LoopStart;
  int32_t ple_LoopEnd;
  int32_t ple_FadeCurveState;  // the crossfade word
  int8_t ple_FadeInCurve;      // 100 exponential, 0 linear, -100 logarithmic
  int8_t ple_FadeOutCurve;
  uint8_t ple_Reserved3[2];
  double ple_PointFactor;      // automation point: value relative to the track
  uint8_t ple_Reserved4[4];
  int32_t ple_OrgTrack;        // default -1
  char ple_ISRC[kPleISRCSize]; // CD marker: ISRC code or second name
  uint32_t ple_Reserved5[5];
  int64_t ple_OrgPosition;
  uint32_t ple_CueId;          // cursor, range: its cue point's id in a wave file
};

// Returns a fresh pool of block entries, all put on the free list; null on failure.
PoolInfo* CreateBEPool();
// For tests: once this many pools of block entries exist, CreateBEPool fails
// as on exhausted memory (-1, the start value: no limit).
extern int32_t& MaxBEPools;
PoolInfo* CreatePLPool();
// A free block entry (fields as left by its last user) or null.
BlockEntry* CreateBlockEntry();
void FreeBlockEntry(BlockEntry* entry);
// Returns every entry of a block list to the free list.
void FreeBlockList(CountedList* list);
// A free play-list entry with the defaults set, or null; file and line of the
// caller go into the failure report.
PlayListEntry* CreatePlayListEntry(const char* sourceFile, long line);
// For tests: how many more play-list entries may be had before
// CreatePlayListEntry fails as on exhausted memory (-1, the start value: no
// limit).
extern int32_t& PlayListEntriesLeft;
void FreePlayListEntry(PlayListEntry* entry);
// Makes sure count play-list entries can be had without a further pool: the
// missing ones come in one pool (a loader that knows how many records it will
// make asks once instead of growing by fifty). 0 when no memory is had for it
// (the entries then come in pools of fifty as usual).
int ReservePlayListEntries(int32_t count);

// Returns the memory of every pool (at the end of the program and between tests).
void FreeAllPools();
