#pragma once
// The AVI / MIDI Link dialog's audio commands: Replace Audio in existing AVI
// and Create AVI/Audio Copy, and the running of an AVI job on its worker
// thread while the user-interface thread waits in the progress dialog.
// ui thread (the worker's own function aside).
#include <string>

#include "model/soundfile/aviaudio.h"

class CProgressState;
struct ProjektInfo;

// Runs the job on a worker thread of lowered priority and waits for it (in
// the progress dialog when one is installed); reports a failure
// (ShowAviJobError) once the worker has ended. The job's result.
int RunAviJob(AviJobParams* job, int captionId);
// The worker: runs the job of the state's task data, takes a set cancel flag
// as 8, deletes the output of a failed job 1 or 3 by its full path, and
// reports the result done to the state.
void AviJobThreadProc(CProgressState* state);
// The messages of a job's result: 297 (7), 296 (9), 299 (10); nothing else.
void ShowAviJobError(int result);

// Replace Audio in existing AVI: the project's mix, as long as the video,
// over the audio of the linked AVI. 0.
int ReplaceAudioInVideo(ProjektInfo* projekt);
// Create AVI/Audio Copy: a new AVI of a name the user chooses with the
// linked AVI's streams and the project's mix as its audio. 0.
int ReplaceAudioInVideoCopy(ProjektInfo* projekt);
// The temporary wave of the two: "TempAviWave.wav" in the default HD project
// directory. 1.
int MakeTempAviWavePath(ProjektInfo* projekt, std::string& out);
