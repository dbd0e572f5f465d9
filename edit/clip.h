#pragma once
// The clip commands of the Edit menu over the selection [ri_Left, ri_Right)
// of a physical project (RAM or HD) and, where a caller hands one, of a VIP;
// the copy workers under them; Append Projects. The clipboard is the project
// "Clip" (physical) or "VirtClip" (VIP). A destructive edit of a physical
// project begins with the undo copy (SaveUndoProjekt); a VIP edit ends with
// an undo level. Commands give 1 when the edit was done whole, 0 when it was
// refused (with its message) or a track could not be read or written whole
// (the other tracks are still done, so all keep one length, and the track is
// named). ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

// ---- copy workers (values: positions times the track's channel count)

// The copy done from the last value down, for moving data to higher offsets
// within one track.
int MoveSampleData(SampleInfo* source, SampleInfo* target, int32_t sourceOffset,
                   int32_t targetOffset, int32_t count, int progressTextId);
// Writes count zero values.
int ZeroSampleData(SampleInfo* track, int32_t offset, int32_t count, int trackIndex, int trackCount);
// Copies while converting between bit depths.
int ConvertSampleSpan(SampleInfo* clipTrack, SampleInfo* target, int32_t targetOffset,
                      int32_t count, int trackIndex, int trackCount);
// The clip track written copies times one after another from position
// (samples) into the target: its data for a physical project, copies of its
// objects for a VIP track that is not locked.
int PasteClipIntoTrack(ProjektInfo* projekt, ProjektInfo* clip, SampleInfo* target,
                       SampleInfo* clipTrack, int32_t position, int32_t clipLength, int copies,
                       int trackIndex);
// Every track set to length samples; the project is marked changed.
int SetTrackSampleSizes(ProjektInfo* projekt, int32_t length);
namespace edit {
// The bytes a project takes on disk, estimated.
int64_t GetProjektDiskSize(ProjektInfo* projekt);
}  // namespace edit

// ---- commands on the active project

int CopyRangeToClip(ProjektInfo* projekt);
int CutRangeToClip(ProjektInfo* projekt);
int DeleteRange(ProjektInfo* projekt, int progressTextId);
// copies other than 1 are noted ("Number >1", "Number <1") and go on.
int PasteClip(ProjektInfo* projekt, int copies);
int OverwriteWithClip(ProjektInfo* projekt);
int MixWithClip(ProjektInfo* projekt);
int CrossfadeWithClip(ProjektInfo* projekt);
int InsertWorkspace(ProjektInfo* projekt);
int ExtractRange(ProjektInfo* projekt);
int SetRangeZero(ProjektInfo* projekt);
// Grows a physical project at its end (the new part silent).
int ExtendProjektLength(ProjektInfo* projekt, int32_t length);
// Special > Append Projects: the appended project's data (or objects) after
// the end of the target, after asking 61413.
int AppendProjekt(ProjektInfo* target, ProjektInfo* appended);

// Special > Append Projects waits for the project to append: the next
// project window the user activates names it.
void StartAppendProjekt(ProjektInfo* target);
// The activated project completes a waiting Append Projects (true when one
// was waiting; a target closed meanwhile is forgotten).
bool CompletePendingAppend(ProjektInfo* activated);
void ClearPendingAppend();

// The longest project the clip commands make, in samples.
constexpr int64_t kMaxProjektLength = int64_t{1} << 30;
