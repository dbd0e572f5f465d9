/*
 * Shared behaviour of the spectrum plot dialogs: which project a test plays, starting and stopping
 * it, and the buttons common to the dialogs. The dialogs steer the engine through global words, so
 * StartTest and StopTest set those before they call the player.
 */
#include "spectral/plot_dialog_rules.h"

#include <algorithm>

#include "edit/document_objects.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "spectral/engine_words.h"
#include "spectral/settings.h"

namespace spectral {

// A virtual project is tested through its first selected object; with none selected the result is
// null.
ProjektInfo* TestedProjekt(ProjektInfo* projekt) {
  if (!projekt) return nullptr;
  if (projekt->pi_Kind != PROJEKT_VIRTUAL) return projekt;
  PlayListEntry* o = FindFirstSelectedObject(projekt);
  return o ? o->ple_Projekt : nullptr;
}

void SetOfflineEngineWords() {
  FFTRealtime = 0;
  FFTEngineState = 2;
  FFTInputRouting = 2;
  FFTInputChannel = 0;
  FFTOneChannel = 0;
  FFTLoopPosition = 0;
}

TestStep NextTestStep() {
  // A pending space-bar request is used up here, so the next call goes by IsPlaying again.
  if (SpaceToggleState == 1) {
    SpaceToggleState = 0;
    return TestStep::kStop;
  }
  if (SpaceToggleState == 2) {
    SpaceToggleState = 0;
    return TestStep::kLeave;
  }
  return IsPlaying ? TestStep::kStop : TestStep::kStart;
}

void StartTest(ProjektInfo* tested, MsgWindow window, int32_t sourceMode, int channels) {
  tested->pi_PlayOptions &= ~0x40u;
  FFTLoopPosition = 0;
  FFTEngineState = 1;
  StartTestPlay(tested, window, sourceMode, channels);
}

void StopTest() {
  FFTEngineState = -1;
  StopTestPlay();
}

int StereoTestChannels(ProjektInfo* tested, const SampleInfo* first) {
  return TrackCount(tested) == 2 ? 2 : std::max<int>(first->si_Channels, 1);
}

bool PlotDialogRules::CommonCommand(int id, FFTFilterSettings& settings, ProjektInfo* projekt,
                                    const CommonIds& ids) {
  if (id == ids.line || id == ids.bars) {
    settings.Drawmode = id == ids.line ? 1 : 2;
    RedrawIfChanged();
  } else if (id == ids.dbLin || id == ids.dbLog) {
    settings.dB_lin_vs_log = id == ids.dbLin ? 1 : 2;
    RedrawIfChanged();
  } else if (id == ids.playOrig) {
    if (ProjektInfo* p = TestedProjekt(projekt)) TogglePlayProjekt(p, 0);
  } else if (id == ids.preview) {
    Preview();
  } else if (id == ids.testMono || id == ids.testStereo || id == ids.left || id == ids.right) {
    Test(id);
  } else {
    // False leaves the id to the calling dialog. A play command without a project to play still
    // counts as handled.
    return false;
  }
  return true;
}

// Raises the buffer for the object's lifetime: 4096 with a least of 8192 becomes 8192 and later
// returns to 4096, while 16384 stays. A caller's saved must outlive the object, because the
// destructor restores from it.
RealtimeBufferAtLeast::RealtimeBufferAtLeast(int32_t least, int32_t* saved)
    : own_(TheSettings.RealtimeBuffer), saved_(saved ? saved : &own_) {
  *saved_ = own_;
  if (TheSettings.RealtimeBuffer < least) TheSettings.RealtimeBuffer = least;
}

RealtimeBufferAtLeast::~RealtimeBufferAtLeast() { TheSettings.RealtimeBuffer = *saved_; }

}  // namespace spectral
