#pragma once
// DSP 7 on the buffers of a test playback: each channel of the first track
// of the project through lines of its own (as the offline pass runs them), from the selection's start (the project's without
// one; for a VIP the source span of its first selected object, in its
// source project), through lines allocated when the test begins and kept across its
// buffers, back to the selection's start at its end. Each output buffer is
// written whole, output channel k playing the track's channel k (the last
// one past the track's channels).
// ui thread.
struct PlayUnit;
struct ProjektInfo;

// Allocates the lines and places the reading at the span's start; the
// project whose data is read (the one to test-play), or null (nothing kept)
// when it has no 16-bit or float first track or a VIP no selected object. A
// float track plays what OK writes, as play hands it to the device.
ProjektInfo* BeginDsp7Test(ProjektInfo* projekt);
void EndDsp7Test();
bool Dsp7TestRunning();
// The channels the begun test plays: the first track's, at most 2.
int Dsp7TestChannels();
// The engine's hook for a buffer of play-unit source mode 31: refills the
// unit's buffer at pu_RingIndex (silence while no test is begun).
void FillDsp7TestBuffer(PlayUnit* unit);

// Installs the effects' real-time tests for the play engine.
void InstallEffectTests();
