#pragma once
// The binding of a project to its window widget: the widget's paint, size
// and focus events come here; the back buffer is drawn and kept here, and
// paintEvent only copies it to the screen. The play cursor and the scrub
// position are the engine's questions to the window. ui thread.
#include <cstdint>

class QWidget;
class QPainter;
class QRect;
struct ProjektInfo;

// Lays out and draws the whole window into the back buffer (the window's
// paint; the "Undo" project's window is minimised).
void OnDraw(ProjektInfo* projekt, QWidget* widget);
// Copies the back buffer to the screen (drawing it first when its size is stale).
void PaintProjektView(ProjektInfo* projekt, QWidget* widget, QPainter& screen, const QRect& area);
// A new client size.
void ResizeProjektView(ProjektInfo* projekt, QWidget* widget);
// Focus gained (full) or mouse activation (not full).
void ActivateProjektView(ProjektInfo* projekt, bool full);

// The engine's play cursor (installed by InstallViewDrawing): the line at the
// old position leaves the picture and one at the new position comes in when
// draw is set, in every section of every visible track; the position line
// names the new position, or the selection again when no line is left.
void MovePlayCursor(ProjektInfo* projekt, int32_t oldPos, int32_t newPos, int draw);
// The engine's scrub question: the mouse over a section of the project's
// view gives 1 with the sample under it, its x and the play position's x in
// that section (window drawn vertically: along time); elsewhere 0.
int ScrubMouseAt(ProjektInfo* projekt, int32_t playPos, int32_t* sample, int32_t* mouseX, int32_t* playX);
