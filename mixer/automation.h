#pragma once
// The automation curves of a VIP's tracks: 8 per track (0 volume, 1 pan
// stored negated, 2-7 one controller parameter each), each the polyline from
// its anchor at position 0 through its points (PlayListEntry, in position
// order) back to its anchor at the project's end. Curves 0 and 1 are shown
// and active with the track flags TRK_SHOWVOLUME and TRK_SHOWPAN, the others
// by their slot flags. Operations on a physical project do nothing.
// ui thread.
#include <cstdint>

#include "model/services/mixer.h"  // AutomationEdit

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct ViewSection;

// --- queries
bool IsCurveShown(const SampleInfo* track, int curve);
bool IsCurveActive(const SampleInfo* track, int curve);
// 0x00BBGGRR: the volume and pan colour settings, a controller's colour.
uint32_t GetCurveColor(const SampleInfo* track, int curve);
// Volume word, negated pan word, -10000, 10000, -20000, 20000, 0, 0.
int32_t GetCurveAnchor(const SampleInfo* track, int curve);
// The curve's value at a position: linear between the points of the first
// segment that ends at or after it and is not empty, truncated; the anchor
// past the project's end.
int32_t EvalCurve(ProjektInfo* projekt, SampleInfo* track, int32_t position, int curve);
int32_t EvalVolumeCurve(ProjektInfo* projekt, SampleInfo* track, int32_t position);
int32_t EvalPanCurve(ProjektInfo* projekt, SampleInfo* track, int32_t position);
// The curve's first point after a position, or null. Both lookups start
// where the last one on the curve stopped, so a render that moves on buffer by
// buffer pays for the points it passes, not for those behind it.
const PlayListEntry* CurvePointAfter(SampleInfo* track, int curve, int32_t position);
// The sections (one per display at most) that show the track, of at least
// 3 x 3 pixels; their count.
int ShownSections(ProjektInfo* projekt, SampleInfo* track, ViewSection* sections[]);
// The value of a section's pixel row and back: the pan curve spans
// -32768..32767 over the section's height, the others its amplitude window.
int32_t YToAutomationValue(const ViewSection* section, int curve, int32_t y);
int32_t AutomationValueToY(const ViewSection* section, int curve, int32_t value);

// --- points
// The new point of curve n (position, value, flag word), after every point at
// or before its position; its factor is the value against the track's volume
// (curve 0) or its value plus the track's pan (the others). Null for n
// outside 0..7, without force on a curve that is not active, or when no entry
// is left.
PlayListEntry* MixerInsertAutomationPoint(SampleInfo* track, int32_t position, int32_t value,
                                          uint32_t flags, int n, int force);
// Unlinks and frees the point; with partner, first the linked stereo
// partner's point of the curve at the same position and value.
void DeleteAutomationPoint(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* point, int curve, int partner);
// The points of an active curve from the smaller position (inclusive) to the
// larger (exclusive).
void DeleteAutomationSpan(ProjektInfo* projekt, SampleInfo* track, int32_t a, int32_t b, int curve);

// --- selection and mouse work (sections give pixels; 4 pixels hit)
void SelectAutomationPointsInSpan(SampleInfo* track, int32_t from, int32_t to);
PlayListEntry* SelectAutomationPointAt(ProjektInfo* projekt, SampleInfo* track, ViewSection* section, int32_t x,
                                       int32_t y);
void DeselectAllAutomationPoints(ProjektInfo* projekt);
// Brings the drawn marks (flag 0x2) in line with the selection (0x1).
void RefreshAutomationSelection(ProjektInfo* projekt);
// Positions move by -dx and values by -dv, no point passing an unselected
// neighbour on its curve (the distance so reduced holds for the later curves).
void MoveSelectedAutomationPoints(ProjektInfo* projekt, int32_t dx, int32_t dv);
void DeleteSelectedAutomationPoints(ProjektInfo* projekt, int curve);
// Whether a shown curve n of the VIP has a selected point to delete.
bool HasSelectedAutomationPoints(ProjektInfo* projekt, int curve);
// Deletes the point under the mouse or inserts one there (and in the linked
// partner), with an undo level; 1 when something changed.
int ClickAutomationPoint(ProjektInfo* projekt, SampleInfo* track, ViewSection* section, int32_t x, int32_t y,
                         int curve);
// A click near a shown curve's line: ClickAutomationPoint there, 1.
int HitTestAutomationCurves(ProjektInfo* projekt, SampleInfo* track, ViewSection* section, int32_t x, int32_t y);
// The curve of the point picked last (-1: none).
int DraggedAutomationCurve();
// The colour dialog on the volume (0) or pan (1) colour; every open VIP's
// curves redrawn when it changed. 1 when it changed.
int ChooseAutomationColor(int curve);

// --- bulk operations of the edits
// Curve 0 follows a new volume word, curve 1 a new pan word.
// (In the mixer's namespace: the views reach it through a service wrapper of
// the same name.)
namespace mixer {
void RescaleAutomationCurve(SampleInfo* track, int32_t oldWord, int32_t newWord, int curve);
}  // namespace mixer
void MixerCopyAutomationSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to,
                             int firstSourceTrack, int firstTargetTrack, int count);
// Every target track k gets the points of source track k mod the source's
// track count, offset; nothing unless the source is a VIP.
void PasteAutomation(ProjektInfo* source, ProjektInfo* target, int32_t offset);
void MixerShiftAutomation(ProjektInfo* projekt, int32_t a, int32_t b, AutomationEdit edit);
void MixerShiftTrackAutomation(SampleInfo* track, int32_t a, int32_t b, AutomationEdit edit);
// Deletes the points of all curves in [a, b); with closeGap the later ones
// move left by b - a.
void MixerCutTrackAutomation(SampleInfo* track, int32_t a, int32_t b, int closeGap);
void MixerInsertTrackAutomation(SampleInfo* target, SampleInfo* source, int32_t offset);
void HalveAutomationPositions(ProjektInfo* projekt);
