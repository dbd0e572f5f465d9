#pragma once
// The drawing of a VIP window's own parts: the objects of its tracks with
// their frames, fades, handles and lock strokes, the grid and ruler over any
// track section, the track headers (buttons, sliders, meters) and the
// view-memory buttons. Coordinates are section coordinates; marks that come
// and go are inverted, so drawing one twice removes it. ui thread.
#include <QPainter>
#include <cstdint>
#include <vector>

#include "model/store/viewrecords.h"
#include "view/redraw.h"

struct ProjektInfo;
struct SampleInfo;
struct ViewSection;
struct PlayListEntry;

// --- lines
// Line styles of "GridType": 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 none (others solid). The patterns, in pixels from a
// line's start: dash 6 on 2 off; dot 1 on 1 off; dash-dot 6-2-1-2;
// dash-dot-dot 6-2-1-2-1-2.
void PatternLine(QPainter& dc, const ProjektInfo* projekt, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 uint32_t colorref, int style);
// A solid line as OrientedLine draws it, written straight into the back
// buffer when the painter allows (axis-parallel lines only).
void FastLine(QPainter& dc, const ProjektInfo* projekt, int32_t x1, int32_t y1, int32_t x2, int32_t y2, QRgb rgb);
// An inverted line from (x1, y1) towards (x2, y2), the end point left out.
void XorLine(QPainter& dc, const ProjektInfo* projekt, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// --- objects
void DrawVipTrackOn(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, ViewSection* section, int ruler,
                    int marks, int texts);
void DrawObjectFrame(QPainter& dc, ProjektInfo* projekt, const ViewSection* section, int32_t start,
                     int32_t visibleEnd, int32_t hotspot, int32_t volumeValue);
void DrawOverRangeHatch(QPainter& dc, ProjektInfo* projekt, const ViewSection* section);
void DrawFadeLines(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, const ViewSection* section,
                   PlayListEntry* object, int following);
void XorObjectHandles(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object,
                      const ViewSection* section);
void XorObjectLockMark(QPainter& dc, ProjektInfo* projekt, PlayListEntry* object, const ViewSection* section);
// The inverted outline of an object from its stored end and fades, or from
// its effective ones.
void DrawObjectOutline(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, const ViewSection* section,
                       PlayListEntry* object);
void DrawEffectiveOutline(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, const ViewSection* section,
                          PlayListEntry* object);
// Columns first..last of a window, both included.
struct ColumnSpan {
  int32_t first, last;
};
// What a soft scroll of a VIP track section draws anew besides the uncovered
// strip: the section showed the span of `drawn`, and its picture moved
// `shift` columns to the left (right when negative) to show its span now.
// The strip with the columns of every object whose picture there is not its
// old one moved (where it lies now and where the moved one lies), in order,
// clipped to the section and apart.
std::vector<ColumnSpan> ScrolledVipColumns(ProjektInfo* projekt, SampleInfo* track, const ViewSection* now,
                                           const ViewSection* drawn, int32_t shift, ColumnSpan strip);
// The track drawn anew over those columns of its section (the rows a scroll
// moves) as its whole drawing draws it there, inverted marks included.
void DrawVipTrackColumns(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, ViewSection* section,
                         const std::vector<ColumnSpan>& columns);
// Fades, handles and lock strokes of the objects in a section's span, as
// they are on screen (the drawn-state bits are not touched).
void RedrawObjectMarks(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, const ViewSection* section);
// Brings handles and lock strokes of every object in line with its flags.
void DrawObjectHandlesOn(QPainter& dc, ProjektInfo* projekt);
// The outline of what a drop would place, inverted.
void XorDragOutlineOn(QPainter& dc, ProjektInfo* projekt, const DragOutline& outline);
// The volume value of an object as its track shows it.
int32_t ObjectVolumeValue(const SampleInfo* track, const PlayListEntry* object);

// --- grid
void DrawGridOn(QPainter& dc, ProjektInfo* projekt, const ViewSection* section, int lines, int ruler);

// --- track headers
void DrawHeaderButton(QPainter& dc, const HeaderButton& button, const ProjektInfo* projekt);
void DrawHeaderSlider(QPainter& dc, ProjektInfo* projekt, HeaderSlider* slider, int32_t value, int framed);
void DrawTrackHeaderOn(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, const ViewSection* section,
                       int index);
void DrawViewMemoryButtonsOn(QPainter& dc, ProjektInfo* projekt);

// --- header meters
void DrawTrackMeter(QPainter& dc, LevelMeter* meter, ProjektInfo* projekt);
// Paints the segments [first, end) of the tracks [firstTrack, endTrack)
// visible in display 1 whose lit state changes to the colour's side.
void DrawTrackMeterSegments(QPainter& dc, ProjektInfo* projekt, int first, int end, uint32_t colorref,
                            bool turnOff, int firstTrack, int endTrack);
void ResetTrackMeterOn(QPainter& dc, LevelMeter* meter, ProjektInfo* projekt, int clearPeak);
void ResetTrackMetersOf(ProjektInfo* projekt, int clearPeak, int32_t mixerArgument);
void SetTrackMeterPeak(ProjektInfo* projekt, int32_t index, int32_t left, int32_t right);
void DecayTrackMeters(ProjektInfo* projekt);
void DrawRecordMeters(ProjektInfo* projekt);
// Records nothing: the record dialog's level has its own display.
void ShowRecordLevel(ProjektInfo* recordProjekt, int32_t peak);

// Installs the VIP views: their drawing into the window, the header layout,
// the header buttons' state after a load and the engine's track meters.
void InstallVipViews();
