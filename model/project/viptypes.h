#pragma once
// The eleven VIP types (track count, L/R pairs or stereo tracks, the format
// recordings are taken in, playback defaults), the per-track values derived
// from a type, and the making of a new VIP with its default settings. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;

// Object draw-mode bits of "ObjectDef1" and "ObjectDef2".
constexpr uint32_t WINFLAG_SAMPLE = 0x1;
constexpr uint32_t WINFLAG_OBJECTNAME = 0x2;
constexpr uint32_t WINFLAG_PROJECTNAME = 0x4;
constexpr uint32_t WINFLAG_GROUP = 0x8;
constexpr uint32_t WINFLAG_BACKGROUND = 0x10;
constexpr uint32_t WINFLAG_HALVE = 0x20;
constexpr uint32_t WINFLAG_HEADERS = 0x40;
constexpr uint32_t WINFLAG_VERTICAL = 0x80;
constexpr uint32_t WINFLAG_SLOTS = 0x100;
constexpr uint32_t WINFLAG_METERS = 0x200;
constexpr uint32_t WINFLAG_CHANGEMOUSE = 0x400;
constexpr uint32_t WINFLAG_NEWOBJECTMODE = 0x800;
constexpr uint32_t WINFLAG_FRAME = 0x1000;

// "NewVipFlags" bits.
constexpr uint32_t NEWVIP_UNITSAMPLES = 0x1;
constexpr uint32_t NEWVIP_UNITMS = 0x2;
constexpr uint32_t NEWVIP_UNITSMPTE24 = 0x4;
constexpr uint32_t NEWVIP_UNITSMPTE25 = 0x8;
constexpr uint32_t NEWVIP_UNITSMPTE30 = 0x10;
constexpr uint32_t NEWVIP_UNITBARS = 0x20;
constexpr uint32_t NEWVIP_GRID = 0x40;
constexpr uint32_t NEWVIP_FIXVERTICAL = 0x80;
constexpr uint32_t NEWVIP_SNAP = 0x100;
constexpr uint32_t NEWVIP_MONO = 0x200;
constexpr uint32_t NEWVIP_LOCKRECORDED = 0x400;
constexpr uint32_t NEWVIP_MULTIIO = 0x1000;

constexpr int kVIPTypes = 11;

struct VIPType {
  int32_t vt_Tracks;
  int32_t vt_OutputChannels;
  int32_t vt_TakeTracks;     // tracks of the project a recording is taken into
  uint32_t vt_TakeFlags;     // its storage flags
  int32_t vt_Headroom;       // mix headroom at creation: 0 dB, 1 -6 dB, 2 -12 dB
  int32_t vt_ArmedTracks;    // tracks armed for recording in a new VIP
};

extern VIPType (&VIPTypeTable)[kVIPTypes];

int InitVIPTypeTable();
// The row of a type, or null outside 0..10.
const VIPType* GetVIPType(int type);
// New-VIP dialog index 0..9 to type; anything else gives 0.
int VIPTypeFromIndex(int index);
// 1 for the types of stereo tracks (4 to 7 and 9).
int IsMonoVIPType(int type);
uint32_t VIPTrackFlags(int type, int n);
int32_t VIPTrackPan(int type, int n);

// Two windows never share a name: the name itself when no open VIP has it
// (in any case), else the first free one of its numbered names, as the start
// numbers its new VIP ("NEW.VIP", "NEW2.VIP", "NEW3.VIP"; a name that ends
// in a number counts on from it).
std::string FreeVipName(const std::string& name);
// A VIP of that name is about to open from its file: an open VIP of the name
// that was never saved (nothing of it is on the disk) takes the first free
// name instead, its title and the record names made from its name with it.
void YieldVipName(const std::string& name);
// A new VIP of the type with the type's track count, or with a custom count
// (tracks >= 0; a count outside 1..999 is refused); null on failure.
ProjektInfo* CreateNewVIP(int type, int tracks = -1);
void SetDefaultRecordTracks(ProjektInfo* vip);
void ApplyVIPDefaults(ProjektInfo* vip);
void AssignMultiIODevices(ProjektInfo* vip);
