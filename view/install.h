#pragma once
// The views: what a project window shows and how the mouse and keys work on
// it, without a window (formats, zoom, layout, grid, headers, mouse.h,
// keys.h). Start reading at view/redraw.h, which every area calls after it
// changed a project; the drawing is view/ui/draw, the window view/ui.
//
// Installs the views: what the model and the engine ask of project windows. Called once at start by the program and by test
// fixtures that want the real implementations. ui thread.
void InstallView();
