/*
 * Takes the messages of one queue window past a gate and hands each to the playback, recording,
 * MIDI, time code or control handler. Messages the gate refuses wait in arrival order and go out
 * ahead of the next one let through. The timer tick closes idle units, feeds the play display and
 * moves the remote wind. Gate, period and held messages live in TheShellState. StartFrameMessages
 * comes first, because the timer and the playback callback need its window.
 */
#include "shell/frame.h"

#include <algorithm>
#include <deque>

#include "engine/playcontrol.h"
#include "model/project/fixup.h"
#include "model/services/views.h"
#include "model/base/prim.h"
#include "model/soundfile/openfile.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "shell/playback.h"
#include "shell/services/control.h"
#include "shell/services/midi.h"
#include "shell/services/recording.h"
#include "shell/services/sync.h"
#include "shell/state.h"

namespace {

// These are references, so assigning to them changes TheShellState itself.
bool (*&g_gate)() = TheShellState.frameGate;
uint32_t& g_period = TheShellState.framePeriod;
std::deque<Message>& g_held = TheShellState.frameHeld;

void Deliver(const Message& m) {
  // A message may edit a VIP (a recording ends into takes): a VIP just loaded
  // gets its first undo level before.
  MakePendingUndoLevels();
  switch (m.msg) {
    case WM_TIMER:
      FrameTimerTick();
      break;
    case MM_WOM_DONE:
      EngineWomData(m);
      break;
    case MM_WIM_DATA:
      WimData(m);
      break;
    case MM_MIM_DATA:
      MidiInData(m);
      break;
    case WM_SMPTE_FRAME:
      SmpteFrame(m);
      break;
    case WM_SMPTE_STOPPED:
      SmpteStopped(m);
      break;
    // Any other message goes to the control handler, whose result is ignored.
    default:
      HandleCmMessage(m);
      break;
  }
}

// One wind step. A range start at 0 or past the project's end leaves step and view untouched. The
// cast drops fractions: 100 grows to 110, then 121, but 9 gives 9.9 and stays 9, so a step below
// 10 never grows.
void WindTick(ProjektInfo* p) {
  if (p->pi_RangeInfo.ri_Left < 1 || p->pi_RangeInfo.ri_Left > p->pi_Size) return;
  // The step grows by a tenth a tick but never past the project's length: a
  // longer step moves no further, and grown on it would overflow and wind
  // the cursor back to the start.
  WindStep = static_cast<int32_t>(std::min(WindStep * 1.1, std::max(1.0, static_cast<double>(p->pi_Size))));
  if (WindDirection == WIND_REWIND)
    MoveRangeLeft(p, 8, -WindStep);
  else if (WindDirection == WIND_FORWARD)
    MoveRangeRight(p, 8, WindStep);
  SampleInfo* first = GetTrack(p, 0);
  ViewSection* vs = first ? TrackSection(first, p->pi_ActiveDisplay) : nullptr;
  if (!vs) return;
  const int32_t left = p->pi_RangeInfo.ri_Left;
  const int32_t width = vs->vs_EndSample - vs->vs_StartSample;
  bool changed = false;
  // The view follows a start it has lost, keeping its width. With size 2000, view 0..1000 and
  // start 1500, it becomes 1500..2500, then is pulled back to 1000..2000.
  if (vs->vs_EndSample < left) {
    vs->vs_StartSample = left;
    vs->vs_EndSample = left + width;
    if (vs->vs_EndSample > p->pi_Size) {
      vs->vs_EndSample = p->pi_Size;
      vs->vs_StartSample = p->pi_Size - width;
    }
    changed = true;
  } else if (vs->vs_StartSample > left) {
    // On rewind the start lands on the right edge, leaving the view free to the left: 1000..2000
    // with start 800 gives -200..800, shifted to 0..1000.
    vs->vs_EndSample = left;
    vs->vs_StartSample = left - width;
    if (vs->vs_StartSample < 0) {
      vs->vs_StartSample = 0;
      vs->vs_EndSample = width;
    }
    changed = true;
  }
  // Only track 0's section was moved, so the other tracks must copy it before the redraw.
  if (changed) {
    CopySectionViewToAllTracks(p, p->pi_ActiveDisplay);
    RedrawChangedSections(p, 1);
  }
}

}  // namespace

void StartFrameMessages(bool (*gate)()) {
  g_gate = gate;
  g_held.clear();
  FrameMsgWindow = RegisterMsgWindow([](const Message& m) {
    if (g_gate && !g_gate()) {
      // The timer ticks again soon; everything else keeps its order.
      if (m.msg != WM_TIMER) g_held.push_back(m);
      return;
    }
    while (!g_held.empty()) {
      // Taken off the queue before delivery, so a handler that leads back into this callback
      // cannot deliver it twice.
      Message held = g_held.front();
      g_held.pop_front();
      Deliver(held);
    }
    Deliver(m);
  });
  SetPlayCallbackWindow(FrameMsgWindow);
  // Reset on each start, since SetFrameTimerFast compares against it and skips an equal period.
  g_period = kFrameTimerMs;
  SetMsgTimer(FrameMsgWindow, IDT_FRAME, g_period);
}

// Messages still held are dropped undelivered.
void StopFrameMessages() {
  if (FrameMsgWindow) UnregisterMsgWindow(FrameMsgWindow);
  FrameMsgWindow = 0;
  SetPlayCallbackWindow(0);
  g_held.clear();
  g_gate = nullptr;
}

// Without a window only the period is noted, and the next StartFrameMessages sets it back to 20
// ms.
void SetFrameTimerFast(bool fast) {
  const uint32_t period = fast ? kFrameWindTimerMs : kFrameTimerMs;
  if (period == g_period) return;
  g_period = period;
  if (FrameMsgWindow) SetMsgTimer(FrameMsgWindow, IDT_FRAME, g_period);
}

uint32_t FrameTimerPeriodMs() { return g_period; }

// Skips the gate and the held queue, so this message can overtake waiting ones.
void RouteFrameMessage(const Message& m) { Deliver(m); }

void FrameTimerTick() {
  // A VIP just loaded gets its first undo level while the ui idles.
  MakePendingUndoLevels();
  if (EngineArePlayUnitsIdle()) CloseAllPlayUnits();
  if (EngineIsPlaybackRunning()) {
    if (!CurrentProjekt) return;
    EngineUpdatePlayDisplay(CurrentProjekt);
  }
  if (CurrentProjekt && WindDirection != -1) WindTick(CurrentProjekt);
}

int OnDeleteHDProjekt() {
  std::string directory = TheSettings.HDDirectory;
  std::string name;
  if (!ChooseFile(61261, directory, &name, 61262)) return 0;
  const std::string path = FileDialogPath;
  const SplitPath split = SplitFilePath(path);
  NewProjekt request{};
  request.np_Name = split.name + split.extension;
  request.np_Directory = split.directory;
  // A project found under this name and directory gets message 61384, and nothing is deleted.
  if (FindProjektByPath(&request)) {
    MessageBoxId(61384, MB_OK);
    return 0;
  }
  return DeleteHDProjektFiles(path);
}
