#include "shell/ui/play/play_commands.h"

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/services/control.h"
#include "engine/services/recording.h"
#include "engine/services/transport.h"
#include "model/services/engine.h"
#include "model/project/projekt.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "platform/file/file.h"
#include "platform/sys/service.h"
#include "shell/ui/main_window.h"

namespace {

// A VIP whose play commands record its tracks (punch-in or live input).
bool RecordsOnPlay(const ProjektInfo* p) {
  return p && p->pi_Kind == PROJEKT_VIRTUAL && (TheSettings.Flags & FLAGS_VIP_RECORD_MODES);
}

// Play Once, Play Loop and Play in Range: the same toggle with the option
// word each sets before it plays.
void PlayWithOptions(ProjektInfo* p, uint32_t options) {
  if (IsPlaying || !p) {
    StopPlay();
    return;
  }
  p->pi_PlayOptions = options;
  ClearRemoteStart();
  if (RecordsOnPlay(p)) {
    // Recording plays the other tracks itself.
    MultiRecordPlay = 1;
    StartMultiTrackRecording(p, p->pi_Rate, 1);
    return;
  }
  if (PreparePlay(p)) StartPlay(p);
}

// The play-around-cut buttons: the whole word becomes the mode, the reverse
// bit included, so these always play forwards.
void PlayAroundCut(ProjektInfo* p, uint32_t mode) {
  if (IsPlaying) {
    StopPlay();
    return;
  }
  if (!p) return;
  p->pi_PlayOptions = mode;
  if (PreparePlay(p)) StartPlay(p);
}

void ChangePlayDirection(ProjektInfo* p) {
  p->pi_PlayOptions ^= PLAYOPT_REVERSE;
  const bool reverse = (p->pi_PlayOptions & PLAYOPT_REVERSE) != 0;
  // The renderers flip the bit back at the next buffer when the speed's sign
  // disagrees with it.
  if ((reverse && PlaySpeed > 0) || (!reverse && PlaySpeed < 0)) PlaySpeed = -PlaySpeed;
  if (!IsPlaying) return;
  // An empty selection is where a turned play starts again: pin it to what
  // is heard now, not to where play began.
  if (p->pi_RangeInfo.ri_Left == p->pi_RangeInfo.ri_Right)
    CollapseRangeTo(p, PlayUnits[0].pu_PlayPos);
  ShowTransportPlayState(p);
}

struct CutMode {
  int id;
  uint32_t mode;
};
constexpr CutMode kCutModes[] = {
    {33212, PLAYOPT_OVER_CUT},      {33213, PLAYOPT_TO_CUT_START}, {33214, PLAYOPT_FROM_CUT_START},
    {33215, PLAYOPT_FROM_CUT_END},  {33216, PLAYOPT_TO_CUT_END},
};

// A VIP is heard only through the renderer of its objects; until that area is
// there, starting its playback would play silence, so the command is greyed.
CmdUpdate PlayableRule(ProjektInfo* p) {
  return [p](CmdUI& ui) {
    if (p->pi_Kind == PROJEKT_VIRTUAL) ui.Enable(service::IsInstalled("vip play"));
  };
}

}  // namespace

void FillViewPlayCommands(ProjektInfo* p, CommandTable& t) {
  t.On(102, [p](int) { PlayWithOptions(p, PLAYOPT_ONCE); }, PlayableRule(p));
  t.On(32956, [p](int) { PlayWithOptions(p, 0); }, PlayableRule(p));
  t.On(32957, [p](int) { PlayWithOptions(p, PLAYOPT_INTO_RANGE); }, PlayableRule(p));
  t.On(32958, [p](int) {
    if (RecordsOnPlay(p))
      StopMultiTrackRecording();
    else
      StopPlay();
  });
}

void FillDocumentPlayCommands(ProjektInfo* p, CommandTable& t) {
  t.On(33014, [p](int) { TogglePlay(p, 1); }, PlayableRule(p));
  t.On(33037, [p](int) { RestartPlayback(p); }, PlayableRule(p));
  t.On(33022, [p](int) { ChangePlayDirection(p); },
       [p](CmdUI& ui) { ui.SetCheck((p->pi_PlayOptions & PLAYOPT_REVERSE) ? 1 : 0); });
  for (const CutMode& c : kCutModes) {
    const uint32_t mode = c.mode;
    t.On(c.id, [p, mode](int) { PlayAroundCut(p, mode); }, PlayableRule(p));
  }
  t.On(33205,
       [p](int) {
         StopPlayUnitsAndWait(p);
         CloseAllPlayUnits();
       },
       [](CmdUI& ui) {
         if (TheSettings.Flags & FLAGS_DISABLE_UNAVAILABLE) ui.Enable(!IsPlaying);
       });
  t.On(33228, [p](int) { RunPrerollDialog(p); });
}

void InstallPlayCommands() {
  SetProjektWindowCommandsHook([](ProjektInfo* p, CommandTable& view, CommandTable& document) {
    FillViewPlayCommands(p, view);
    FillDocumentPlayCommands(p, document);
  });
}
