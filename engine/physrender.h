#pragma once
// The output of a physical project (RAM or HD) into one play-unit buffer: its
// first two tracks read straight from the sample store through the play
// window, forwards or backwards, looping or once, at any speed through the
// interpolating resampler; VIPs are handed to the VIP renderer. ui thread.
#include <cstdint>

struct PlayUnit;
struct SampleInfo;

// PlaySpeed quantised to 1/65536 and held within +-2, recomputed per buffer.
extern double& EffectiveSpeed;
// 1 once playback met the window end in a play-once mode.
extern int32_t& PlayStoppedAtEnd;

// Reader results.
constexpr int READ_FAILED = 0;
constexpr int READ_WINDOW_END = 1;
constexpr int READ_INSIDE = 2;

// convert 0 stops after reading the source (no interleave, reverse,
// resampling or mono sum). 1, or 0 on failure.
int FillOutputBuffer(PlayUnit* unit, int convert, int ringIndex, int extra);
int ReadForward(PlayUnit* unit, int ringIndex, void* buffer);
int ReadBackward(PlayUnit* unit, int ringIndex, void* buffer);
int ReadTracks(PlayUnit* unit, int32_t frames, int ringIndex, void* buffer);
// Samples of one track (both channels counted for interleaved stereo) from
// source sample s into destination + o, as 16-bit samples.
int ReadTrackRange(PlayUnit* unit, int32_t samples, SampleInfo* track, int16_t* destination, int32_t s,
                   int32_t o);
void FillSilence(PlayUnit* unit, int32_t frames);
// Frame moves inside every channel buffer; the first copies upwards element
// by element (an overlapping copy repeats the pattern), the second downwards
// from the ends.
void CopyWithinBuffer(PlayUnit* unit, int32_t frames, int32_t from, int32_t to);
void CopyBackWithinBuffer(PlayUnit* unit, int32_t frames, int32_t fromEnd, int32_t toEnd);
// Marks the unit's tracks as playing.
void MarkTracksPlaying(PlayUnit* unit);
