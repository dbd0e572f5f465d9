#pragma once
// Files of earlier generations, read only: the older sample files ("TEVH"
// HD, "TEVR" RAM), play lists ("PLAY") and VIPs ("VIP ", "VIP2", "VIP3").
// Each starts "VURL" and four letters of its kind; the readers take the file
// where the type detection left it. Every count and size is checked against
// what the file still holds before anything is allocated, and a file that
// cannot be read whole leaves no project open: an older file's name is the
// name its project would be saved under, so a half-read project must not be
// there to be saved over it. ui thread.
#include <cstdint>
#include <string>

struct MioFile;
struct ProjektInfo;
struct SampleInfo;

// Sizes of the older records.
constexpr int kOldRangeSize = 62;
constexpr int kOldRangeExtraSize = 64;
constexpr int kOldCursorSize = 50;
constexpr int kParameterBlockSize = 9476;
constexpr int kOldPlayObjectSize = 344;
constexpr int kOldObjectSize = 106;
constexpr int kOldPointSize = 12;
constexpr int kOldVipHeaderSize = 36;
constexpr int kOldSourceSize = 260;
constexpr int kOldTrackSize = 604;

// The trailer's parts: 1 read, 0 short read (reported).
int ReadOldRangeList(ProjektInfo* projekt, MioFile* file, const std::string& path);
int ReadOldCursorList(ProjektInfo* projekt, MioFile* file, const std::string& path);
int ReadParameterBlock(ProjektInfo* projekt, MioFile* file, const std::string& path);
// Ranges, cursors and parameter block, each only after the one before it
// was read whole.
int ReadOldTrailer(ProjektInfo* projekt, MioFile* file, const std::string& path);

// An older sample file whose header the detection put into ImportHeader, as
// a project: kind OPEN_HD for "TEVH" (its data stay in the channel files
// beside it), OPEN_RAM for "TEVR" (the data follow the header). The HD file
// asks 601 whether to open it in the new format (the old file renamed to its
// "O" name), read only, or not at all. The file is closed.
ProjektInfo* OpenOldSampleFile(MioFile* file, int show, int kind, const std::string& path);
// The same header's HD file imported in place (File > Import Sample): its
// data stay where they are, its project in the import folder.
ProjektInfo* ImportOldHDFile(MioFile* file, const std::string& directory, int show,
                             const std::string& path);

// The older VIPs: the VIP, or null (the file is left open for the caller).
ProjektInfo* ReadOldPlayList(MioFile* file, const std::string& path, int show);
ProjektInfo* ReadOldVIP(MioFile* file, const std::string& path, int show);
