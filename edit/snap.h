#pragma once
// Queries over the objects of a VIP that editing, dragging and navigation
// need (last object end, first object start, the extent of the selected
// objects, the distances to the next and previous edge or marker), and the
// one rule by which a dragged position snaps: to the nearest object edge,
// hotspot or marker within 9 pixels, or to the project's grid. They change
// nothing. ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct ViewSection;

// The views reach the same queries by these names through their service
// (view/services/objects.h), which forwards here.
namespace edit {

// Snap modes of a project (pi_SnapMode).
constexpr int32_t SNAP_OBJECTS = 1;
constexpr int32_t SNAP_RANGE_GRID = 2;
constexpr int32_t SNAP_FIXED_BAR = 3;
constexpr int32_t SNAP_FREE_BAR = 4;

// Signed distance d from p to the nearest snap point (p + d is the point):
// every object's start, end, start + hotspot (and, in a stereo two-track VIP,
// end + the CD pause length), position 0 and every cursor. Objects whose flag
// word shares a bit with skipMask are no snap points. The earlier of two
// points at the same distance wins; without any nearer point the distance is
// the project length.
int32_t GetSnapDistance(ProjektInfo* projekt, int32_t p, uint32_t skipMask);
// Distances (> 0) to the next or previous object start, hotspot or end over
// all tracks, 0 when there is none.
int32_t GetNextObjectEdgeDistance(ProjektInfo* projekt, int32_t p);
int32_t GetPrevObjectEdgeDistance(ProjektInfo* projekt, int32_t p);
// Distances to the first cursor after p and back to the last one before it.
int32_t GetNextCursorDistance(ProjektInfo* projekt, int32_t p);
int32_t GetPrevCursorDistance(ProjektInfo* projekt, int32_t p);
// The smallest start of any (selected) object, or the project length when it
// is smaller.
int32_t GetFirstObjectStart(ProjektInfo* vip);
int32_t GetSelectedObjectsStart(ProjektInfo* vip);
// Lowers from to the smallest start and raises to to the largest end of the
// track's selected objects; their count.
int GetSelectedObjectsExtent(SampleInfo* track, int32_t* from, int32_t* to);

// Where a dragged reference position r lands (h: the grabbed object's
// hotspot when the whole object moves, 0 for an edge). Snapping off or an
// unknown mode: r. Object mode: the nearest snap point of the unselected
// objects, unless it lies 10 pixels or more away in section (null: no pixel
// limit). Grid modes: the nearest line origin + k * step, half a step going
// down; a grid whose step is not above 0 or not finite does not snap.
int32_t SnapDraggedPosition(ProjektInfo* projekt, const ViewSection* section, int32_t r, int32_t h);

}  // namespace edit
