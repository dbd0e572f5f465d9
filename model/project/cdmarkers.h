#pragma once
// CD track, subindex and pause markers are cursors with flag bits; their
// numbers follow the order of the cursor list. ui thread.
struct ProjektInfo;
struct PlayListEntry;

bool IsCDTrackMarker(const PlayListEntry* marker);
bool IsCDSubIndexMarker(const PlayListEntry* marker);
bool IsCDPauseMarker(const PlayListEntry* marker);

// In list order: every track marker gets the next track number from 1
// (ple_LevelHigh); every subindex marker the current track number and an
// index (ple_LevelLow) that starts again at 1 after each track marker.
// In the model's namespace: the views reach the CD area through a service
// wrapper of the same name.
namespace model {
void RenumberCDMarkers(ProjektInfo* projekt);
}  // namespace model
