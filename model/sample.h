#pragma once
// The sample store of one track (or one overview level behind a track) and the
// block entries that describe its data. ui thread.
#include <cstdint>

#include "model/list.h"

struct PageEntry;
struct SIExtension;
struct ProjektInfo;

constexpr int32_t kBlockSize = 32768;
constexpr int32_t OVERVIEW_FACTOR = 128;

// Block flags.
constexpr uint32_t BLOCK_RAM = 0x1;     // the memory is the block's own
constexpr uint32_t BLOCK_NOREAD = 0x4;  // the file does not hold this block yet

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

  // --- track: objects, label, flags, devices
  CountedList si_Objects;    // VIP objects (PlayListEntry), sorted by ple_Position
  CountedList si_Entries2;   // second entry list, empty at creation
  char si_Label[32];
  uint32_t si_TrackFlags;    // TRK_*; 0x3000 at creation
  int32_t si_InputDevice;
  int32_t si_OutputDevice;
  int32_t si_TrackIndex;     // counted from 0
};
