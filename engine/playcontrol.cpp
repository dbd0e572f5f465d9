#include "engine/playcontrol.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/physrender.h"
#include "engine/playunit.h"
#include "engine/services/control.h"
#include "engine/services/sync.h"
#include "engine/services/recording.h"
#include "engine/services/transport.h"
#include "engine/services/video.h"
#include "engine/services/vip_play.h"
#include "engine/state.h"
#include "model/project/mix.h"
#include "model/services/views.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/write_failure.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "view/redraw.h"
#include "view/services/time_display.h"

namespace {

// Bit of the sync flag word: time code comes in.
constexpr uint32_t kSyncSmpteIn = 0x1;

// Guards sb_PlayPositions and sb_PlayMeters.
std::mutex PlayListLock;

PreloadDialogFn& g_preloadDialog = TheEngineState.preloadDialog;
PrerollDialogFn& g_prerollDialog = TheEngineState.prerollDialog;
PlayCursorFn& g_playCursor = TheEngineState.playCursor;
TrackMeterHooks& g_meters = TheEngineState.meters;
ScrubMouseFn& g_scrubMouse = TheEngineState.scrubMouse;

int32_t SamplesToMsAt(int64_t samples, int32_t rate) {
  return rate > 0 ? static_cast<int32_t>(samples * 1000 / rate) : 0;
}
int32_t MsToSamplesAt(int64_t ms, int32_t rate) { return static_cast<int32_t>(ms * rate / 1000); }

bool InRecordMode(const ProjektInfo* p) {
  return p && p->pi_Kind == PROJEKT_VIRTUAL && (TheSettings.Flags & FLAGS_VIP_RECORD_MODES);
}

bool NeedsAux(const ProjektInfo* p) {
  const MixMaster& m = p->pi_MixMaster;
  return (m.mm_Flags & (MM_AUX1SEND | MM_AUX2SEND)) || m.mm_Aux1Chain || m.mm_Aux2Chain;
}

void FreeEntries(CountedList* list) {
  while (ListNode* n = RemoveHead(&list->list)) FreePlayListEntry(static_cast<PlayListEntry*>(n));
  list->count = 0;
}

void ClearDisplayLists() {
  if (!TheSampleBase) return;
  std::lock_guard lock(PlayListLock);
  FreeEntries(&TheSampleBase->sb_PlayPositions);
  FreeEntries(&TheSampleBase->sb_PlayMeters);
}

// State 1 says "the next toggle stops what plays". A run stopped by other
// means (the Stop command, a dialog's toggle, a project edit) leaves it
// behind; with nothing playing the toggle starts again instead of stopping
// nothing.
void StaleToggleStateIsIdle() {
  if (SpaceToggleState == 1 && !IsPlaying) SpaceToggleState = 0;
}

}  // namespace

namespace {
MsgWindow g_callbackWindow = 0;
}  // namespace

void SetPlayCallbackWindow(MsgWindow window) { g_callbackWindow = window; }
MsgWindow PlayCallbackWindow() { return g_callbackWindow; }

double ClampPlaySpeed(double speed) {
  if (std::isnan(speed)) return 0.0;
  return std::clamp(speed, -kMaxPlaySpeed, kMaxPlaySpeed);
}

// The engine's start-up: the play-list lock exists from the start; the units
// are numbered and the devices counted here.
void InitPlayListLock() { InitPlayUnits(); }

// A toggle that a dialog or the Stop command left pending takes this press:
// 1 stops the run it started, 2 only clears. True when the press is used up.
static bool ConsumeToggleState() {
  StaleToggleStateIsIdle();
  if (SpaceToggleState == 1) {
    StopPlay();
    SpaceToggleState = 0;
    return true;
  }
  if (SpaceToggleState == 2) {
    SpaceToggleState = 0;
    return true;
  }
  return false;
}

void TogglePlay(ProjektInfo* p, int preloadNote) {
  if (ConsumeToggleState()) return;
  if (IsPlaying || !p) {
    StopPlay();
    return;
  }
  p->pi_PlayOptions &= ~PLAYOPT_ONESHOT_MODES;
  if (IsTooSoonAfterRemoteStart()) return;
  ClearRemoteStart();
  if (InRecordMode(p)) {
    MultiRecordPlay = 1;
    StartMultiTrackRecording(p, p->pi_Rate, 1);
    return;
  }
  if (!PreparePlay(p)) return;
  if (preloadNote) RunPreloadDialog();
  StartPlay(p);
}

void TogglePlayProjekt(ProjektInfo* p, int selectAll) {
  if (ConsumeToggleState()) return;
  if (selectAll && p) MoveRangeRight(p, 7, 0);
  if (IsPlaying || !p) {
    StopPlay();
    return;
  }
  p->pi_PlayOptions = PLAYOPT_ONCE;
  ClearRemoteStart();
  PlayProjekt = p;
  CurrentProjekt = p;
  if (p->pi_Kind == PROJEKT_VIRTUAL && (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH)) {
    MultiRecordPlay = 1;
    StartMultiTrackRecording(p, p->pi_Rate, 1);
    return;
  }
  if (PreparePlay(p)) StartPlay(p);
}

int PreparePlay(ProjektInfo* p) {
  if (!p) return 0;
  // A file that could not be read in an earlier run is told again in this one.
  ClearStoreReadFailure();
  ClosePlayUnits();
  // Whether play ran to its end belongs to the run that did: left from an
  // earlier one, or from a render to a file, it kept the stop of a play a
  // peer started from that peer.
  PlayStoppedAtEnd = 0;
  CmSendPreload(SamplesToMsAt(p->pi_RangeInfo.ri_Left, p->pi_Rate));
  PrepareVideoForPlay(p);
  ClearDisplayLists();
  if (p->pi_Kind == PROJEKT_VIRTUAL && p->pi_CardMode > VIPCARDS_SINGLE) {
    PlayMode = PLAYMODE_MULTIDEVICE;
    return PrepareMultiDevicePlay(p);
  }
  if (p->pi_Kind == PROJEKT_VIRTUAL && NeedsAux(p)) {
    PlayMode = PLAYMODE_AUX;
    return PrepareAuxPlay(p);
  }
  PlayMode = PLAYMODE_SINGLE;
  PlayUnit* unit = &PlayUnits[0];
  unit->pu_Master = 1;
  if (!SetupProjektPlayUnit(unit, p, TheSettings.PlayDevice, PlayCallbackWindow())) return 0;
  return PreloadPlayUnit(unit);
}

int StartPlay(ProjektInfo* p) {
  if (!p) return 0;
  ShowTransportPlayState(p);
  if (HasVideoLink(p)) PlayVideo(p);
  CmSendStart();
  SyncOutputStarted();
  if (PlayMode == PLAYMODE_SINGLE) return StartAOU(&PlayUnits[0]);
  return StartAllPlayUnits(p);
}

int StartAllPlayUnits(ProjektInfo* p) {
  for (int i = 0; i < kPlayUnitCount; ++i)
    // The AUX units start with the master, the internal ones too: each was
    // set up and preloaded, and a unit left waiting would hold the others.
    if (IsTouchedUnit(i) && (PlayMode == PLAYMODE_AUX ? IsMasterOrAuxDevice(i) : IsUnitOfProjekt(p, i)))
      StartAOU(&PlayUnits[i]);
  return 1;
}

void StopPlay() {
  if (!IsPlaying) return;
  StopRequest = 1;
  ProjektInfo* p = PlayProjekt;
  if (InRecordMode(p)) {
    MultiRecordPlay = 0;
    StopMultiTrackRecording();
    return;
  }
  if (JogSpeedActive) {
    JogSpeedActive = 0;
    PlaySpeed = 1.0;
  }
  if (PlayMode == PLAYMODE_SINGLE) {
    PlayUnits[0].pu_PlayPos = -1;
    DrawPlayCursor(&PlayUnits[0]);
  } else {
    StopProjektPlayUnits(p);
  }
  EndPlay(p);
  CmSendStop();
  if (p && HasVideoLink(p)) StopVideo(p);
}

void EndPlay(ProjektInfo* p) {
  if (PlayMode == PLAYMODE_SINGLE)
    StopPlayUnit(&PlayUnits[0]);
  else
    StopProjektPlayUnits(PlayProjekt);
  IsPlaying = 0;
  ShowTransportStopped();
  ResetTrackMeters(p, 0, 0);
}

bool IsPlaybackRunning() { return IsPlaying != 0; }

bool EngineIsProjektPlaying(ProjektInfo* p) { return IsPlaying && p && p == PlayProjekt; }

void EngineRestartPlayback(ProjektInfo* p) {
  if (!p || p != PlayProjekt || !IsPlaying) return;
  StopPlayUnitsAndWait(p);
  StopPlay();
  ClearRemoteStart();
  if (InRecordMode(p)) {
    SpaceToggleState = 0;
    return;
  }
  if (PreparePlay(p)) StartPlay(p);
}

PlayUnit* GetMasterPlayUnit(ProjektInfo* p) {
  if (!p) return nullptr;
  if (PlayMode == PLAYMODE_SINGLE) return &PlayUnits[0];
  const int devices = TheSampleBase ? std::min(TheSampleBase->sb_WaveOutDevices, kMaxWaveOutDevices) : 0;
  for (int i = 0; i < devices; ++i)
    if (PlayUnits[i].pu_Master) return &PlayUnits[i];
  return nullptr;
}

int32_t EngineGetPlayPosition(ProjektInfo* p) {
  // Unit 0 serves every project in single play: only the project it is open
  // for has a play position.
  PlayUnit* master = GetMasterPlayUnit(p);
  if (!master || master->pu_Projekt != p || master->pu_State == 0) return 0;
  return master->pu_PlayPos;
}

int IsUnitOfProjekt(ProjektInfo* p, int index) {
  if (!p) return 0;
  if (p->pi_Kind == PROJEKT_VIRTUAL && p->pi_CardMode > VIPCARDS_SINGLE) {
    for (int t = 0; t < TrackCount(p); ++t)
      if (GetTrackDevice(p, t) == index) return 1;
  } else if (PlayMode == PLAYMODE_AUX) {
    if (index == TheSettings.PlayDevice) return 1;
  } else if (index == 0) {
    return 1;
  }
  const uint32_t flags = p->pi_MixMaster.mm_Flags;
  if (index == TheSettings.AuxDevice1 && (flags & MM_AUX1SEND)) return 1;
  if (index == TheSettings.AuxDevice2 && (flags & MM_AUX2SEND)) return 1;
  return 0;
}

uint32_t& UnitPlayOptions(PlayUnit* unit) {
  return unit->pu_RenderEnd > 0 ? unit->pu_RenderOptions : unit->pu_Projekt->pi_PlayOptions;
}

double UnitPlaySpeed(const PlayUnit* unit) {
  return unit && unit->pu_RenderEnd > 0 ? 1.0 : ClampPlaySpeed(PlaySpeed);
}

int UpdatePlayWindow(PlayUnit* unit) {
  ProjektInfo* p = unit ? unit->pu_Projekt : nullptr;
  if (!p) return 0;
  if (unit->pu_RenderEnd > 0) {
    unit->pu_WindowStart = 0;
    unit->pu_WindowEnd = std::min(unit->pu_RenderEnd, p->pi_Size);
    if (unit->pu_RenderPos < 0 || unit->pu_RenderPos > unit->pu_WindowEnd) unit->pu_RenderPos = 0;
    return unit->pu_WindowEnd > 0 ? 1 : 0;
  }
  uint32_t& options = p->pi_PlayOptions;
  bool reverse = (options & PLAYOPT_REVERSE) != 0;
  if ((PlaySpeed < 0 && !reverse) || (PlaySpeed > 0 && reverse)) {
    const RangeInfo& r = p->pi_RangeInfo;
    if (r.ri_Left == r.ri_Right && unit->pu_RenderPos >= 0) CollapseRangeTo(p, unit->pu_RenderPos);
    options ^= PLAYOPT_REVERSE;
    reverse = !reverse;
    ShowTransportPlayState(p);
  }
  const int32_t L = p->pi_RangeInfo.ri_Left;
  const int32_t R = p->pi_RangeInfo.ri_Right;
  const int32_t size = p->pi_Size;
  const int32_t P = std::max(0, TheSettings.PreRollSamples);
  const uint32_t m = options & ~PLAYOPT_REVERSE;
  int32_t s, e;
  if (m & PLAYOPT_INTO_RANGE) {
    s = reverse ? std::max(L, R) : 0;
    e = reverse ? size : std::min(L, R);
  } else if (m == PLAYOPT_FROM_CUT_START) {
    s = L;
    e = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(L) + P, size));
  } else if (m == PLAYOPT_WHOLE) {
    s = 0;
    e = size;
  } else if (m == PLAYOPT_FROM_CUT_END) {
    s = std::max(L, R);
    e = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(R) + P, size));
  } else if (m == PLAYOPT_TO_CUT_START || m == PLAYOPT_OVER_CUT) {
    s = std::max(0, L - P);
    e = std::min(L, R);
  } else if (m == PLAYOPT_TO_CUT_END) {
    s = std::max(0, R - P);
    e = R;
  } else {
    s = std::min(L, R);
    e = std::max(L, R);
  }
  if (s == e) {
    if (reverse) {
      s = 0;
      if (e == 0) e = size;
    } else if (e == size) {
      s = 0;
    } else {
      s = e;
      e = size;
    }
  }
  unit->pu_WindowStart = s;
  unit->pu_WindowEnd = e;
  if (unit->pu_RenderPos >= e || unit->pu_RenderPos < s) unit->pu_RenderPos = reverse ? e : s;
  return e - s > 0 ? 1 : 0;
}

void AddPositionEntries(PlayUnit* unit, int32_t position, int32_t frames, int32_t loop) {
  if (!unit || !unit->pu_Master || unit->pu_Device == -1) return;
  const int32_t step = frames / 16;
  // The speed the renderer plays (held within +-2, in steps of 1/65536).
  const double speed = std::trunc(ClampPlaySpeed(PlaySpeed) * 65536.0) / 65536.0;
  // A halted transport plays on without moving: the stamps stand still.
  const int64_t clockStep = speed == 0.0 ? 0 : static_cast<int64_t>(step / std::fabs(speed));
  int32_t played = 0;
  for (int i = 0; i < 16; ++i) {
    played += step;
    // An entry right on a wrap names the end of the pass it closes, as one
    // on a jump names the side before it.
    const int32_t into = loop > 0 && played > 0 ? (played - 1) % loop + 1 : played;
    ThePlayBase.sb_OutClock += clockStep;
    AddPositionEntry(speed > 0 ? position + into : position - into);
  }
}

void AddPositionEntry(int32_t position) {
  if (!TheSampleBase) return;
  std::lock_guard lock(PlayListLock);
  PlayListEntry* e = CreatePlayListEntry("OUTPUT", 1345);
  if (!e) return;
  e->ple_StartSample = static_cast<int32_t>(static_cast<uint32_t>(ThePlayBase.sb_OutClock));
  e->ple_EndSample = position;
  AddTail(&TheSampleBase->sb_PlayPositions.list, e);
  TheSampleBase->sb_PlayPositions.count++;
}

void AddMeterEntry(int64_t stamp, int32_t left, int32_t right, int32_t track) {
  if (!TheSampleBase) return;
  std::lock_guard lock(PlayListLock);
  PlayListEntry* e = CreatePlayListEntry("OUTPUT", 1346);
  if (!e) return;
  e->ple_StartSample = static_cast<int32_t>(static_cast<uint32_t>(stamp));
  e->ple_EndSample = track;
  e->ple_LevelLow = left;
  e->ple_LevelHigh = right;
  AddTail(&TheSampleBase->sb_PlayMeters.list, e);
  TheSampleBase->sb_PlayMeters.count++;
}

void UpdatePlayDisplay(PlayUnit* unit) {
  if (!IsPlaying || !unit || !TheSampleBase) return;
  ProjektInfo* p = unit->pu_Projekt;
  const uint32_t clock = static_cast<uint32_t>(GetPlayClock());
  bool found = false;
  uint32_t bestStamp = 0;
  int32_t position = 0;
  {
    std::lock_guard lock(PlayListLock);
    CountedList& list = TheSampleBase->sb_PlayPositions;
    for (auto* e = FirstEntry<PlayListEntry>(&list.list); e;) {
      auto* next = NextEntry(e);
      const uint32_t stamp = static_cast<uint32_t>(e->ple_StartSample);
      if (stamp < clock) {
        if (!found || stamp >= bestStamp) {
          bestStamp = stamp;
          position = e->ple_EndSample;
          found = true;
        }
        RemoveNode(e);
        list.count--;
        FreePlayListEntry(e);
      }
      e = next;
    }
  }
  PlayUnit* master = GetMasterPlayUnit(p);
  if (found && master) {
    ThePlayBase.sb_DisplayPos = position;
    ThePlayBase.sb_DisplayMs = SamplesToMsAt(position, ThePlayBase.sb_PlayRate);
    master->pu_PlayPos = position;
    DrawPlayCursor(master);
  }
  bool meters = false;
  {
    std::lock_guard lock(PlayListLock);
    CountedList& list = TheSampleBase->sb_PlayMeters;
    for (auto* e = FirstEntry<PlayListEntry>(&list.list); e;) {
      auto* next = NextEntry(e);
      if (static_cast<uint32_t>(e->ple_StartSample) < clock) {
        if (g_meters.peak) g_meters.peak(p, e->ple_EndSample, e->ple_LevelLow, e->ple_LevelHigh);
        RemoveNode(e);
        list.count--;
        FreePlayListEntry(e);
        meters = true;
      }
      e = next;
    }
  }
  if (meters && master && g_meters.decay) g_meters.decay(p);
}

namespace {

// Autoscroll: the first view section of the tracks follows the play position,
// by pages (a section the position left is turned to the next page the way
// play runs) or softly (the sections of the tracks shown there stay centred
// on it). Gives true when a section moved.
bool FollowPlayPosition(ProjektInfo* p, int32_t pos) {
  const uint32_t flags = TheSettings.Flags;
  if (pos == -1 || !(flags & FLAGS_AUTOSCROLL)) return false;
  const bool pages = (flags & FLAGS_AUTOSCROLL_PAGE) != 0;
  const bool backward = (p->pi_PlayOptions & PLAYOPT_REVERSE) != 0;
  const int32_t size = p->pi_Size;
  bool moved = false;
  int index = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++index) {
    ViewSection* vs = TrackSection(t, 0);
    const int32_t span = vs->vs_EndSample - vs->vs_StartSample;
    int32_t start = vs->vs_StartSample, end = vs->vs_EndSample;
    if (pages) {
      if (pos > vs->vs_EndSample) {
        end = std::min(pos + span, size);
        start = std::max(end - span, 0);
      } else if (pos < vs->vs_StartSample) {
        if (backward) {
          end = std::min(pos, size);
          start = std::max(end - span, 0);
        } else {
          start = std::max(pos, 0);
          end = std::min(pos + span, size);
        }
      }
    } else {
      if (!IsTrackInSection(p, index, 0)) continue;
      if (pos - span / 2 < 0) {
        start = 0;
        end = span;
      } else if (pos + span / 2 > size) {
        start = size - span;
        end = size;
      } else {
        start = pos - span / 2;
        end = pos + span / 2;
      }
    }
    if (start != vs->vs_StartSample || end != vs->vs_EndSample) {
      vs->vs_StartSample = start;
      vs->vs_EndSample = end;
      moved = true;
    }
  }
  return moved;
}

}  // namespace

void DrawPlayCursor(PlayUnit* unit) {
  if (!unit || !unit->pu_Projekt || unit->pu_PlayPos == unit->pu_DrawnPos || !unit->pu_Master) return;
  ProjektInfo* p = unit->pu_Projekt;
  const int32_t pos = unit->pu_PlayPos;
  // A unit that still plays keeps its cursor. Once a stop is asked for (at
  // the end of a play-once window) each buffer that plays out asks for it to
  // go, and the next frame tick would bring it back: it blinked. It goes when
  // the unit stops.
  if (pos == -1 && unit->pu_State == PU_STATE_PLAYING) return;
  const int draw = pos != -1 && unit->pu_RenderPos != -1;
  if (FollowPlayPosition(p, pos)) {
    // The old line goes before the sections are redrawn at their new place,
    // the new one is drawn over them.
    if (g_playCursor) g_playCursor(p, unit->pu_DrawnPos, -1, 0);
    RedrawChangedSections(p, 1);
    if (g_playCursor) g_playCursor(p, -1, pos, draw);
  } else if (g_playCursor) {
    g_playCursor(p, unit->pu_DrawnPos, pos, draw);
  }
  unit->pu_DrawnPos = pos;
  // Incoming time code has the time display.
  if (pos != -1 && !(TheSettings.SyncFlags & kSyncSmpteIn)) UpdateTimeDisplay(p, pos);
}

int32_t PlayCursorPosition(ProjektInfo* p) {
  PlayUnit* master = GetMasterPlayUnit(p);
  if (!master || master->pu_Projekt != p || master->pu_State == 0) return -1;
  return master->pu_DrawnPos;
}

int StartTestPlay(ProjektInfo* p, MsgWindow callbackWnd, int32_t sourceMode, int32_t channels) {
  if (!p) return 0;
  ClosePlayUnits();
  PlayMode = PLAYMODE_SINGLE;
  PlayUnit* unit = &PlayUnits[0];
  if (!SetupPlayUnit(unit, TheSettings.PlayDevice, callbackWnd, channels, PlayBufferCount(),
                     RealtimeBufferSamples(), p->pi_Rate, sourceMode, p))
    return 0;
  if (!PreloadPlayUnit(unit)) return 0;
  return StartAOU(unit);
}

void StopTestPlay() {
  if (!IsPlaying) return;
  StopRequest = 1;
  PlayUnits[0].pu_PlayPos = -1;
  StopPlayUnit(&PlayUnits[0]);
  IsPlaying = 0;
}

void SetPreloadDialogHook(PreloadDialogFn fn) { g_preloadDialog = fn; }
void RunPreloadDialog() {
  if (g_preloadDialog) g_preloadDialog();
}

void SetPrerollDialogHook(PrerollDialogFn fn) { g_prerollDialog = fn; }
void RunPrerollDialog(ProjektInfo* p) {
  if (!p || !g_prerollDialog) return;
  const int32_t ms = g_prerollDialog(SamplesToMsAt(TheSettings.PreRollSamples, p->pi_Rate));
  if (ms < 0 || ms > 100000) return;
  TheSettings.PreRollSamples = MsToSamplesAt(ms, p->pi_Rate);
}

void SetPlayCursorHook(PlayCursorFn fn) { g_playCursor = fn; }
void SetTrackMeterHooks(const TrackMeterHooks& hooks) { g_meters = hooks; }
void ResetTrackMeters(ProjektInfo* p, int clearPeaks, int32_t samplesPerBuffer) {
  if (p && g_meters.reset) g_meters.reset(p, clearPeaks, samplesPerBuffer);
}
void DrawTrackRecordMeters(ProjektInfo* p) {
  if (p && g_meters.drawRecord) g_meters.drawRecord(p);
}
void SetScrubMouseHook(ScrubMouseFn fn) { g_scrubMouse = fn; }
int ScrubMousePosition(ProjektInfo* p, int32_t playPos, int32_t* sample, int32_t* mouseX, int32_t* playX) {
  return g_scrubMouse ? g_scrubMouse(p, playPos, sample, mouseX, playX) : 0;
}
