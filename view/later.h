#pragma once
// Services of other areas that the views call; each does nothing until its
// area provides it (weak definitions). ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct ViewLayout;

// Distances from a position to the previous or next object edge or cursor (0: none).
int32_t GetPrevObjectEdgeDistance(ProjektInfo* projekt, int32_t position);
int32_t GetNextObjectEdgeDistance(ProjektInfo* projekt, int32_t position);
int32_t GetPrevCursorDistance(ProjektInfo* projekt, int32_t position);
int32_t GetNextCursorDistance(ProjektInfo* projekt, int32_t position);
// Puts the punch-in and punch-out markers in order.
void OrderPunchMarkers(ProjektInfo* projekt);
// The Time Display window follows a position.
void UpdateTimeDisplay(ProjektInfo* projekt, int32_t position);
// True while a recording runs.
bool IsRecording();
// Activation of a project window tells these (the control peers, the play
// parameter dialog, the time display, a pending Link or Append operation).
void CmSendFileName(ProjektInfo* projekt, const std::string& path);
void ShowPlayRate(ProjektInfo* projekt);
void RefreshTimeDisplay();
// Completes a pending Link Projects or Append Projects with this project as
// the second one; true when one was pending.
bool CompletePendingProjektOperation(ProjektInfo* projekt);
// The header column of a window once display 1 shows tracks: the
// view-memory and multi-card buttons and the track headers' buttons, sliders
// and meters, placed from the layout just computed.
void LayoutHeaderControls(ProjektInfo* projekt, const ViewLayout& layout);
