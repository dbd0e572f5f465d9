#pragma once
// CD track, subindex and pause markers: cursors of a project with a flag bit
// each. Their alignment to CD frames, the 4-second rule between tracks, the
// marker commands of the CD menu, the internal mixdown of a range and the
// drag of a whole CD track. In the CD area's namespace: the views and the
// editing area reach these through service wrappers of the same names. ui
// thread.
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

namespace cd {

// Kinds of SetCDMarker.
constexpr int kCdTrack = 0;
constexpr int kCdSubIndex = 1;
constexpr int kCdPause = 2;

int CountCDMarkers(ProjektInfo* projekt);
PlayListEntry* FindCursorAt(ProjektInfo* projekt, int32_t position);
// Down to a whole CD frame (588 samples at 44100 Hz).
int32_t RoundToCDFrame(ProjektInfo* projekt, int32_t position);
// 1 when no track marker but `ignore` lies within 4 seconds of the position
// (equality refuses); else 0, after message 185 when asked.
int CheckCDTrackDistance(ProjektInfo* projekt, PlayListEntry* ignore, int32_t position, int showMessage);
void RenumberCDMarkers(ProjektInfo* projekt);

// Sets a marker of the kind at the play position while playing, else at the
// selection start (a track within 4 s of the start goes to 0; without a
// cursor at 0 a track marker is set there first). The name, or null when
// nothing was set.
const char* SetCDMarker(ProjektInfo* projekt, int kind, const char* name);
// Removes the first cursor at the selection start: 1, or 0 when none lies there.
int DeleteCursorAtPosition(ProjektInfo* projekt);
// Removes every CD marker (plain cursors stay), as one undo step.
int RemoveAllCDIndices(ProjektInfo* projekt);
// A track marker at the start of every object of the first track.
int SetTrackIndicesOnObjectEdges(ProjektInfo* projekt);
// Mixes the VIP's selection down into one new file (format 0 16-bit, 1
// 24-bit float) that replaces the objects of the range on every track.
// An object of the range at another rate than the VIP's is refused (606).
void BounceRange(ProjektInfo* vip, int format);

// A CD track is [its marker, the next track marker), the last one up to the
// last object's end and the pause after it.
void SelectCDTrackAt(ProjektInfo* projekt, int32_t position);
int32_t GetCDTrackDistance(ProjektInfo* projekt, int32_t position);
void MoveCDTrack(ProjektInfo* projekt, int32_t drop);
// True only while MoveCDTrack cuts and pastes.
bool CDTrackMoving();

}  // namespace cd
