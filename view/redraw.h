#pragma once
// The redraw entry points every area calls after it changed a project,
// and the painter behind them. The core links no GUI toolkit: the window
// library installs its ViewPainter at start; tests install a recorder; with
// none installed nothing is drawn. ui thread.
#include <cstdint>
#include <string>

#include "model/services/views.h"  // RedrawProjekt, RedrawCursorBar, ShowRangeText, ...
#include "model/project/viptypes.h"    // the draw-mode word bits (WINFLAG_...)

struct ProjektInfo;
struct SampleInfo;
struct ViewSection;
struct PlayListEntry;
struct HeaderButton;
struct HeaderSlider;

// The draw-mode word of a project (ObjectDef1 or ObjectDef2 by pi_DisplayMode).
uint32_t DrawModeWord(const ProjektInfo* projekt);
bool IsVertical(const ProjektInfo* projekt);
// True when the track's index lies in the visible tracks of section i.
bool IsTrackInSection(const ProjektInfo* projekt, int trackIndex, int section);

// The outline of objects a drop would place: tracks [track, track + tracks)
// of a display from start to end at a volume.
struct DragOutline {
  int display;
  int track;
  int tracks;
  int32_t start;
  int32_t end;
  uint32_t volume;
};

class ViewPainter {
 public:
  virtual ~ViewPainter() = default;
  virtual void RedrawProjekt(ProjektInfo* projekt) = 0;
  virtual void RedrawTrack(ProjektInfo* projekt, SampleInfo* track) = 0;
  virtual void RedrawSectionSpan(ProjektInfo* projekt, SampleInfo* track, ViewSection* section,
                                 int32_t from, int32_t to) = 0;
  virtual void RedrawCursorBar(ProjektInfo* projekt) = 0;
  virtual void RedrawChangedSections(ProjektInfo* projekt, int bars) = 0;
  virtual void DrawScrollBars(ProjektInfo* projekt) = 0;
  // One bar of display i (vertical or horizontal).
  virtual void DrawSectionScrollBar(ProjektInfo* projekt, int display, bool vertical) = 0;
  // The status line at the top left; fillWindow clears it with "Window" instead of the tiles.
  virtual void ShowStatusLine(ProjektInfo* projekt, const std::string& text, bool fillWindow) = 0;
  // The title of the project's document and frame window.
  virtual void SetTitle(ProjektInfo* projekt, const std::string& title) = 0;
  virtual void RedrawProjektWindow(ProjektInfo* projekt) = 0;
  virtual void DrawVideoStrip(ProjektInfo* projekt, int full, int32_t from, int32_t to) = 0;
  // One button or slider of a VIP's header column, as it is now.
  virtual void RedrawHeaderButton(ProjektInfo*, const HeaderButton&) {}
  virtual void RedrawHeaderSlider(ProjektInfo*, HeaderSlider*, int32_t /*value*/, int /*framed*/) {}
  // Inverted marks of mouse work: a dragged marker's flags and lines at two
  // positions, the outline of what a drop would place, object handles.
  virtual void XorMarkerDrag(ProjektInfo*, int32_t /*a*/, int32_t /*b*/) {}
  virtual void XorDragOutline(ProjektInfo*, const DragOutline&) {}
  virtual void DrawObjectHandles(ProjektInfo*) {}
};

// Installs the painter (not owned); null removes it.
void SetViewPainter(ViewPainter* painter);
ViewPainter* GetViewPainter();

// The views' side of what the model asks of project windows (ModelViews,
// installed by InstallView); everyone calls them by the model's names.
void ViewRedrawProjekt(ProjektInfo* projekt);
void ViewRedrawCursorBar(ProjektInfo* projekt);
void ViewRedrawChangedSections(ProjektInfo* projekt, int bars);
// The selection line of the status and the video strip under it;
// withTimeDisplay also moves the time display to the selection's start.
void ViewShowRangeText(ProjektInfo* projekt, int withTimeDisplay);
void ViewUpdateProjektTitle(ProjektInfo* projekt, int flag);

void RedrawTrack(ProjektInfo* projekt, SampleInfo* track);
void RedrawSpan(ProjektInfo* projekt, int32_t from, int32_t to);
void RedrawSectionSpan(ProjektInfo* projekt, SampleInfo* track, ViewSection* section, int32_t from,
                       int32_t to);
void DrawScrollBars(ProjektInfo* projekt);
void RedrawProjektWindow(ProjektInfo* projekt);
void DrawVideoStrip(ProjektInfo* projekt, int full, int32_t from, int32_t to);
void RedrawHeaderButton(ProjektInfo* projekt, const HeaderButton& button);
// Clamps and stores the value, places the knob and draws the slider.
void RedrawHeaderSlider(ProjektInfo* projekt, HeaderSlider* slider, int32_t value, int framed);
// Tracks a and b (indices) drawn again in every section that shows them
// (one of them once when they are the same track).
void RedrawTrackPair(ProjektInfo* projekt, int trackA, int trackB);
// The tracks with a change mark drawn again; ClearTrackChangeMarks zeroes
// both marks of every track.
void RedrawChangedTracks(ProjektInfo* projekt);
void ClearTrackChangeMarks(ProjektInfo* projekt);
void XorMarkerDrag(ProjektInfo* projekt, int32_t a, int32_t b);
// The outline is inverted: drawn a second time it goes.
void DrawObjectDragOutline(ProjektInfo* projekt, const DragOutline& outline);
// Brings every object's handles and lock stroke in line with its flags
// (after a change of the selection or lock state).
void DrawObjectHandles(ProjektInfo* projekt);
void ShowHandleValue(ProjektInfo* projekt, int32_t position, int32_t value, int pan);
void ShowObjectValue(ProjektInfo* projekt, PlayListEntry* object, int kind);

// Command guards: true for the right kind; otherwise message 61254 / 61255.
bool CheckPhysicalProjekt(ProjektInfo* projekt);
bool CheckVirtualProjekt(ProjektInfo* projekt);
