#pragma once
// The commands that change a physical project's sample data in place, track
// by track: an undo copy first, the long-operation flags set, a worker per
// track while the operation may go on (the abort command stops it; the
// closing steps run all the same), then the refreshes. An empty selection is
// refused ("No range marked!"); the commands marked "needs data" do nothing
// for a project of length 0. Each returns 1 when it changed the project.
// ui thread.
#include <cstdint>

#include "shell/commands.h"

struct ProjektInfo;

// Amplitude * 2 (direction +1) and / 2 (-1). Needs data.
int ScaleAmplitudeByTwo(ProjektInfo* projekt, int direction);
// Invert Phase: mask 3 both channels, 1 left, 2 right. A stereo track gives
// the chosen channel's values; of mono tracks, track 0 is the left and track
// 1 the right channel, further ones are left alone.
int InvertPhase(ProjektInfo* projekt, int mask);
// Revert: the selection's frames in reverse order.
int ReverseRange(ProjektInfo* projekt);
// Differentiate (16-bit tracks). Needs data.
int DifferentiateRange(ProjektInfo* projekt);
// Fade In/Out... and Echo...: through the effects' dialogs, their settings
// remembered from one run to the next.
int FadeRange(ProjektInfo* projekt);
int RunEchoEffect(ProjektInfo* projekt);
// Sampledata / 2 and * 2: the length and the rate change with the data;
// refused while a VIP plays the project. Needs data.
int HalveSampleData(ProjektInfo* projekt);
int DoubleSampleData(ProjektInfo* projekt);
// Sampledata / 2 without the refusal: the VIP's halving calls it for every
// project it plays, and moves the objects itself.
int HalveProjektData(ProjektInfo* projekt);
// The DC offset of every channel over frames [start, end) taken out; the
// caller makes the undo copy and counts the change.
int RemoveDCOffset(ProjektInfo* projekt, int32_t start, int32_t end);
// Moves a selection edge to a zero crossing of the first track's (left)
// values: type 1 the start and 0 the end to the right, 3 the start and 2
// the end to the left. The data is not touched.
void MoveRangeToZeroCrossing(ProjektInfo* projekt, int type);
// "This project is used by a virtual project and cannot be cut!"; 1.
int MsgProjektUsedByVIP();

// The commands above, Remove Silence and Remove unused Samples filled into a
// project window's command table (the shell's documents reach it by the same
// name through their service, shell/services/sample_commands.h).
namespace edit {
void FillSampleCommands(ProjektInfo* projekt, CommandTable& table);
}
