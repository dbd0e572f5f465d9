#pragma once
// The Make CD writers: a table of contents from a project's CD markers and
// objects, as ASCII text (".TOC", for an outside CD program) or sealed
// (".TCX", for our own writer) by bit 0x40000000 of "Flags", beside the
// project. Each gives 1 when the file was written, 0 after its message (a
// refusal writes nothing; a failed write leaves the old file). ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
class TocLines;

constexpr uint32_t kFlagsSealedToc = 0x40000000;

// The path a writer writes: the project's folder and name with the form's
// extension.
std::string TocPathOf(ProjektInfo* projekt, bool sealed);

// The VIP rendered into one new 44100 Hz file, one FILE line for it.
int SaveTOCWithNewFile(ProjektInfo* vip);
// One FILE line per object of the first two tracks ("no calculations").
// 1 when every object of a VIP (and the VIP) is CD audio: 44100 Hz stereo,
// 16-bit (24-bit sources have their own refusal); else message 606 naming
// the first object's file that is not, and 0. Other projects: 1.
int CheckCdAudioSources(ProjektInfo* vip);
// 1 when every object of a VIP is at the VIP's rate (what a render of it
// needs); else message 606 naming the first object's file not at 44100 Hz,
// and 0. Other projects: 1. With a span, only the objects that reach into
// [from, to] count (a render of that span).
int CheckVipSourceRates(ProjektInfo* vip, int32_t from = INT32_MIN, int32_t to = INT32_MAX);

// Message 606 with a line under it: what the user must convert, or how.
void ShowCdFormatRefusal(const std::string& line);
int SaveTOCFromObjects(ProjektInfo* vip);
// One FILE line for a physical project's own wave file.
int SaveTOCForPhysProjekt(ProjektInfo* projekt);
// The FILE line of the rendered stream (onTheFly) or a LENGTH line.
int SaveTOCOnTheFly(ProjektInfo* projekt, int onTheFly);

// The checks of the "no calculations" form: each span between track markers
// (and after the last up to the last object's end); 0 after the first
// refusal's message (194-197 with the track's number).
int CheckAllTOCTracks(ProjektInfo* vip);
int CheckTOCTrackObjects(ProjektInfo* vip, int track, int32_t from, int32_t to);
