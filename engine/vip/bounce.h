#pragma once
// Bouncing: a VIP (or a physical project) rendered offline into a new HD
// project. ui thread.
#include <string>

struct ProjektInfo;

// The sample file written by the last bounce.
extern std::string LastBounceFilePath;

// whole renders [0, length); else mode 0 up to the last object's end, mode 1
// the selection (one "StudioBuffer" past it for effect tails), mode 2 up to
// the last object's end at 44100 Hz. separateTracks splits a pair type's
// stereo result into two mono tracks; bits24 makes float samples. The new
// project, or null when cancelled or failed (a render or write that failed
// leaves the part written in the new project).
ProjektInfo* BounceProjekt(ProjektInfo* projekt, int whole, int separateTracks, int mode, int show, int bits24);
