#pragma once
// DSP 7 on the buffers of a test playback: the first channel of the first
// track of the project, from the selection's start (the project's without
// one), through lines allocated when the test begins and kept across its
// buffers, back to the selection's start at its end. Each output buffer is
// written whole, the value in every channel of its frame.
// ui thread.
struct PlayUnit;
struct ProjektInfo;

// Allocates the lines and places the reading at the selection's start; false
// (nothing kept) when the project has no 16-bit first track.
bool BeginDsp7Test(ProjektInfo* projekt);
void EndDsp7Test();
bool Dsp7TestRunning();
// The engine's hook for a buffer of play-unit source mode 31: refills the
// unit's buffer at pu_RingIndex (silence while no test is begun).
void FillDsp7TestBuffer(PlayUnit* unit);

// Installs the effects' real-time tests for the play engine.
void InstallEffectTests();
