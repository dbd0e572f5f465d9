#pragma once
// The view commands of a project window: displays, grid, display modes,
// split views, stored cursors and ranges, typed range moves, the last range
// again, a new object at the selection. The window's command table calls
// them with its project. ui thread.
#include <cstdint>

#include "model/base/settings.h"
#include "platform/ui/services.h"

struct ProjektInfo;

void ShowSections(ProjektInfo* projekt, int count);  // 1, 2 or 3 displays
void ToggleShowGrid(ProjektInfo* projekt);
void SetVipDisplayMode(ProjektInfo* projekt, int mode);  // 0, 1; -1 switches
void SplitRangeCommand(ProjektInfo* projekt, bool video);
void RecallLastRange(ProjektInfo* projekt);
// Object > New Object: the selection of the active physical project placed
// at the VIP's selection.
void NewObjectCommand(ProjektInfo* projekt);

// Colors > Sample Background (which 0), Sample Foreground (1), Grid (2): a
// changed colour is kept and the windows that show it are redrawn.
void ChooseViewColor(int which);
// Store Cursor / Store Range > Other...: the entry under the name given.
void StoreCursorOther(ProjektInfo* projekt);
void StoreRangeOther(ProjektInfo* projekt);
// Font Selection...: the chosen font becomes the windows' font and the
// settings' font record; every window is drawn anew.
void ChooseViewFont();
// The font record as the font dialog shows it, and back (the record's other
// fields kept).
UiFont FontRecordToUi(const FontRecord& font);
FontRecord UiToFontRecord(const UiFont& font, FontRecord record);
