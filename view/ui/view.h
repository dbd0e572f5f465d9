#pragma once
// The binding of a project to its window widget: the widget's paint, size
// and focus events come here; the back buffer is drawn and kept here, and
// paintEvent only copies it to the screen. ui thread.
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
