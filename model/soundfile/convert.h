#pragma once
// Sample-format conversion: bit resolution of a span or a whole project
// (integers of 1 to 16 bits in 1 or 2 bytes, and the 4-byte float form on the
// 24-bit scale), the sample layout of a project (one mono track, L and R, one
// interleaved stereo track), and the checks and hand-overs around them.
// ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;
struct NewProjekt;

struct ConvFormat {
  int32_t cf_DestBits;
  int32_t cf_SrcBits;
  int32_t cf_DestBytes;
  int32_t cf_SrcBytes;
};
ConvFormat MakeConvFormat(int32_t destBits, int32_t srcBits);

// Converts count values from the source (from srcStart) into the target (from
// dstStart), clamped to both tracks; source and target may be one track. Per
// value: integers are shifted left or right (arithmetically) by the
// difference of the bit counts, without dither or clipping; the float form
// takes integers scaled to 24 bits, and gives them back rounded down and held
// within the target's range. The target's overview levels are recomputed over
// the span.
void ConvertSampleFormat(SampleInfo* source, SampleInfo* target, int32_t srcStart,
                         int32_t dstStart, int32_t count, const ConvFormat& cf, int trackNumber,
                         int trackCount);
// The project with its bits changed: the project itself when the byte width
// stays, else a new project "Convert" (the source stays open and unchanged).
// Null when no new project could be made (61240).
ProjektInfo* ConvertProjektBits(ProjektInfo* projekt, const ConvFormat& cf);
// Scales the vertical values (selection, ranges, amplitude windows) by the
// change of bits.
void ScaleLevelsForBits(ProjektInfo* projekt, const ConvFormat& cf);
// Special > Change Bit Resolution...
void ChangeBitResolution(ProjektInfo* projekt);
// Edit > Convert Bitresolution: choice 0 to 16 bits, 1 to 24 bits (float).
// Null when nothing was to be done.
ProjektInfo* SetBitResolution(ProjektInfo* projekt, int choice);
// File > Save in Format...: the new project, or null (cancelled or failed).
ProjektInfo* SaveInFormat(ProjektInfo* projekt);

// The undo copy ("Undo") of a physical project before a destructive change,
// when the undo settings ask for one for its storage kind: every track's
// data, ranges, cursors, automation, views and selection; an HD copy writes
// its file. Null when none was made: undo off for the kind, the project is
// the copy itself (61244), or the copy could not be made or not read whole
// (61268; a partial copy is discarded, so Undo never swaps one in). The edit
// then runs without one. A caller that stops at a failed read (whose file
// and reason were told) passes stopsOnReadFailure: a copy that could not be
// read is then dropped without 61268.
ProjektInfo* SaveUndoProjekt(ProjektInfo* projekt, bool stopsOnReadFailure = false);

// Whether every channel file of a physical project still holds every value
// the project keeps in it, and no read failed since the last clear
// (write_failure.h). A file another program shortened is told once, with its
// name and true end. Asked before the first write of every edit and effect,
// so that a change never reaches one channel and not another. Reads nothing:
// it compares each file's length with the blocks the project keeps there.
bool ChannelFilesWhole(ProjektInfo* projekt);

// The start of a change of a physical project's samples: the read-failure
// record cleared, ChannelFilesWhole, then the undo copy where the settings ask
// for one (a copy that could not be read whole stops the change too). False:
// the change must not start; its one box was shown.
bool ReadyToChangeProjekt(ProjektInfo* projekt);

// Layout converters over frames [start, end); the overview levels of the
// targets are recomputed.
void JoinLRStereo(SampleInfo* left, SampleInfo* right, SampleInfo* stereo, int32_t start,
                  int32_t end);
void MixLRMono(SampleInfo* left, SampleInfo* right, SampleInfo* mono, int32_t start, int32_t end);
void SplitMonoLR(SampleInfo* mono, SampleInfo* left, SampleInfo* right, int32_t start,
                 int32_t end);
void SplitStereoLR(SampleInfo* stereo, SampleInfo* left, SampleInfo* right, int32_t start,
                   int32_t end);
void MixStereoMono(SampleInfo* stereo, SampleInfo* mono, int32_t start, int32_t end);
void SpreadMonoStereo(SampleInfo* mono, SampleInfo* stereo, int32_t start, int32_t end);

// Re-points every VIP object that plays the old project to the new one (track
// by track, positions moved by delta), after asking 61410 when ask is set.
// The number of objects changed.
int ChangeObjectsToProjekt(ProjektInfo* oldProjekt, ProjektInfo* newProjekt, int32_t delta,
                           int ask);
// 1 when the request's folder has room for the project it asks for (or the
// user goes on after 61407), 0 when the user cancels.
int CheckDiskSpace(ProjektInfo* projekt, const NewProjekt* request);
// The same for a number of bytes to go into a folder (the question names the
// folder).
int CheckFolderSpace(const std::string& folder, int64_t needed);
// The bytes CheckDiskSpace expects the request to need.
int64_t EstimateProjektBytes(ProjektInfo* projekt, const NewProjekt* request);
