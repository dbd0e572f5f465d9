#pragma once
// Zoom and scroll of the active display of a project window: the span of
// sample positions horizontally; vertically the amplitude window (physical
// projects) or the window of visible tracks (virtual projects). Each
// operation edits the first track's section of pi_ActiveDisplay, copies it to
// every track and redraws what changed. Nothing for a null project. ui thread.
#include <cstdint>

struct ProjektInfo;
struct ViewSection;

// The longest span a view may reach (a virtual project grows up to it).
constexpr int64_t kMaxViewEnd = 1073741824;  // 2^30

void HorzSectionToBeginning(ProjektInfo* projekt);
void HorzSectionLeft(ProjektInfo* projekt);
void HorzHalfSectionLeft(ProjektInfo* projekt);
void HorzStepLeft(ProjektInfo* projekt, int follow);
void HorzStepRight(ProjektInfo* projekt, int follow);
void HorzOnePixelOneSample(ProjektInfo* projekt);
void SetSectionSeconds(ProjektInfo* projekt, double seconds);
void HorzZoomIn(ProjektInfo* projekt);
void HorzRangeToSection(ProjektInfo* projekt, int redraw);
void HorzZoomOut(ProjektInfo* projekt);
void HorzShowAll(ProjektInfo* projekt);
void HorzHalfSectionRight(ProjektInfo* projekt);
void HorzSectionRight(ProjektInfo* projekt);
void HorzSectionToEnd(ProjektInfo* projekt);
void HorzObjectBorderLeft(ProjektInfo* projekt);
void HorzObjectBorderRight(ProjektInfo* projekt);
void HorzCursorLeft(ProjektInfo* projekt);
void HorzCursorRight(ProjektInfo* projekt);
void CenterSection(ProjektInfo* projekt, ViewSection* section, int32_t position);
// No redraw: the caller redraws.
void CenterOnSelection(ProjektInfo* projekt, ViewSection* section, int32_t width);
// A span from a control peer; ordered and kept inside what the project allows.
void SetSectionSpan(ProjektInfo* projekt, int32_t a, int32_t b);

void VertSectionToUpperEnd(ProjektInfo* projekt);
void VertSectionUp(ProjektInfo* projekt);
void VertHalfSectionUp(ProjektInfo* projekt);
void VertSingle(ProjektInfo* projekt);
void VertZoomIn(ProjektInfo* projekt);
void VertRangeToSection(ProjektInfo* projekt);
void VertZoomOut(ProjektInfo* projekt);
void VertShowAll(ProjektInfo* projekt);
void VertHalfSectionDown(ProjektInfo* projekt);
void VertSectionDown(ProjektInfo* projekt);
void VertSectionToLowerEnd(ProjektInfo* projekt);
void VertWaveZoomIn(ProjektInfo* projekt);
void VertWaveZoomOut(ProjektInfo* projekt);

// A virtual project's length becomes n (at most 2^30; message 183 beyond),
// with an undo level, the horizontal bars and the title redrawn. 1 on success.
int ExtendVipLength(ProjektInfo* projekt, int64_t n);

// The horizontal extent of a project's views: pi_Size, or with the slots
// bit of the draw-mode word the first track's object count.
int32_t HorizontalExtent(const ProjektInfo* projekt);

// --- the section scroll bars (bars 0-2 vertical, 3-5 horizontal; the
// mouse work reaches them through these). Positions are in section
// coordinates (a vertical window swaps them before).
enum class BarButton { Left, Right };
// A press (or double click) at (x, y) on bar index bar; returns true when a
// drag began. ctrl centres symmetric edge drags on the selection start.
bool SectionBarPress(ProjektInfo* projekt, int bar, int32_t x, int32_t y, BarButton button,
                     bool doubleClick, bool ctrl);
// A mouse move while a bar gesture is active (nothing otherwise).
void SectionBarMove(ProjektInfo* projekt, int32_t x, int32_t y);
// Every button release and every press outside a bar ends the gesture.
void SectionBarRelease();
bool SectionBarDragging();
