#pragma once
// Job 3 of the AVI jobs: a new AVI holding every stream of a source AVI
// unchanged but the audio, whose data comes from a PCM wave (silence past its
// end), or which is added as a new stream when the source has none; with a
// new "idx1" index. Runs on the AVI worker thread.
#include <string>

class CProgressState;

// Writes output from source and wave: an AVIJOB_ result (the caller deletes
// the output after any but AVIJOB_DONE). A cancel stops after the current
// "rec " list or audio chunk.
int CopyAviWithAudioJob(const std::string& source, const std::string& output,
                        const std::string& wave, CProgressState& progress);
