/*
 * Records the armed tracks of a VIP through one record unit per input device. The group operations
 * share one walk over the tracks that own a unit, and a recording calls them in a fixed order:
 * open, prepare targets, queue, start, and at the end stop, store, finish, close. When a preparing
 * step fails, the caller closes the whole group. The dialogs come in through hooks in
 * TheRecordUiState, which also remembers the project for a start that waits for sync. The monitor
 * uses the same units but prepares no targets.
 */
#include "engine/record/multitrack.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/record/punch.h"
#include "engine/record/recordunit.h"
#include "engine/record/takes.h"
#include "engine/record/record_tracks.h"
#include "engine/record/record_ui_state.h"
#include "engine/services/sync.h"
#include "engine/services/video.h"
#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/services/engine.h"
#include "model/store/sample.h"
#include "platform/audio/wavein.h"
#include "platform/midi/midi.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "res/text.h"
#include "view/redraw.h"

namespace {

// The sync flag word's input bits: SMPTE/MTC in, MIDI clock in.
constexpr uint32_t kSyncInputArmed = 0x3;

bool Armed(const SampleInfo* t) { return t && (t->si_TrackFlags & TRK_RECORD); }
bool TwoChannels(const SampleInfo* t) { return t->si_Channels == 2 || (t->si_Flags & MEM_STEREO); }
bool PlayAlong() { return TheSettings.Flags & kPlayAlongMask; }
// The listed inputs (named when the recorder started).
int Inputs() {
  int n = 0;
  while (n < kRecordUnitCount && RecordDeviceName(n)) n++;
  return n;
}

// Calls f for the tracks that own a unit, in list order, until f gives false. The index passed is
// the track's zero-based place in the whole list, so skipped tracks count too. With no owning
// track f is not called at all, and an operation whose result starts at 1 reports success.
template <typename F>
void ForOwningTracks(ProjektInfo* vip, F&& f) {
  if (!vip) return;
  int i = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), i++)
    if (OwnsRecordUnit(t))
      if (RecordUnit* u = TrackRecordUnit(t))
        if (!f(t, u, i)) return;
}

// Shared by the failed starts and the stop. Without the resample flag the play speed is left as it
// stands.
void EndOfRecordMode() {
  RecordModeFlag = 0;
  // Playback after a converted recording runs at normal speed again.
  if (TheSettings.Flags & FLAGS_RECORD_RESAMPLE) {
    RecordSpeedFactor = 1.0;
    PlaySpeed = 1.0;
  }
}

// Indices count from zero, the shown numbers from one: {0, 2} gives "1, 3".
std::string TrackNumberList(const std::vector<int>& tracks) {
  std::string s;
  for (size_t k = 0; k < tracks.size(); k++) s += (k ? ", " : "") + std::to_string(tracks[k] + 1);
  return s;
}

}  // namespace

int CheckRecordTracks(ProjektInfo* vip) {
  if (FirstArmedTrack(vip)) return 1;
  MessageBoxId(324, 0);
  return 0;
}

int CheckRealtimeInput(ProjektInfo* vip) {
  bool ok = vip != nullptr;
  // Unarmed tracks must have two channels as well; the walk ends at the first track that does not
  // fit. A null project gets the same message.
  for (SampleInfo* t = vip ? GetTrack(vip, 0) : nullptr; t && ok; t = NextEntry(t))
    if (!TwoChannels(t) || (Armed(t) && (t->si_TrackFlags & TRK_RECORDMONO))) ok = false;
  if (ok) return 1;
  MessageBoxId(400, 0);
  return 0;
}

RecordUnit* TrackRecordUnit(const SampleInfo* t) { return t ? RecordUnitOfDevice(GetTrackRecordDevice(t)) : nullptr; }

int CheckTrackInputs(ProjektInfo* vip) {
  if (!vip) return 0;
  // Owning tracks by device; a device outside the inputs is reported as the
  // open of a device that does not exist.
  std::vector<std::vector<int>> byDevice(kRecordUnitCount);
  int i = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), i++) {
    if (!OwnsRecordUnit(t)) continue;
    const int32_t device = GetTrackRecordDevice(t);
    // This test also guards the index into byDevice below, which has room for kRecordUnitCount
    // devices only.
    if (!RecordUnitOfDevice(device)) {
      std::string reason;
      waveInGetErrorTextA(MMSYSERR_BADDEVICEID, &reason);
      MessageBoxText(FillText(ResText(61231), {std::to_string(device), reason}));
      return 0;
    }
    byDevice[device].push_back(i);
  }
  // Two owning tracks on one device would have to share its single unit. Only the lowest such
  // device is reported; tracks at indices 0 and 2 appear as "1, 3".
  for (int d = 0; d < kRecordUnitCount; d++)
    if (byDevice[d].size() > 1) {
      const char* name = RecordDeviceName(d);
      MessageBoxText(FillText(ResText(62001), {TrackNumberList(byDevice[d]), name ? name : std::to_string(d)}));
      return 0;
    }
  return 1;
}

// ---- unit groups

int OpenTrackRecordUnits(ProjektInfo* vip, int32_t rate, int32_t samplesPerBuffer, int32_t bufferCount) {
  // The mark is cleared on all units, also those outside this group, so that only the first owning
  // track's unit carries it afterwards. ShowTrackInputPeaks draws for that unit alone.
  for (RecordUnit& u : RecordUnits) u.ru_Master = 0;
  bool first = true;
  int ok = 1;
  ForOwningTracks(vip, [&](SampleInfo* t, RecordUnit* u, int) {
    const uint32_t storage = (t->si_TrackFlags & TRK_RECORDRAM) ? MEM_RAM : MEM_HD;
    uint32_t flags;
    int32_t tracks = 1;
    bool interleaved = false;
    // Three layouts are possible. A two-channel track records interleaved stereo, or mono when its
    // mono flag is set. A left track whose linked partner is armed opens one unit for two tracks,
    // with neither the stereo nor the mono flag. Any other track records mono.
    if (TwoChannels(t)) {
      interleaved = !(t->si_TrackFlags & TRK_RECORDMONO);
      flags = interleaved ? MEM_STEREO | MEM_WAVE | storage : MEM_MONO | MEM_MONOFILE | MEM_WAVE | storage;
    } else if ((t->si_Flags & MEM_LEFT) && Armed(GetLinkedTrack(t))) {
      flags = MEM_WAVE | storage;
      tracks = 2;
    } else {
      flags = MEM_MONO | MEM_MONOFILE | MEM_WAVE | storage;
    }
    // A RAM recording ignores the caller's buffer size and takes a block's worth of 16-bit
    // samples: the block's bits divided by 32 per stereo frame or 16 per single sample. A block of
    // 32768 bytes would give 8192 frames or 16384 samples.
    const int32_t ramSamples = kBlockSize * 8 / (interleaved ? 32 : 16);
    u->ru_Master = first ? 1 : 0;
    first = false;
    u->ru_Vip = vip;
    if (!OpenRecordUnit(u, rate, 16, flags, tracks, GetTrackRecordDevice(t), PlayCallbackWindow(),
                        storage == MEM_HD ? samplesPerBuffer : ramSamples, bufferCount)) {
      ok = 0;
      return false;
    }
    return true;
  });
  if (ok) Ui().ActivateProjektWindow(vip);
  return ok;
}

int PrepareTrackRecordTargets(ProjektInfo* vip) {
  ClearRecordTargetFlags();
  // The real-time input mode stores nothing, so it needs no record project; the clearing above
  // still takes place.
  if (TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME) return 1;
  int ok = 1;
  ForOwningTracks(vip, [&](SampleInfo* t, RecordUnit* u, int index) {
    const int m = TrackRecordMode(t);
    std::string file = RecordFileNameOf(t);
    if (u->ru_Flags & MEM_HD) SetExtHDP(file, true);
    else SetExtRAP(file, true);
    if (u->ru_Projekt && !IsProjektListed(u->ru_Projekt)) u->ru_Projekt = nullptr;
    u->ru_Projekt = FindRecordProjektByName(vip, index, u->ru_Flags, m != 0);
    const std::string name = MakeRecordFileName(vip, index, u->ru_Flags, m != 0);
    std::snprintf(u->ru_FileName, sizeof u->ru_FileName, "%s", name.c_str());
    if (!CreateRecordProjekt(u, 0, vip)) {
      ok = 0;
      return false;
    }
    return true;
  });
  return ok;
}

int QueueTrackRecordUnits(ProjektInfo* vip, int32_t purpose) {
  if (!vip) return 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_Meter.lm_RecordLeft = 0;
  int ok = 1;
  ForOwningTracks(vip, [&](SampleInfo*, RecordUnit* u, int) {
    // ShowTrackInputPeaks finds the tracks to update through ru_Vip.
    if (purpose == RU_BUFFER_MONITOR) u->ru_Vip = vip;
    if (!QueueRecordBuffers(u, purpose)) {
      ok = 0;
      return false;
    }
    return true;
  });
  return ok;
}

// The value of standAlone goes on to StartAIU: recording without playback passes 1, recording
// along with playback and the monitor pass 0. When one unit fails, those started before it keep
// running.
int StartTrackRecordUnits(ProjektInfo* vip, int standAlone) {
  int ok = 1;
  ForOwningTracks(vip, [&](SampleInfo*, RecordUnit* u, int) {
    if (!StartAIU(u, standAlone)) {
      ok = 0;
      return false;
    }
    return true;
  });
  return ok;
}

void StopTrackRecordUnits(ProjektInfo* vip) {
  ForOwningTracks(vip, [](SampleInfo*, RecordUnit* u, int) {
    // After a failed group open some owning tracks have a unit that holds no device; the handle
    // test passes over them here and in the close.
    if (u->ru_Handle) StopRecordUnit(u);
    return true;
  });
}

void CloseTrackRecordUnits(ProjektInfo* vip) {
  ForOwningTracks(vip, [](SampleInfo*, RecordUnit* u, int) {
    if (u->ru_Handle) CloseRecordUnit(u);
    return true;
  });
}

void FinishTrackRecordings(ProjektInfo* vip) {
  if (!vip || (TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME)) return;
  bool ask = true;
  if (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH) {
    ask = false;
    ForOwningTracks(vip, [&](SampleInfo*, RecordUnit* u, int) {
      // A start of -1 means this unit never punched in. One unit with a real start is enough to
      // ask, and the walk ends there.
      if (u->ru_TakeRange.ed_Start != -1) ask = true;
      return !ask;
    });
  }
  // A punch recording that never punched in is discarded without a word.
  const int keep = ask ? AskQuestionId(61361, 61362, 61363) : 0;
  ForOwningTracks(vip, [&](SampleInfo*, RecordUnit* u, int) {
    FinishRecording(u, keep);
    return true;
  });
}

// ---- starting and ending

ProjektInfo* MultiTrackVip() { return TheRecordUiState.multiTrackVip; }

// The checks come before playback is closed or any state is set, so a refused start leaves things
// as they were. From the open onwards, a failed step closes the record units and ends the record
// mode before returning.
void record::StartMultiTrackRecording(ProjektInfo* vip, int32_t rate, int noDialog) {
  if (!vip || !CheckRecordTracks(vip) || !CheckTrackInputs(vip)) return;
  int32_t samples = TheSettings.RecordBuffer;
  if (TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME) {
    if (!CheckRealtimeInput(vip)) return;
    samples = TheSettings.StudioBuffer;
  }
  // Recording beside playback or with punch uses the studio buffer size, plain recording the
  // record buffer size. The choice reaches only tracks that record to disk, since
  // OpenTrackRecordUnits sizes RAM buffers itself.
  if (TheSettings.Flags & (FLAGS_PLAY_WHILE_RECORD | FLAGS_VIP_RECORD_PUNCH)) samples = TheSettings.StudioBuffer;
  if (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH) MarkPunchUndoLevel(vip);
  TheRecordUiState.multiTrackVip = vip;
  RecordModeFlag = 1;
  // With a sync input armed and none of the special record modes set, no unit is opened here. The
  // dialog runs, and StartSyncedMultiTrackRecording later opens the units for the project
  // remembered above.
  if ((TheSettings.SyncFlags & kSyncInputArmed) && !(TheSettings.Flags & FLAGS_VIP_RECORD_MODES)) {
    TheRecordUiState.waitingForSync = 1;
    Ui().ShowStatusText(0, "Waiting for Sync...");
    ClosePlayUnits();
    ForgetClosedRecordTargets();
    if (TheRecordUiState.multiHooks.runRecord) TheRecordUiState.multiHooks.runRecord(vip);
    RecordModeFlag = 0;
    return;
  }
  ClosePlayUnits();
  // ShowTrackInputPeaks ignores a project whose mark is 1 or less, so the track meters depend on
  // this value.
  vip->pi_RecordMark = 2;
  KeptTakes = 0;
  if (!OpenTrackRecordUnits(vip, rate, samples, TheSettings.BufferNumber) || !PrepareTrackRecordTargets(vip)) {
    CloseTrackRecordUnits(vip);
    EndOfRecordMode();
    return;
  }
  if (!QueueTrackRecordUnits(vip, RU_BUFFER_RECORD)) {
    CloseTrackRecordUnits(vip);
    EndOfRecordMode();
    return;
  }
  if (PlayAlong()) {
    if (!PreparePlay(vip)) {
      ClosePlayUnits();
      CloseTrackRecordUnits(vip);
      EndOfRecordMode();
      return;
    }
  }
  // Set only once the units, their buffers and any playback are prepared, and before the first
  // device starts.
  IsRecording = 1;
  if (PlayAlong()) {
    if (TheSettings.Flags & FLAGS_RECORD_PRELOAD) RunPreloadDialog();
    DLLSendRWPStatus(1);
    // The inputs start before playback, so recording is already under way when the first sound
    // goes out.
    StartTrackRecordUnits(vip, 0);
    StartPlay(vip);
  } else {
    int32_t position = 0;
    // The position comes from the first owning unit: giving false ends the walk after it. It stays
    // 0 when there is none.
    ForOwningTracks(vip, [&](SampleInfo*, RecordUnit* u, int) {
      position = u->ru_VipPosition;
      return false;
    });
    PrepareStandaloneVideo(rate, position);
    DLLSendRWPStatus(0);
    if (TheSettings.Flags & FLAGS_RECORD_PRELOAD) RunPreloadDialog();
    if (HasVideoLink(nullptr)) PlayVideo(nullptr);
    StartTrackRecordUnits(vip, 1);
    SyncOutputStarted();
  }
  // The hook returns only when its dialog has closed, so the record mode is over by then. Without
  // a dialog the flag stays 1 until StopMultiTrackRecording clears it.
  if (!noDialog && TheRecordUiState.multiHooks.runRecord) {
    TheRecordUiState.multiHooks.runRecord(vip);
    RecordModeFlag = 0;
  }
}

int StopMultiTrackRecording(ProjektInfo* vip) {
  IsRecording = 0;
  if (!vip) return 0;
  bool open = false;
  ForOwningTracks(vip, [&](SampleInfo*, RecordUnit* u, int) {
    open = open || u->ru_Handle;
    return true;
  });
  if (!open) {
    // Ended already (the recorder stopped it, or a failed start).
    EndOfRecordMode();
    return 1;
  }
  if (PlayAlong()) EndPlay(vip);
  StopRequest = 1;
  // Every unit ends here, once: buffers that come back later are dropped.
  ForOwningTracks(vip, [](SampleInfo*, RecordUnit* u, int) {
    u->ru_Ending = 1;
    return true;
  });
  StopTrackRecordUnits(vip);
  // What the devices handed back at the stop belongs to the take.
  ForOwningTracks(vip, [](SampleInfo*, RecordUnit* u, int) {
    StoreReturnedBuffers(u);
    return true;
  });
  // The takes are made after the returned buffers are stored, or their last part would be missing,
  // and before the units close.
  FinishTrackRecordings(vip);
  CloseTrackRecordUnits(vip);
  int closed = 1;
  ForOwningTracks(vip, [&](SampleInfo*, RecordUnit* u, int) {
    // A handle still set after the close means that the unit did not close; the result is then 0,
    // though the record mode ends all the same.
    if (u->ru_Handle) closed = 0;
    return true;
  });
  EndOfRecordMode();
  return closed;
}

// An open dialog is ended through its own Stop, which then runs StopMultiTrackRecording; stopping
// the units directly would leave the dialog up.
void StopMultiTrackFromEngine(ProjektInfo* vip) {
  if (TheRecordUiState.multiDialogOpen && TheRecordUiState.multiHooks.pressStop) {
    TheRecordUiState.multiHooks.pressStop();
    return;
  }
  StopMultiTrackRecording(vip);
}

void StartSyncedMultiTrackRecording() {
  ProjektInfo* vip = TheRecordUiState.multiTrackVip;
  // The project may have been closed during the wait for sync, so it must still be listed before
  // it is used.
  if (!vip || !IsProjektListed(vip)) return;
  vip->pi_RecordMark = 2;
  KeptTakes = 0;
  if (!OpenTrackRecordUnits(vip, vip->pi_Rate, TheSettings.RecordBuffer, TheSettings.BufferNumber) ||
      !PrepareTrackRecordTargets(vip)) {
    CloseTrackRecordUnits(vip);
    return;
  }
  QueueTrackRecordUnits(vip, RU_BUFFER_RECORD);
}

void CloseMultiRecordDialog() {
  if (!TheRecordUiState.multiDialogOpen) return;
  // Cleared first, so that the Stop pressed next finds the wait already over.
  TheRecordUiState.waitingForSync = 0;
  if (TheRecordUiState.multiHooks.pressStop) TheRecordUiState.multiHooks.pressStop();
}

void StartMultiMonitor(ProjektInfo* vip, int32_t rate) {
  if (!vip || !CheckRecordTracks(vip)) return;
  vip->pi_RecordMark = 2;
  ResetTrackMeters(vip, 1, 1024);
  // While the monitor is running, another call only resets the meters and leaves the open units
  // alone.
  if (IsMonitoring) return;
  if (!CheckTrackInputs(vip)) return;
  ClosePlayUnits();
  // Monitoring needs no long queue: two buffers, for disk tracks of 4096 samples each, about 93 ms
  // at 44100 Hz.
  if (!OpenTrackRecordUnits(vip, rate, 4096, 2) || !QueueTrackRecordUnits(vip, RU_BUFFER_MONITOR)) {
    CloseTrackRecordUnits(vip);
    return;
  }
  StartTrackRecordUnits(vip, 0);
  // Set before the hook, which runs modally and ends in StopMultiMonitor; set afterwards, the flag
  // would stay 1 with no monitor running.
  IsMonitoring = 1;
  if (TheRecordUiState.multiHooks.runMonitor) TheRecordUiState.multiHooks.runMonitor(vip);
}

void StopMultiMonitor(ProjektInfo* vip) {
  IsMonitoring = 0;
  StopTrackRecordUnits(vip);
  CloseTrackRecordUnits(vip);
  // The same speed reset as in EndOfRecordMode; the monitor does not set RecordModeFlag, so there
  // is no flag to clear.
  if (TheSettings.Flags & FLAGS_RECORD_RESAMPLE) {
    RecordSpeedFactor = 1.0;
    PlaySpeed = 1.0;
  }
}

void ForgetClosedRecordTargets() {
  for (int i = 0; i < Inputs(); i++) {
    RecordUnit& u = RecordUnits[i];
    if (u.ru_Projekt && !IsProjektListed(u.ru_Projekt)) u.ru_Projekt = nullptr;
    if (u.ru_Vip && !IsProjektListed(u.ru_Vip)) u.ru_Vip = nullptr;
  }
}

void ShowTrackInputPeaks(RecordUnit* unit, int32_t left, int32_t right) {
  ProjektInfo* vip = unit ? unit->ru_Vip : nullptr;
  if (!vip || vip->pi_RecordMark <= 1 || !IsProjektListed(vip)) return;
  if (DrawModeWord(vip) & WINFLAG_METERS) {
    const int index = GetTrackOfRecordUnit(unit);
    SampleInfo* q = GetTrack(vip, index < 0 ? 0 : index);
    if (!q) return;
    // The values of a track past the last are never written.
    SampleInfo* next = NextEntry(q);
    // A two-channel track shows the louder side in both fields: peaks 300 and 500 give 500 twice.
    if (TwoChannels(q)) {
      q->si_Meter.lm_RecordLeft = q->si_Meter.lm_RecordRight = std::max(left, right);
    } else {
      // Otherwise the track takes the left peak, and the right peak goes to the right field of the
      // following track. Unless this is a right track, the follower's left field gets the left
      // peak too: 300 and 500 leave 300 here, and 300 and 500 in the follower.
      q->si_Meter.lm_RecordLeft = left;
      if (q->si_Flags & MEM_RIGHT) {
        q->si_Meter.lm_RecordRight = right;
      } else if (next) {
        next->si_Meter.lm_RecordLeft = left;
      }
      if (next) next->si_Meter.lm_RecordRight = right;
    }
  }
  // Every unit stores its peaks, but drawing on one unit's buffers alone keeps the meters from
  // being redrawn once per input.
  if (unit->ru_Master) DrawTrackRecordMeters(vip);
}

void SetMultiRecordDialogHooks(const MultiRecordDialogHooks& hooks) { TheRecordUiState.multiHooks = hooks; }

void ShowMultiRecordTime(const char* text) {
  if (TheRecordUiState.multiDialogOpen && TheRecordUiState.multiHooks.showRecordTime)
    TheRecordUiState.multiHooks.showRecordTime(text);
}

// ---- the record position of the punch markers

int32_t GetRecordPosition(ProjektInfo* p) {
  if (!p) return 0;
  RecordUnit* best = nullptr;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    if (!Armed(t)) continue;
    RecordUnit* u = TrackRecordUnit(t);
    // The unit with the most punch buffers gives the position: with counts 3 and 5 the second is
    // taken. On a tie the earlier track wins, and a count of 0 never qualifies.
    if (u && u->ru_PunchBuffers > 0 && (!best || u->ru_PunchBuffers > best->ru_PunchBuffers)) best = u;
  }
  // No unit of the armed tracks ran in punch mode: where playback is.
  return best ? best->ru_PunchPosition : GetPlayPosition(p);
}
