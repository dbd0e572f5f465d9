#pragma once
// What the room simulation's dialog (1560) and the convolution's (1558)
// show and give back, and their rules that need no window: the runners the
// dispatcher calls, the impulse chosen, Preview with its snapshot. ui
// thread.
#include <string>
#include <vector>

#include "effects/convolution.h"
#include "effects/room_sim.h"

struct ProjektInfo;

struct RoomSimDialogRecord {
  ProjektInfo* projekt = nullptr;
  RoomSimSettings settings;
  std::vector<std::string> entries;  // the impulse list (319)
  int selected = 0;
  bool createCopy = false;
};

struct ConvolutionDialogRecord {
  ProjektInfo* projekt = nullptr;
  ConvolutionSettings settings;
  std::vector<std::string> entries;
  int selected = 0;
  bool createCopy = false;
};

// The name of the impulse chosen last ("rev_1.rap" / "Impulseresponse"
// until one is chosen).
const std::string& RoomImpulseName();
const std::string& ConvolutionImpulseName();

// The record as the dialog opens: the stored settings, the list (the room's
// impulse files of the data folder opened first), the Create Copy box.
RoomSimDialogRecord OpenRoomSimRecord(ProjektInfo* projekt);
ConvolutionDialogRecord OpenConvolutionRecord(ProjektInfo* projekt);

// The entry chosen: its project, or null after 208 (room) / 210
// (convolution) for a blank entry or one no longer open.
ProjektInfo* ChooseRoomImpulse(const RoomSimDialogRecord& r);
ProjektInfo* ChooseConvolutionImpulse(const ConvolutionDialogRecord& r);

// The Preview buttons. The room replays the last preview while settings
// and choice are those it was made with.
void PreviewRoomSim(const RoomSimDialogRecord& r);
void PreviewConvolution(const ConvolutionDialogRecord& r);
// "Play Original" (the project, for a VIP the source project of its first
// selected object) and "Play" (the impulse chosen): each starts or stops.
void PlayRoomOriginal(const RoomSimDialogRecord& r);
void PlayRoomImpulse(const RoomSimDialogRecord& r);
// What a room Preview whose fields fail their checks shows again: the
// values of the last preview (the stored settings before one), the list
// choice of it too; the draw mode is kept.
void RestoreRoomSnapshot(RoomSimDialogRecord& r);
// Forgets the room's preview snapshot (the dialog opening).
void InvalidateRoomSnapshot();

// The runners: the dialog, then on OK the settings, the Create Copy bit and
// the choice kept. The impulse project, or null (cancelled, none chosen).
ProjektInfo* RunRoomSimDialog(ProjektInfo* projekt);
ProjektInfo* RunConvolutionDialog(ProjektInfo* projekt);
