#pragma once
// The automation curves drawn into a project window's back buffer: each
// shown curve of a track as a polyline in its colour from its anchor at 0
// through its points to its anchor at the project's end, clipped to the
// section, each point a 3 x 3 square, a selected one inverted 5 x 5. The
// inversions (marks, a whole curve while points move) go straight to the
// project's canvas, twice restoring every pixel. ui thread.
#include <QPainter>

struct ProjektInfo;
struct SampleInfo;
struct ViewSection;

// Every shown curve of the track in one section (VIP only, a section of at
// least 3 x 3 pixels); selected points get their mark and flag 0x2.
void DrawTrackAutomationOn(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, ViewSection* section);
// One curve inverted (as while its points are dragged) in one section, or
// with none in every section that shows the track.
void DrawAutomationCurve(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, int curve, ViewSection* section);
// Installs the drawing behind the views' DrawTrackAutomation and the
// mixer's inversions and redraws ("automation drawing").
void InstallMixerDrawing();
