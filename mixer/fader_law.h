#pragma once
// A track's mix record by index, the fader law between fader positions
// (0..110, 90 = 0 dB) and track volume words, the pan mapping between the
// knob (0..200, 100 = centre) and pan words, and the copy of a track's words
// into its mix record and the open mixer's controls. ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct MixTrack;

// The MixTrack of the track at index (0-based); an internal error and null
// for an index outside the track list.
MixTrack* GetMixTrackPtr(ProjektInfo* projekt, int index);

// Level in dB of a fader position: p - 70 below 63, else (p - 90) * 0.3000003.
float FaderLevelDb(double position);
// The volume word of a fader position: trunc(gain * 65535) - 32768.
int32_t FaderToVolume(double position);
// The fader position of a volume word (no inverse of the above: slope 3 and
// offset 91 on the way back, switching at -8 dB); never below 0.
int32_t VolumeToFader(int32_t volume);
// Pan knob percent to the pan curve's value (the negated pan word) and back.
int32_t PanPercentToValue(double percent);
int32_t PanValueToPercent(int32_t value);
// The pan word the knob gives: trunc((k * 0.01 - 1) * 32768).
int32_t PanKnobToWord(double knob);

// The track's volume word into its record (fader position and gain) and
// the open mixer's fader; a record whose fader position gives exactly that
// word keeps its position, so a setup saved and loaded stays where it was.
// (These two are in the mixer's namespace: the views reach them through
// service wrappers of the same names.)
namespace mixer {
void SetMixVolumeFromTrack(ProjektInfo* projekt, SampleInfo* track, int index);
// The track's pan word into mt_Pan and the open mixer's knob, likewise.
void SetMixPanFromTrack(ProjektInfo* projekt, SampleInfo* track, int index);
}  // namespace mixer
// Both, for every track in order; nothing for null.
void SetMixFromTracks(ProjektInfo* projekt);
// Shows a position on the fader (a value on the pan knob) of the strip that
// shows track index, when it is one of the eight shown.
void UpdateMixerFader(ProjektInfo* projekt, int index, int position);
void UpdateMixerPanKnob(ProjektInfo* projekt, int index, int value);
