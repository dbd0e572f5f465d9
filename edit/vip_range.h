#pragma once
// The Edit menu of a VIP over the marked range of the selected tracks
// (ri_StartChannel..ri_EndChannel): Copy, Cut, Delete, Clear, Copy + Clear,
// Paste / Insert Clip, Overwrite with Clip, and Edit > Edit Tracks (Create
// empty, Add, Copy, Cut, Delete and Insert Track(s)). The clipboard is the
// "VirtClip", whose tracks pair by index with the selected tracks; each track
// copy carries its mixer settings along. Every changing command ends with
// one undo level and one change. ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

// 1 done, 0 refused.
int CopyVipRangeToClip(ProjektInfo* vip, int wholeTracks);
int DeleteVipRange(ProjektInfo* vip, int tracks, int closeGap);
// 0 refused, else 1 (also when the copy failed; nothing is deleted then).
int CutVipRangeToClip(ProjektInfo* vip, int tracks, int closeGap);
int PasteVipClip(ProjektInfo* vip, int tracks, int insert);
// 1 done; 0 when a track cannot be made: the tracks this command made are
// removed again and nothing else changes.
int InsertVipTracks(ProjektInfo* vip, int copy, int append);

// A new empty track like the template (length, bits, storage flags) with the
// sample file name of index, the project's rate and the default mixer
// settings; null when it cannot be made. Not linked into the project.
SampleInfo* CreateTrackSample(ProjektInfo* projekt, SampleInfo* templ, int index);
// A mono VIP consists of left/right pairs: an odd track count gets one more
// track like the first, the tracks are flagged left and right in turn, and
// the solo state is worked out again.
void NormalizeVipTracks(ProjektInfo* vip);
