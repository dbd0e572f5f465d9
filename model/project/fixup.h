#pragma once
// Fix-up of every position that points into a project after an edit moved,
// inserted, removed or rescaled its sample positions: the view sections, the
// range list, the cursor list and a VIP's automation. Also the small
// operations on the sample windows of the sections. ui thread.
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;
struct ViewSection;

constexpr int EDITKIND_REMOVE = 1;   // [start, end) removed
constexpr int EDITKIND_INSERT = 2;   // end - start samples inserted at start
constexpr int EDITKIND_EXTRACT = 3;  // only [start, end) kept, now from 0
constexpr int EDITKIND_HALVE = 4;
constexpr int EDITKIND_DOUBLE = 5;
constexpr int EDITKIND_SCALE = 6;    // every position times factor

// The caller has made the edit and stored the new length in pi_Size.
void AdjustPositionsAfterEdit(ProjektInfo* projekt, int32_t oldLength, int32_t start, int32_t end,
                              int kind, double factor, int automation);
void AdjustListsAfterRemove(ProjektInfo* projekt, int32_t oldLength, int32_t start, int32_t end);
// The removal rule of one cursor (it may be deleted).
void AdjustCursorForRemove(PlayListEntry* cursor, ProjektInfo* projekt, int32_t start, int32_t end,
                           int32_t oldLength);
// The insertion rule of one range or cursor; object dragging passes -1 as old length.
void AdjustEntryForInsert(PlayListEntry* entry, ProjektInfo* projekt, int32_t start, int32_t end,
                          int32_t oldLength);

int SplitRangeView(ProjektInfo* projekt, int redrawByCaller);
int SplitRangeViewVideo(ProjektInfo* projekt, int redrawByCaller);
void CopySectionViewToAllTracks(ProjektInfo* projekt, int index);
int32_t SampleCountToPixels(const ViewSection* vs, int32_t count);
int32_t ValueSpanToPixels(const ViewSection* vs, double difference);
