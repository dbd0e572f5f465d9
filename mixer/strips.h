#pragma once
// The mix records as the mixer works on them: the eight strips it shows,
// the master in use, the life of the records' echo rings and shaping tables,
// and the set-up of their dynamics and echo from the settings. ui thread.
#include <cstdint>

#include "mixer/state.h"

struct ProjektInfo;
struct SampleInfo;

// Shown when no project track backs a strip.
extern MixTrack (&ScratchStrips)[kMixStrips];
// The strips the mixer shows: a project's tracks or scratch strips.
extern MixTrack* (&MixStrips)[kMixStrips];
extern MixMaster& DefaultMixMaster;
extern MixMaster*& CurrentMixMaster;
// Samples clipped by the stages of the current chain call: one channel's
// stages count left or right, a stage over both channels as one stream
// counts ClipCountBoth, which the chain then adds where it belongs.
extern int32_t& ClipCountLeft;
extern int32_t& ClipCountRight;
extern int32_t& ClipCountBoth;

// At the main frame's creation: every scratch strip the template with flags
// MT_AUDIBLE and pan 1.0; the strips show them.
void MixerResetMixStrips();
// Points the strips at the project's tracks from pi_MixerStartTrack on
// (scratch strips where there is no track) and the master at the project's;
// the mixer window is rebuilt only when that changed what it shows. Null:
// scratch strips and the default master.
void MixerSetMixerProjekt(ProjektInfo* projekt);
// The project the strips show, or null.
ProjektInfo* MixerProjekt();

// Frees a record's echo ring and shaping table and clears their pointers.
void FreeMixTrackBuffers(MixTrack* mix);
void FreeDynamicsBuffers(DynamicsRecord* dynamics);
void MixerFreeTrackMixBuffers(SampleInfo* track);
// Every track's buffers and the master's table; when the mixer shows the
// project, it shows fresh scratch strips (pan 0.0 on the even ones, 2.0 on
// the odd ones) and the default master instead.
void MixerFreeProjektMix(ProjektInfo* projekt);

// A copied record gets buffers of its own: the ones it shares are forgotten,
// a ring and a table made anew from its settings (at the rate and channels of
// the track that holds it).
void InitStripEffects(MixTrack* mix);
// After a project was read: every track's and the master's working state set
// up again from the settings (buffers they held freed first, so it may run
// twice), then the mixer window rebuilt.
void MixerInitProjektMixEffects(ProjektInfo* projekt);

// Empties the echo ring of every track of the project and puts every strip's
// and the master's filter histories and dynamics envelopes at rest, so a
// render from the start is the same each time.
void MixerClearStripDelays(ProjektInfo* projekt);

// The echo effect dialog's values, kept for nobody in this area: delay in ms,
// decay in percent and its third value.
void SetEchoParameters(int32_t delayMs, int32_t decayPercent, int32_t third);

// The working values of a dynamics record from its settings, at the rate of
// the project the mixer shows (44100 without one); the shaping table built
// when distortion is on. While nothing plays the envelope is put at rest.
// Attack and release count in whole ms, 1..32767; a ratio of 0 counts as 1;
// a limiter whose threshold is full scale works at -1 dB.
void SetupDynamics(DynamicsRecord* dynamics);
void SetupDynamicsAt(DynamicsRecord* dynamics, int32_t rate);

// The echo's decay (feedback times 16384) and its ring: trunc(ms * rate /
// 1000) frames of the track that holds the record (ms held to 0..60000),
// reallocated when the size changes (the read slot back at 0), freed at
// decay 0; a failed allocation turns the echo off.
void SetEchoDelay(EchoRecord* echo, double feedback);
void SetEchoDelayAt(EchoRecord* echo, double feedback, int32_t rate, int channels);

// A float setting to an integer, saturating; NaN as 0.
int32_t SaturateToInt(double value);
