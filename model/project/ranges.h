#pragma once
// The range list (named spans, in order of creation) and the cursor list
// (named positions and markers, by position, the newest first among equal
// positions) of a project, and the Range menu commands that store and recall
// them by number. ui thread.
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

struct EntryDescriptor {
  int32_t ed_Start;
  int32_t ed_End;
  int32_t ed_LevelLow;
  int32_t ed_LevelHigh;
  const char* ed_Name;
};

// Both clamp the positions into 0..pi_Size (start <= end); null for a null
// project, a project of another kind (reported) or an empty pool.
PlayListEntry* NewRangeEntry(ProjektInfo* projekt, const EntryDescriptor* descriptor);
PlayListEntry* NewCursorEntry(ProjektInfo* projekt, const EntryDescriptor* descriptor);
// Links a cursor before the first cursor at or after its position; the count
// is the caller's.
void InsertCursorSorted(ProjektInfo* projekt, PlayListEntry* cursor);
// Moves a cursor behind the others at its position: a reader that makes its
// cursors in the order of a file keeps that order among equal positions (a
// new cursor would stand before them), so a file read back lists them as
// written and CD markers keep their numbers.
void MoveBehindEqualCursors(ProjektInfo* projekt, PlayListEntry* cursor);
// Exact, case-sensitive; the first in list order.
PlayListEntry* FindRangeByName(ProjektInfo* projekt, const char* name);
PlayListEntry* FindCursorByName(ProjektInfo* projekt, const char* name);
void DeleteCursorEntry(ProjektInfo* projekt, PlayListEntry* cursor);
void DeleteRangeEntry(ProjektInfo* projekt, PlayListEntry* range);
// Deletes the cursors at from..to whose name contains text (all when null).
void DeleteCursorsInSpan(ProjektInfo* projekt, int32_t from, int32_t to, const char* text);

// How the copies between projects treat an entry. A clip copy follows the
// editing rules (ranges lose their flags, cursors their ISRC code, a cursor at
// the span's end stays behind, "All" is never copied). An exact copy, for
// undo levels and whole-project copies, keeps every entry as it is.
enum class EntryCopy { Clip, Exact };
void CopyRangesInSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to,
                      EntryCopy mode = EntryCopy::Clip);
void CopyCursorsInSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to,
                       EntryCopy mode = EntryCopy::Clip);
void CopyCursorsToPosition(ProjektInfo* source, ProjektInfo* target, int32_t at, int32_t from,
                           int32_t to);

// Range menu commands. For n above 10 the name comes from the name dialog
// (its caller passes it; null is a cancelled dialog).
PlayListEntry* StoreRange(ProjektInfo* projekt, int n, const char* name = nullptr);
PlayListEntry* StoreCursor(ProjektInfo* projekt, int n, int realtime, const char* name = nullptr);
// The range "F<n>" and the cursor "<n>" that Store Range and Store Cursor
// keep; null when none is stored under the number.
PlayListEntry* StoredRange(ProjektInfo* projekt, int n);
PlayListEntry* StoredCursor(ProjektInfo* projekt, int n);
void GetRange(ProjektInfo* projekt, int n);
void GetRangeLength(ProjektInfo* projekt, int n);
void ApplyRangeLength(ProjektInfo* projekt, PlayListEntry* range);
void GetCursor(ProjektInfo* projekt, int n);
int CursorsToRangeBorders(ProjektInfo* projekt);
PlayListEntry* SetPlayPositionCursor(ProjektInfo* projekt);
