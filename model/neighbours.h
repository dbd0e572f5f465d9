#pragma once
// Calls of the project code into areas that are built later (views, engine,
// mixer, plug-ins, editing, shell). Each function here does the least the
// project code relies on when nothing of its own area exists yet: no window
// means nothing to draw, no engine means nothing plays. They are weak
// definitions, so the owning area's own definition takes their place. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Views.
void RedrawProjekt(ProjektInfo* projekt);
void RedrawCursorBar(ProjektInfo* projekt);
void ShowRangeText(ProjektInfo* projekt, int withTimeDisplay);
void UpdateProjektTitle(ProjektInfo* projekt, int flag);
void RedrawChangedSections(ProjektInfo* projekt, int bars);
// The project whose window was focused last (null when none).
extern ProjektInfo* CurrentProjekt;
extern int32_t SmpteFrameRate;  // 24, 25 or 30

// Engine.
void CmSendProjektPosition(ProjektInfo* projekt);
void RestartPlayback(ProjektInfo* projekt);
// The project's play position; -1 while its play unit is stopped, 0 when it has none.
int32_t GetPlayPosition(ProjektInfo* projekt);
// True while the project plays.
bool IsProjektPlaying(ProjektInfo* projekt);
void CloseVideoDevice(ProjektInfo* projekt);
// Stops and closes every play unit that plays the project (it is about to go).
void ReleaseProjektPlayUnits(ProjektInfo* projekt);
int32_t FramesToSamples(ProjektInfo* projekt, int32_t frames);
// The file name of track number (from 1) of a VIP beside path: folder and base
// name of path, the number in hex, "M" unless plain or stereo, ".HDP" or ".RAP".
std::string MakeTrackFileName(ProjektInfo* projekt, const std::string& path, int number,
                              uint32_t flags, int plain);
// Wave devices by index; empty when there is none.
const char* GetWaveOutDeviceName(int index);
const char* GetWaveInDeviceName(int index);

// Mixer.
void FreeProjektMix(ProjektInfo* projekt);
void FreeTrackMixBuffers(SampleInfo* track);
void SetMixerProjekt(ProjektInfo* projekt);
// Copies the points of all 8 curves of count tracks between from and to
// (shifted to start at 0) with each track's volume, pan, flags, label, curve
// ids and curve flags.
void CopyAutomationSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to,
                        int firstSourceTrack, int firstTargetTrack, int count);
// Moves automation points after an edit: kind 1 span [a, b] removed, 2 span
// inserted at a with end b, 3 crop to [a, b].
void ShiftAutomation(ProjektInfo* projekt, int32_t a, int32_t b, int kind);

// Plug-ins.
void DeleteAllChains(ProjektInfo* projekt);

// Editing.
void CopyTrackObjects(SampleInfo* source, SampleInfo* target, int32_t start, int32_t end);
void InsertObjectSorted(PlayListEntry* object, SampleInfo* track);
void DeleteObject(SampleInfo* track, PlayListEntry* object);
void SelectEntryRange(ProjektInfo* projekt, PlayListEntry* entry);
void SelectCursorEntry(ProjektInfo* projekt, PlayListEntry* entry);
int MsgNoRangeMarked();
void SetUnitOfMeasurement(ProjektInfo* projekt, int code);

// Shell.
int WriteProjekt(ProjektInfo* projekt);
