#pragma once
// View sections and the selection: what each display of a project window
// shows, the hit tests over them, the typed moves of the selection, and the
// mapping between pixels, samples and values. The drawing itself belongs to
// the views; this code tells them which rectangles to invert. ui thread.
#include <cstdint>

#include "model/store/viewrecords.h"

struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;

// Mapping of one section. Guards: a section without width, height, span or
// value window maps everything onto its first sample, top edge or left edge.
int32_t XToSample(const ViewSection* vs, int32_t x);
int32_t SampleToX(const ViewSection* vs, int32_t sample);
int32_t WidthToSamples(const ViewSection* vs, int32_t pixels);
double YToValue(const ViewSection* vs, int32_t y);
int32_t ValueToY(const ViewSection* vs, double value);

// Set while the left button drags a selection; the typed moves then change nothing.
extern int32_t& MouseSelecting;

// Key flag of the hit tests.
constexpr uint32_t KEYFLAG_SHIFT = 0x4;

// A rectangle in client pixels to invert, edges inclusive (x1 <= x2, y1 <= y2).
struct RangeRect {
  int32_t x1, y1, x2, y2;
};
// Receives every rectangle the selection code inverts in a section (display d,
// track t). The views install it; without one nothing is drawn.
using RangeDrawFn = void (*)(ProjektInfo* projekt, int display, int track, const RangeRect& rect);
extern RangeDrawFn& RangeDrawHook;
// Set by the views, which then draw a selection change (from cur to the new
// record) and the range in one section themselves; RangeDrawHook is not used.
using RangeChangeFn = void (*)(ProjektInfo* projekt, const RangeInfo* cur, const RangeInfo* newRange);
extern RangeChangeFn& RangeChangeHook;
using RangeSectionFn = void (*)(ProjektInfo* projekt, int display, int track, const RangeInfo* range);
extern RangeSectionFn& RangeSectionHook;

// The pixel rectangle of a range record in a section.
RangeRect RangeToRect(const ViewSection* vs, const RangeInfo* range);
// The rectangles covered by exactly one of a and b (at most 8); their count.
int XorRects(const RangeRect& a, const RangeRect& b, RangeRect out[8]);
// Inverts the range record in one section.
void DrawRange(ProjektInfo* projekt, int display, int track, const RangeInfo* range);
// Inverts the record in every section of every visible track (twice erases).
void DrawRangeAllSections(ProjektInfo* projekt, const RangeInfo* range);

void MarkActiveSection(ProjektInfo* projekt);
// Selection to 0, every section to the whole project, view memories to the
// whole project.
void ResetViewSections(ProjektInfo* projekt);
void CopySectionSpan(ProjektInfo* projekt, int from, int to);
void CommitViewSection(ViewSection* vs);

ViewSection* FindViewSectionAt(ProjektInfo* projekt, int32_t x, int32_t y);
int FindTrackAt(ProjektInfo* projekt, int32_t x, int32_t y);
int FindDisplayAt(ProjektInfo* projekt, int32_t x, int32_t y);
int FindSectionBarAt(ProjektInfo* projekt, int32_t x, int32_t y);
ViewSection* FindCursorMarkAt(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags,
                              int testOnly);

// Installs the new record as the selection (cur is the project's own
// pi_RangeInfo), inverting only what changed.
void SetRangeInfo(ProjektInfo* projekt, RangeInfo* cur, const RangeInfo* newRange, int redraw);
void CollapseRangeTo(ProjektInfo* projekt, int32_t position);
void MoveRangeLeft(ProjektInfo* projekt, int type, int32_t a);
void MoveRangeRight(ProjektInfo* projekt, int type, int32_t a);
void CollapseRangeToPlayPosition(ProjektInfo* projekt);
void NudgeRangeEdge(ProjektInfo* projekt, int type);

// Brings what a file or a peer may have set into shape: every section span
// inside 0..pi_Size (a VIP's may run past its end) with start < end, the
// selection inside 0..pi_Size with left <= right, 1..3 displays and the
// visible tracks inside the track list.
void ClampViewState(ProjektInfo* projekt);

// The view section d of a track, or null for an index outside 0..2.
ViewSection* TrackSection(SampleInfo* track, int display);
// The track range -1/-1 becomes all tracks.
void ResolveChannels(ProjektInfo* projekt, RangeInfo* range);
