#pragma once
// The record project and the take: which project a unit writes into and
// where (CreateRecordProjekt), and what a finished recording leaves behind
// (FinishRecording, MakePunchTake): a marker and a range "Take<n>" in the
// record project, its new length and overview, objects in a VIP with the
// objects under them cut away, an undo level; or, discarded, the lengths and
// files as they were. ui thread.
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;
struct RecordUnit;

// A project's flag while a recording is being prepared into it.
constexpr uint32_t PIF_RECORDTARGET = 0x200;

void ClearRecordTargetFlags();
// The project is the one the recording was started for (the record dialog's,
// or the VIP of record tracks). 1 or 0 (the caller then stops and closes).
int CreateRecordProjekt(RecordUnit* unit, int ignored, ProjektInfo* projekt);
void FinishRecording(RecordUnit* unit, int keep);
void MakePunchTake(RecordUnit* unit);
void CutObjectsUnderTake(ProjektInfo* vip, int firstTrack, int trackCount, int32_t a, int32_t b, int32_t c);
int32_t FindHighestTakeNumber(ProjektInfo* projekt);
int32_t TakeNumberOfEntry(const PlayListEntry* entry);
void RemoveTakesBeyondEnd();
void SetGroupTakeInfo(ProjektInfo* projekt, PlayListEntry* object, int32_t track, int32_t time,
                      int32_t position);
// 0x00BBGGRR of entry 20 + row * 16 + column of the program's palette.
uint32_t GetPaletteColor(int row, int column);
int GetFirstRecordTrack(ProjektInfo* projekt);
int GetTrackOfRecordUnit(RecordUnit* unit);
void MarkPunchUndoLevel(ProjektInfo* vip);
void RollBackToPunchUndoLevel(ProjektInfo* vip);
void RestoreProjektWindow(ProjektInfo* projekt);
// The column of the take colour of a kept take on VIP track v (the counter
// of track v mod 16 advances).
int NextTakeColourColumn(int track);
