#pragma once
// What a click on a VIP window's header column switches: mute, solo, lock,
// record arming with one track per input device, the curve and link
// buttons, devices by right click, volume and pan with a linked partner
// following, the view memories and the multi-card play mode; and the remote
// control's record and solo. The controls are view/headers.h's. ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

// 1 when a header control or view-memory button took the left click.
int ClickTrackHeader(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags);
// 1 when a "R", "M" or "?" button took the right click (horizontal windows).
int RightClickTrackHeader(ProjektInfo* projekt, int32_t x, int32_t y);
// 1 when a volume or pan slider took the double click.
int HeaderSliderDblClk(ProjektInfo* projekt, int32_t x, int32_t y);
// A mouse move while a slider is dragged (1 when one moved) and the release.
int TrackHeaderSliderDrag(ProjektInfo* projekt, int32_t x, int32_t y);
void EndHeaderSliderDrag(ProjektInfo* projekt);

bool ToggleTrackRecord(ProjektInfo* projekt, int track);
void SetTrackRecord(ProjektInfo* projekt, int track, bool on);
void ToggleTrackSolo(ProjektInfo* projekt, int track);
void SetTrackSolo(ProjektInfo* projekt, int track, bool on);
void ReleaseInputDevice(ProjektInfo* projekt, int32_t device, int track);

constexpr int kViewMemoryS = 0;
constexpr int kViewMemoryZ = 1;
void StoreViewMemory(ProjektInfo* projekt, int bank, int memory);
void RecallViewMemory(ProjektInfo* projekt, int bank, int memory);
int ClickViewMemoryButtons(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags);
