#pragma once
// The move-conflict notice of status pane 0, shown while objects are dragged
// onto tracks of the other kind (stereo/mono). ui thread.

// Shows "Move impossible! ..." in pane 0 unless it is shown already.
void ShowMoveConflict();
// Clears pane 0 when the notice is shown.
void ClearMoveConflict();
bool MoveConflictShown();
