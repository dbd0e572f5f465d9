#pragma once
// A track's whole sample data moved between a file and the sample store in a
// raw layout, and the dump modes built on it (raw sample dumps, the sample
// data of wave files and RAM project files). ui thread.
#include <cstdint>
#include <string>

struct SampleInfo;
struct ProjektInfo;
struct MioFile;

// Layouts of the file side.
constexpr int LAYOUT_STORED = 0;      // 16-bit little-endian, 8-bit signed
constexpr int LAYOUT_UNSIGNED8 = 1;   // 8-bit unsigned
constexpr int LAYOUT_BIGENDIAN16 = 2; // 16-bit big-endian

// Dump modes.
constexpr int DUMP_FIRST = 6;          // first track, layout 0
constexpr int DUMP_TWO_TRACKS = 7;     // first, then second, each whole
constexpr int DUMP_STEREO16 = 10;      // interleaved 16-bit little-endian
constexpr int DUMP_MONO16 = 11;
constexpr int DUMP_STEREO8S = 12;      // interleaved 8-bit signed
constexpr int DUMP_MONO8S = 13;
constexpr int DUMP_STEREO16BE = 14;
constexpr int DUMP_MONO16BE = 15;
constexpr int DUMP_STEREO8U = 16;      // interleaved 8-bit unsigned
constexpr int DUMP_MONO8U = 17;
constexpr int DUMP_INTERLEAVED16BE = 24;  // as 15, reading only

// Reads the track's whole data from the file's position. A short read (a
// file that changed since it was measured) stores silence for the missing
// part; false on a read error or a failed store.
bool ReadSampleData(SampleInfo* track, MioFile* file, const std::string& path, int layout);
// An HD track's data of at least `bytes` (4 MiB unless set) goes to its
// file on a thread of its own while the source is read; the old value.
// Tests set it to take either way with small files.
int64_t SetOverlappedReadMinimum(int64_t bytes);
// Writes the track's whole data at the file's position; the track is left as
// it was. False unless every piece was written whole.
bool WriteSampleData(SampleInfo* track, MioFile* file, const std::string& path, int layout);

// 1 written (read), 0 on any failure or for a mode that is not built.
int WriteDumpData(ProjektInfo* projekt, MioFile* file, int mode, const std::string& path);
int ReadDumpData(ProjektInfo* projekt, MioFile* file, int mode, const std::string& path);
// True when a dump mode is built for reading (for writing, 24 is not).
bool IsDumpModeBuilt(int mode, bool reading);
