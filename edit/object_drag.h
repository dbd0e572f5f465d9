#pragma once
// The mouse work on the objects of a VIP: what a press on a track hits (an
// automation point, an object's body, edge, fade or volume handle, or
// nothing), the selection by Shift, Ctrl and K, the drag that moves, trims,
// fades or sets the volume of the selected objects within a track, across
// tracks and into another VIP window, the lasso, and the release that makes
// the drag one undo level. The views hand their mouse messages here through
// view/services/mouse_work.h (installed by InstallEdit); they draw the
// outlines. One drag at a time. ui thread.
#include <cstdint>
#include <vector>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct ViewSection;

namespace edit {

// What a press on an object grabs (the kinds of ShowObjectValue).
enum DragMode : int {
  kDragVolume = 0,
  kDragTrimStart = 1,
  kDragTrimEnd = 2,
  kDragFadeIn = 3,
  kDragFadeOut = 4,
  kDragMove = 5,
};

// Mouse modes of VIPs (TheSettings.MouseMode).
constexpr int32_t MOUSEMODE_RIGHTBUTTON = 0;
constexpr int32_t MOUSEMODE_RANGES = 1;
constexpr int32_t MOUSEMODE_OBJECTS = 2;
constexpr int32_t MOUSEMODE_VOLUME = 4;
constexpr int32_t MOUSEMODE_VOLUMEOBJECTS = 6;
constexpr int32_t MOUSEMODE_DRAWVOLUME = 32;
constexpr int32_t MOUSEMODE_DRAWPAN = 64;
constexpr int32_t MOUSEMODE_LASSO = 256;
constexpr int32_t MOUSEMODE_ZOOM = 512;

// Key word bits of the mouse messages.
constexpr uint32_t MK_LBUTTON = 0x1;
constexpr uint32_t MK_SHIFT = 0x4;
constexpr uint32_t MK_CONTROL = 0x8;

struct LassoState {
  bool on = false;
  int32_t startSample = 0, endSample = 0;
  int startTrack = 0, endTrack = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int display = 0;
  ProjektInfo* vip = nullptr;
};

// The one drag of the program.
struct ObjectDragState {
  bool dragging = false;
  int mode = kDragMove;
  bool timeLocked = false;
  bool moved = false;
  bool stereoConflict = false;
  ProjektInfo* source = nullptr;
  ProjektInfo* target = nullptr;
  // The VIP the press was in (the drag's source moves on with each step).
  ProjektInfo* start = nullptr;
  PlayListEntry* grabbed = nullptr;
  int track = 0;
  int32_t reference = 0;
  int32_t lastSample = 0;
  int firstSelectedTrack = -1, lastSelectedTrack = -1;
  ViewSection* volumeSection = nullptr;
  LassoState lasso;
  // Range > Object Lasso: the next press draws a lasso whatever it hits.
  bool lassoPending = false;
  PlayListEntry* grabbedPoint = nullptr;
  int32_t pointValue = 0;
  bool drawing = false;
  int drawCurve = 0;
  int drawTrack = 0;
  int32_t drawSample = 0, drawValue = 0, drawX = 0, drawY = 0;
  bool kMode = false;
  int32_t kAnchor = 0;
};

ObjectDragState& DragState();

// The object of the track hit at the pixel, from the last to the first
// (inside in time, on or below its volume line), and the mode the pixel
// grabs; null when none.
PlayListEntry* HitObjectAt(ProjektInfo* vip, SampleInfo* track, ViewSection* section, int32_t x, int32_t y,
                           int* mode);

void HandleObjectButtonDown(ProjektInfo* vip, int32_t x, int32_t y, uint32_t keyWord);
void HandleObjectMouseMove(ProjektInfo* vip, int32_t x, int32_t y);
void HandleObjectButtonUp(ProjektInfo* vip, uint32_t keyWord);
// Non-zero when an automation handler took the click.
int HandleObjectDoubleClick(ProjektInfo* vip, int32_t x, int32_t y, uint32_t keyWord);

// One drag step: every selected object of the source's tracks whose lock
// allows it is moved by g samples (trimmed, faded, given the grabbed
// object's volume) and d tracks into the target's tracks.
void ApplyObjectDrag(ProjektInfo* source, ProjektInfo* target, int32_t g, int d);
// False (and 61400 in the status line) when a selected stereo object would
// land on a track d further on that is not interleaved stereo.
bool CheckStereoMove(ProjektInfo* source, ProjektInfo* target, int d);
// The tracks whose objects left or arrived during the drag are redrawn; the
// marks cleared.
void RedrawDraggedTracks(ProjektInfo* vip);
void ClearDragMarks();

}  // namespace edit
