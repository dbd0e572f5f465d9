#pragma once
// Mouse work in a project window: selecting time, amplitude and tracks with
// the left button (click timing, snapping, scrolling at the edges), moving
// and reshaping a selection, dragging markers and CD tracks, dropping a
// selection of a physical project into a VIP, the pencil, scrubbing speed,
// double clicks, the right button, the wheel and the cursor shapes. The
// window passes positions in section coordinates (x along time) and key
// flags: Shift 0x4, Ctrl 0x8, right button 0x2. ui thread.
#include <cstdint>

struct ProjektInfo;

constexpr uint32_t MK_RIGHTBUTTON = 0x2;
constexpr uint32_t MK_SHIFTKEY = 0x4;
constexpr uint32_t MK_CTRLKEY = 0x8;

void ProjektLButtonDown(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags);
void ProjektMouseMove(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags);
void ProjektLButtonUp(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags);
void ProjektLButtonDblClk(ProjektInfo* projekt, int32_t x, int32_t y);
// The right button: header right clicks, object work in mouse mode 0, a
// range end while scrubbing; false when the window should show its pop-up
// menu instead.
bool ProjektRButtonDown(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags);
void ProjektRButtonUp(ProjektInfo* projekt, uint32_t keyFlags);
// The pop-up menu a VIP's window shows at a point its right button left to
// it: "POPUP_VIDEO" over the video strip, else "POPUPMENUV"; null for a
// physical project, whose right click shows none.
const char* ProjektPopupMenuName(ProjektInfo* projekt, int32_t clientWidth, int32_t clientHeight,
                                 int32_t x, int32_t y);
void ProjektRButtonDblClk(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags);
// d: the wheel's turn, positive away from the user.
int ProjektMouseWheel(ProjektInfo* projekt, int d, bool shift, bool ctrl);
// While scrubbing and playing: the play speed from the mouse.
void SetScrubSpeedFromMouse(ProjektInfo* projekt, int32_t x, int32_t y);

// The pencil of physical projects (mouse modes 8 Draw Wave, 16 Draw Volume).
void PencilBegin(ProjektInfo* projekt, int32_t x, int32_t y);
void PencilMove(ProjektInfo* projekt, int32_t x, int32_t y);
void PencilEnd(ProjektInfo* projekt);
// Frees a project's pencil backup (when the project goes).
void FreePencilBackup(ProjektInfo* projekt);

enum class MouseCursor { Default, SizeWE, SizeNS, Pencil, ObjectHand };
MouseCursor CursorShapeAt(ProjektInfo* projekt, int32_t x, int32_t y);

// The gesture state the window asks: a left press that may end over another
// project window, and the scrub key held.
bool CrossWindowDragActive();
// An object drag has begun: its moves and its release go to the project
// window under the mouse, so that the objects can land in another VIP. The
// next press, or the release, ends it.
void BeginCrossWindowDrag();
bool ScrubbingActive();
void SetScrubbing(bool on);
// Set when an activation completed a pending operation: the click that
// activated is not a click in the window.
void SwallowNextClick();
