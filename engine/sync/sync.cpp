/*
 * Turns incoming MIDI clock and time code into synchronised starts, and drives the clock or time
 * code sent out. Both inputs work in two steps: the handler picks a start that lies ahead, sets
 * its armed bit and preloads through SyncLocateAndPreload, and a later tick or frame that reaches
 * that point swaps the armed bit for the running one and calls SynchronisedStart. The steps share
 * TheSyncState and the bits in TheSettings.SyncFlags. For output, SyncStartOutput comes first,
 * because it moves the start position, and SyncOutputStarted follows once playback runs.
 */
#include "engine/sync/sync.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/render_file.h"
#include "engine/record/multitrack.h"
#include "engine/record/record_dialog.h"
#include "engine/record/record_ui_state.h"
#include "engine/record/recordunit.h"
#include "engine/services/control.h"
#include "engine/services/transport.h"
#include "engine/services/video.h"
#include "engine/sync/state.h"
#include "engine/transport/remote_wind.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "platform/audio/audio.h"
#include "platform/midi/midi.h"
#include "platform/midi/timecode.h"
#include "platform/ui/services.h"
#include "shell/services/time_display.h"
#include "view/services/time_display.h"

namespace {

SyncRunState& S() { return TheSyncState; }
uint32_t& Flags() { return TheSettings.SyncFlags; }

void Status(int pane, const std::string& text) { Ui().ShowStatusText(pane, text); }

std::string Printf(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// Zero and non-finite factors count as 1, so a bad setting cannot turn a locate into 0 or NaN.
double SyncFX() { return TheSettings.SyncFX == 0.0 || !std::isfinite(TheSettings.SyncFX) ? 1.0 : TheSettings.SyncFX; }

bool InRecordModeNow() { return RecordModeFlag != 0; }
bool WaitingForSync() { return TheRecordUiState.waitingForSync != 0; }
bool PlayWhileRecord() { return (TheSettings.Flags & FLAGS_PLAY_WHILE_RECORD) != 0; }

// The samples of one play buffer of the project, as the play units take it.
int32_t SamplesPerPlayBuffer(const ProjektInfo* p) {
  if (p->pi_Kind == PROJEKT_VIRTUAL) return StudioBufferSamples();
  return UsesHDSamples(p) ? TestBufferSamples() : RamBufferSamples();
}

// The time the queued play buffers hold, which a preload must cover. Four buffers of 8192 samples
// at 44100 give 32768 * 1000 / 44100 = 743 ms.
int64_t PlayBuffersMs(const ProjektInfo* p) {
  if (p->pi_Rate <= 0) return 0;
  return int64_t{SamplesPerPlayBuffer(p)} * PlayBufferCount() * 1000 / p->pi_Rate;
}

// A position past what a sample count can hold lies past every end.
bool BeyondEnd(const ProjektInfo* p, int64_t locate) { return locate > p->pi_Size || locate > INT32_MAX; }

// IsRecording is read a second time so that the multitrack dialog is closed only if the single
// dialog's stop left a recording running.
void StopRunningRecordings() {
  if (!IsRecording) return;
  if (TheRecordUiState.openDialog) TheRecordUiState.openDialog->StopRecording();
  if (IsRecording && TheRecordUiState.multiDialogOpen) CloseMultiRecordDialog();
}

void StopEverything() {
  SpaceToggleState = 0;
  StopPlay();
  StopRunningRecordings();
}

// The moment the master reaches the start: what was preloaded or queued
// starts first, then the peers and the video hear of it.
void SynchronisedStart(bool linkedVideoOnly) {
  // Starts only what SyncLocateAndPreload made ready, which is why it tests IsRecording and
  // IsPlaying. The clock passes false for linkedVideoOnly; time code passes true, so there the
  // video plays only for a project with a video link.
  ProjektInfo* p = CurrentProjekt;
  const bool recording = InRecordModeNow() && WaitingForSync();
  if (recording && IsRecording && TheRecordUiState.multiDialogOpen && MultiTrackVip())
    StartTrackRecordUnits(MultiTrackVip(), PlayWhileRecord() ? 0 : 1);
  RecordUnit* single = &RecordUnits[0];
  if (recording && IsRecording && single->ru_SingleRecording && single->ru_State != RU_STATE_RECORDING)
    StartAIU(single, PlayWhileRecord() ? 0 : 1);
  if (IsPlaying && PlayProjekt) {
    ShowTransportPlayState(PlayProjekt);
    if (PlayMode == PLAYMODE_SINGLE)
      StartAOU(&PlayUnits[0]);
    else
      StartAllPlayUnits(PlayProjekt);
  }
  CmSendStart();
  // A recording without playback hands the video a null project instead of the current one.
  if (!recording || PlayWhileRecord()) {
    if (p && (!linkedVideoOnly || HasVideoLink(p))) PlayVideo(p);
  } else {
    PlayVideo(nullptr);
  }
}

// Splits a time into code fields: 3723500 ms with 40 ms frames is 1 h, 2 min, 3 s and 500 / 40 =
// 12 frames, so 01:02:03:12.
int32_t PackMs(int64_t ms, int32_t frameLength) {
  TimeCode tc;
  tc.hours = static_cast<int>(ms / 3600000);
  tc.minutes = static_cast<int>(ms / 60000 % 60);
  tc.seconds = static_cast<int>(ms / 1000 % 60);
  tc.frames = static_cast<int>(ms % 1000 / frameLength);
  return PackTimeCode(tc);
}

// Applies the master's speed either to the hardware or to PlaySpeed, never to both: when the
// device takes the pitch, PlaySpeed goes back to 1.0, otherwise the change would count twice.
void SpeedFollow(double s) {
  if (IsMonitoring) return;
  if (!std::isfinite(s)) return;
  auto& st = S();
  // Keeps the value furthest from 1.0 on either side, with its sign: 0.97 replaces 1.02. Each
  // time-code arming sets it back to 1.0.
  if (std::abs(s - 1.0) > std::abs(st.largestDeviation - 1.0)) st.largestDeviation = s;
  const auto now = static_cast<long>((s - 1.0) * 1681);
  const auto max = static_cast<long>((st.largestDeviation - 1.0) * 1681);
  const bool hardware = Flags() & SYNC_HARDWARE_PITCH;
  const char* label = "Cent";
  if (IsRecording && hardware) {
    RecordUnit* unit = CurrentProjekt ? GetRecordUnitOfProjekt(CurrentProjekt) : nullptr;
    if (!unit) return;
    if (SetCardPitch(unit, s)) {
      PlaySpeed = 1.0;
      label = "Arc";
    } else {
      // The card would not take it: the speed follows in software.
      PlaySpeed = s;
    }
  } else if (hardware) {
    HWAVEOUT device = PlayUnits[0].pu_WaveOut;
    // The device takes the pitch as 16.16 fixed point: 1.5 becomes 98304, which is 0x18000. With
    // no open device, or when the call fails, the speed follows in software.
    if (device && waveOutSetPitch(device, static_cast<uint32_t>(static_cast<int64_t>(s * 65536))) == MMSYSERR_NOERROR) {
      PlaySpeed = 1.0;
      label = "Pitch";
    } else {
      PlaySpeed = s;
    }
  } else {
    PlaySpeed = s;
  }
  Status(2, std::string(label) + ": " + std::to_string(now) + " Max: " + std::to_string(max) + " ");
}

// The speed is 10 / (value + 1), held to 2.0 and snapped to 1.0 between 0.7 and 2.0. Value 3 gives
// 2.5 and so 2.0, value 9 gives 1.0, value 13 gives 0.71 and so 1.0, value 19 stays at 0.5.
// Backwards mirrors this with negative speeds.
void Shuttle(bool forwards, int64_t value) {
  const int64_t n = value + 1;
  // Keeps the divisor between 1 and 999. Outside that the speed stays as it was.
  if (n >= 1000 || n <= 0) return;
  double v;
  if (forwards) {
    v = 10.0 / static_cast<double>(n);
    if (v > 2.0)
      v = 2.0;
    else if (v > 0.7 && v < 2.0)
      v = 1.0;
  } else {
    v = -10.0 / static_cast<double>(n);
    if (v < -2.0)
      v = -2.0;
    else if (v > -2.0 && v < -0.7)
      v = -1.0;
  }
  PlaySpeed = v;
  Status(2, Printf("Speed: %g   ", v));
}

// Arms a start some clocks ahead; ClockTick confirms it. With fromStart false the song position
// received earlier is kept, so playback continues from there.
void ClockStartEvent(bool fromStart) {
  auto& st = S();
  if (!(Flags() & (SYNC_CLOCK_RUNNING | SYNC_CLOCK_ARMED))) {
    st.clockCounter = 0;
    if (fromStart) st.songPosition = 0;
  }
  if (InRecordModeNow() && !WaitingForSync()) return;
  ProjektInfo* p = CurrentProjekt;
  if (!p || p->pi_Rate <= 0) return;
  const int32_t tempo = SyncInputTempo();
  // One second more than the play buffers hold, as a margin for preparing them.
  st.preloadTime = static_cast<int32_t>(PlayBuffersMs(p) + 1000);
  // A MIDI clock is 1/24 of a quarter note, so it lasts 2500 / tempo ms. At tempo 120, 1743 ms
  // become 83 whole clocks, and the next line turns these back into 1729 ms, so the located
  // position belongs to the clock at which the start fires and not to the unrounded time.
  st.preloadClocks = static_cast<int32_t>(int64_t{st.preloadTime} * tempo / 2500);
  st.songPosition += static_cast<int32_t>(int64_t{st.preloadClocks} * 2500 / tempo);
  const auto samples = static_cast<int64_t>(static_cast<double>(st.songPosition - TheSettings.SyncSMPTEOffset) *
                                            p->pi_Rate * 0.001);
  // Scaled in double: a locate past 2^31 - 1 samples is past any end, also
  // for a recording that waits (it would wrap to another place).
  const double locate = std::trunc(static_cast<double>(samples) * SyncFX());
  // A waiting recording is exempt from the project's end, since it may run past it, but not from
  // the 32-bit limit.
  if (locate > INT32_MAX || (!WaitingForSync() && BeyondEnd(p, static_cast<int64_t>(locate)))) {
    st.startCode = 0;
    return;
  }
  // A position before the offset becomes sample 0.
  st.locate = static_cast<int32_t>(std::max(locate, 0.0));
  Flags() &= ~SYNC_CLOCK_RUNNING;
  // The count to preloadClocks begins at the arming, so it must be 0 before the armed bit is set.
  st.clockCounter = 0;
  Flags() |= SYNC_CLOCK_ARMED;
  Status(0, "MC-Start " + std::to_string(st.songPosition) + " ms  ");
  DLLSetSyncParameters(SYNC_MODE_CLOCK_IN, p->pi_Rate, tempo, st.preloadClocks, 0, -1);
  midisync::SyncLocateAndPreload(st.locate);
}

// Compares first and counts afterwards: with 83 preload clocks the first tick sees 0 and the 84th
// sees 83 and starts. Without an armed start it only counts.
void ClockTick(int64_t stampNs) {
  auto& st = S();
  if (Flags() & SYNC_CLOCK_ARMED) {
    // The master's start reached while the preload still ran (its clocks
    // waited for the ui thread): a start now would lag the master.
    const double clockNs = 60e9 / (24.0 * SyncInputTempo());
    // Late means more than one clock old, about 20.8 ms at tempo 120. A stamp of 0 or below is not
    // judged.
    const bool late = stampNs > 0 && static_cast<double>(MsgClockNowNs() - stampNs) > clockNs;
    if (st.clockCounter == st.preloadClocks && late) {
      Flags() &= ~SYNC_CLOCK_ARMED;
      Status(0, "Not enough Preload-time!");
      return;
    }
    if (st.clockCounter == st.preloadClocks) {
      Flags() &= ~SYNC_CLOCK_ARMED;
      Flags() |= SYNC_CLOCK_RUNNING;
      SynchronisedStart(false);
      Status(0, "MIDI-Clock Start");
      return;
    }
    if (st.clockCounter > st.preloadClocks) {
      Flags() &= ~SYNC_CLOCK_ARMED;
      Status(0, "Not enough Preload-time!");
    }
  }
  ++st.clockCounter;
}

// The counter and locate are cleared in any case, but playback is stopped only when the clock is
// running, so a stray stop code leaves other playback alone.
void ClockStop() {
  auto& st = S();
  st.clockCounter = 0;
  st.locate = 0;
  if (!(Flags() & SYNC_CLOCK_RUNNING)) return;
  Flags() &= ~(SYNC_CLOCK_RUNNING | SYNC_CLOCK_ARMED);
  StopEverything();
  if (Flags() & SYNC_CHASE_LOCK) PlaySpeed = 1.0;
}

}  // namespace

// Whole milliseconds, near enough that the last frame stays inside its second: 29 * 33 = 957, 24 *
// 40 = 960, 23 * 42 = 966.
int32_t SmpteFrameLengthMs(int32_t type) {
  switch (type) {
    case 2:
    case 3: return 33;
    case 4: return 40;
    case 5: return 42;
    default: return 40;
  }
}

// Callers divide by this, so it must not return 0.
int32_t SyncInputTempo() { return TheSettings.SyncBPM < 1 ? 120 : TheSettings.SyncBPM; }
int32_t SyncOutputTempo() { return TheSettings.SyncOutBPM < 1 ? 120 : TheSettings.SyncOutBPM; }
int32_t SyncVelocityArgument() { return (Flags() & SYNC_CHASE_LOCK) ? S().velocity : 0; }

int64_t SyncMsToSamples(const ProjektInfo* p, int64_t ms) {
  return p ? static_cast<int64_t>(static_cast<double>(ms) * p->pi_Rate * 0.001) : 0;
}

int64_t SyncSamplesToMs(const ProjektInfo* p, int64_t samples) {
  return p && p->pi_Rate > 0 ? static_cast<int64_t>(static_cast<double>(samples) / p->pi_Rate * 1000) : 0;
}

void LocateRange(ProjektInfo* p, int32_t position) {
  if (!p || p->pi_Size == 0) return;
  // Works on a copy, so everything in the range but its two edges is carried over unchanged.
  RangeInfo r = p->pi_RangeInfo;
  r.ri_Left = r.ri_Right = position;
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
}

namespace midisync {

// The low 16 bits of wParam select the event, and lParam changes its meaning with it: packed data
// bytes, a time stamp in ns, a plain number or the bits of a double.
void OnMidiInData(const Message& m) {
  const auto code = static_cast<uint32_t>(m.wParam & 0xFFFF);
  auto& st = S();
  // While a render into a file runs, a clock, a song position or a remote
  // code would start, stop or move what renders it: refused, as the frame
  // refuses the user's commands then. The status lines still show.
  if (FileRenderRunning() && code != 1 && code != 2) return;
  switch (code) {
    case 0xF2: {
      // The position comes as two 7-bit halves and counts sixteenth notes of 15000 / tempo ms.
      // Bytes 0x10 and 0x01 make 144, which is 18000 ms at tempo 120. The largest value, 16383 at
      // tempo 1, still fits in 32 bits.
      const int64_t lsb = (m.lParam >> 8) & 0x7F, msb = (m.lParam >> 16) & 0x7F;
      st.songPosition = static_cast<int32_t>((msb * 128 + lsb) * 15000 / SyncInputTempo());
      return;
    }
    case 0xFA: ClockStartEvent(true); return;
    case 0xFB: ClockStartEvent(false); return;
    case 0xF8: ClockTick(m.lParam); return;
    case 0xFC: ClockStop(); return;
    case MIDI_EVENT_SPEED: SpeedFollow(std::bit_cast<double>(m.lParam)); return;
    case 1: Status(1, Printf("BS: %g   ", std::bit_cast<double>(m.lParam))); return;
    case 2: Status(2, "SMPTE: " + std::to_string(m.lParam) + "   "); return;
    case 30:
    case 31:
      JogSpeedActive = 1;
      Shuttle(code == 30, m.lParam);
      return;
    case 32: JogSpeedActive = 1; return;
    default:
      if (code >= 16 && code <= 29) {
        // Even codes begin a wind and the odd ones end it.
        if (code % 2 == 0)
          transport::StartWind(static_cast<int32_t>(code));
        else
          transport::StopWind(static_cast<int32_t>(code));
      }
      return;
  }
}

// Each frame passes the same stages: display, format check, confirming an armed start, jump check,
// pre-roll count, and then arming a new start. An early return leaves the later stages for the
// next frame.
void OnSmpteFrame(int32_t type, int32_t code) {
  if (FileRenderRunning()) return;
  auto& st = S();
  ProjektInfo* p = CurrentProjekt;
  const TimeCode tc = UnpackTimeCode(code);
  const int32_t frameLength = SmpteFrameLengthMs(type);
  const int64_t second = ((int64_t{tc.hours} * 60 + tc.minutes) * 60 + tc.seconds) * 1000;
  const int64_t ms = second + int64_t{tc.frames} * frameLength;
  // Shown ahead of the checks below, so a code of the wrong format is still displayed.
  if (p) {
    if (StoreTimeDisplayPos(0)) {
      UpdateTimeDisplay(p, static_cast<int32_t>(SyncMsToSamples(p, ms)));
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "SMPTE %02d:%02d:%02d:%02d ", tc.hours, tc.minutes, tc.seconds, tc.frames);
      Status(1, text);
    }
  }
  // These record modes wait again at every frame, so the return below does not apply to them.
  if (InRecordModeNow() && (TheSettings.Flags & FLAGS_VIP_RECORD_MODES)) TheRecordUiState.waitingForSync = 1;
  if (InRecordModeNow() && !WaitingForSync()) return;
  if (type != TheSettings.SyncSMPTEType) {
    Status(0, "Wrong SMPTE-Format!");
    return;
  }
  // Stamped after the format check, so frames of another type do not count as accepted.
  st.smpteTimeStamp = MsgClockNowMs();
  if (Flags() & SYNC_SMPTE_ARMED) {
    // Two codes of tolerance let the start happen even if the exact frame was missed.
    if (code >= st.startCode && code <= st.startCode + 2) {
      Flags() &= ~SYNC_SMPTE_ARMED;
      Flags() |= SYNC_SMPTE_RUNNING;
      SynchronisedStart(true);
      Status(0, "SMPTE started");
      return;
    }
    if (code > st.startCode + 2) {
      // The master got there first: this arming is given up and the next
      // frames arm afresh.
      Flags() &= ~SYNC_SMPTE_ARMED;
      Status(0, "Not enough Preload Time!");
      st.frameCounter = 0;
      st.startCode = 0;
      return;
    }
  }
  // A second that runs backwards, or ahead by more than the preload time, is a jump: after 10000
  // with a preload of 2000, 12000 passes and 13000 does not. As lastSecond begins at 0, the first
  // frame of a tape at 01:00:00:00 comes through here too.
  if (second < st.lastSecond || second > int64_t{st.lastSecond} + st.preloadTime) {
    StopEverything();
    Flags() &= ~(SYNC_SMPTE_RUNNING | SYNC_SMPTE_ARMED);
    st.lastSecond = 0;
    st.startCode = 0;
    Status(0, "SMPTE jumped");
    st.frameCounter = 0;
  }
  // After a jump the same frame goes on as the first of the new run, so its count becomes 1.
  st.lastSecond = static_cast<int32_t>(second);
  ++st.frameCounter;
  if (st.frameCounter < TheSettings.SyncPreRollFrames) return;
  // A start code stays set while armed and while running, which keeps later frames from arming
  // again. A stop, a jump or a missed start clears it.
  if (st.startCode != 0) return;
  const bool recordWaits = InRecordModeNow() && WaitingForSync();
  if (!p && !recordWaits) return;
  // A waiting recording needs no project; its rate then comes from the first record unit.
  const int32_t rate = p ? p->pi_Rate : RecordUnits[0].ru_Rate;
  if (rate <= 0) return;
  const int64_t buffersMs = p ? PlayBuffersMs(p) : 0;
  // Rounded to whole seconds so that the start falls on frame 0. With 1500 ms of buffers this is
  // 3000, and a master at 01:00:10 gets the start code 01:00:13:00.
  st.preloadTime = static_cast<int32_t>(buffersMs / 1000 * 1000 + 2000);
  int64_t start = second + st.preloadTime;
  st.startCode = PackMs(start, frameLength);
  const int32_t offset = TheSettings.SyncSMPTEOffset;
  // With an offset of 3600000 ms, a start at 3613000 ms is 13 s into the project, or 573300
  // samples at 44100.
  int64_t locate = static_cast<int64_t>(static_cast<double>(rate) * static_cast<double>(start - offset) * 0.001);
  if (!recordWaits && p && BeyondEnd(p, locate)) {
    // Clearing the code lets the next frame try again.
    st.startCode = 0;
    return;
  }
  // The master is still before the offset, so the start waits for the offset itself and plays from
  // sample 0.
  if (locate < 0) {
    locate = 0;
    start = offset;
    st.startCode = PackMs(start, frameLength);
  }
  // The limit matters for a waiting recording, whose locate was not checked against the project's
  // end.
  st.locate = static_cast<int32_t>(std::min(std::trunc(static_cast<double>(locate) * SyncFX()), double{INT32_MAX}));
  Flags() |= SYNC_SMPTE_ARMED;
  DLLSetSyncParameters(SYNC_MODE_MTC_IN, rate, offset, TheSettings.SyncSMPTEType, static_cast<int32_t>(start - offset),
                       -1);
  st.largestDeviation = 1.0;
  PlaySpeed = 1.0;
  SyncLocateAndPreload(st.locate);
}

// Unlike the clock's stop this does not ask for the running bit, so a start that is only armed is
// dropped as well.
void OnSmpteStopped() {
  if (FileRenderRunning()) return;
  auto& st = S();
  StopEverything();
  if (Flags() & SYNC_CHASE_LOCK) PlaySpeed = 1.0;
  st.lastSecond = 0;
  st.startCode = 0;
  Flags() &= ~(SYNC_SMPTE_RUNNING | SYNC_SMPTE_ARMED);
  Status(0, "SMPTE stopped");
  st.frameCounter = 0;
}

// Makes things ready without starting the master's part: SynchronisedStart later sets the prepared
// units going. It does nothing while playback is already on, so a master's start cannot move it.
void SyncLocateAndPreload(int32_t position) {
  if (IsPlaying || FileRenderRunning()) return;
  ProjektInfo* p = CurrentProjekt;
  const bool recordWaits = InRecordModeNow() && WaitingForSync();
  if (p && p->pi_Size != 0) {
    p->pi_PlayOptions = PLAYOPT_ONCE;
    LocateRange(p, position);
    // In record mode the project is prepared only if the waiting recording is to be accompanied by
    // playback.
    if (!InRecordModeNow() || (recordWaits && PlayWhileRecord())) {
      if (TheRecordUiState.openDialog) TheRecordUiState.openDialog->SuspendInputMonitor();
      // At or past the end nothing is played, but a waiting recording below is still made ready.
      if (position < p->pi_Size) {
        PlaySpeed = 1.0;
        // When playback cannot be prepared, the recording is not readied either.
        if (!PreparePlay(p)) {
          StopPlay();
          return;
        }
        IsPlaying = 1;
        ShowTransportPlayState(p);
        DLLSendRWPStatus(0);
      }
    }
    if (recordWaits) {
      const int32_t rwp = PlayWhileRecord() ? 1 : 0;
      if (TheRecordUiState.openDialog) {
        if (TheRecordUiState.openDialog->StartSyncedRecording()) {
          IsRecording = 1;
          DLLSendRWPStatus(rwp);
        }
      } else if (TheRecordUiState.multiDialogOpen) {
        StartSyncedMultiTrackRecording();
        IsRecording = 1;
        DLLSendRWPStatus(rwp);
      }
    }
    return;
  }
  // Reached with no project or an empty one, where there is nothing to locate or play.
  if (recordWaits && TheRecordUiState.openDialog) {
    TheRecordUiState.openDialog->StartSyncedRecording();
    IsRecording = 1;
    DLLSendRWPStatus(0);
  }
}

// Moves the start down to a point the outgoing protocol can name and returns it; the caller must
// play from the returned position, or the slave will be off by the difference. Time code goes
// first if both output bits are set.
int32_t SyncStartOutput(ProjektInfo* p, int32_t position) {
  if (!p || p->pi_Rate <= 0) return position;
  const int32_t rate = p->pi_Rate;
  auto moveSelection = [p](int32_t to) {
    RangeInfo r = p->pi_RangeInfo;
    // A point stays a point. A real range keeps its right edge unless the new left edge would pass
    // it.
    const bool point = r.ri_Left == r.ri_Right;
    r.ri_Left = to;
    if (point || r.ri_Right < to) r.ri_Right = to;
    SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
  };
  if (Flags() & SYNC_MTC_OUT) {
    // Integer division drops to the whole second: sample 100000 at 44100 is second 2, so with a
    // factor of 1 playback moves to 88200.
    const int64_t seconds = position / rate;
    const auto at = static_cast<int64_t>(static_cast<double>(seconds * 1000) * rate * 0.001);
    const auto moved = static_cast<int32_t>(static_cast<double>(at) * SyncFX());
    moveSelection(moved);
    static const int kRateCodes[4] = {0, 2, 4, 6};
    DLLSetSyncParameters(SYNC_MODE_MTC_OUT, rate, SyncOutputTempo(), kRateCodes[S().frameRateIndex & 3],
                         static_cast<int32_t>(TheSettings.SyncSMPTEOffset + seconds * 1000), SyncVelocityArgument());
    return moved;
  }
  if (Flags() & SYNC_CLOCK_OUT) {
    const int32_t tempo = SyncOutputTempo();
    // Whole sixteenth notes: sample 100000 at 44100 is 2267 ms, which at tempo 120 gives 18.
    // Calculated back, that is 2250 ms or sample 99225.
    const int64_t songPosition = int64_t{position} * 1000 / rate * tempo / 15000;
    S().lastSongPositionSent = static_cast<int32_t>(songPosition);
    const uint32_t lsb = songPosition & 0x7F, msb = (songPosition >> 7) & 0x7F;
    // The song position has to go out before the continue code, which takes it up. At position 0
    // the start code is sent, since that one begins at the top.
    DLLMidiOutSend(0xF2 | lsb << 8 | msb << 16, MIDI_PORT_CLOCK);
    DLLMidiOutSend(songPosition != 0 ? 0xFB : 0xFA, MIDI_PORT_CLOCK);
    const double ms = static_cast<double>(songPosition) * 15000.0 / tempo;
    const auto at = static_cast<int64_t>(ms * rate * 0.001);
    const auto moved = static_cast<int32_t>(static_cast<double>(at) * SyncFX());
    moveSelection(moved);
    DLLSetSyncParameters(SYNC_MODE_CLOCK_OUT, rate, tempo, 0, 0, SyncVelocityArgument());
    return moved;
  }
  return position;
}

void SyncOutputStarted() {
  if (Flags() & (SYNC_MTC_OUT | SYNC_CLOCK_OUT)) MidiSyncOutputStart(MsgClockNowNs());
}

// The stop byte is only for a clock slave; the output itself is stopped in every case.
void SyncStopClockOutput() {
  if (Flags() & SYNC_CLOCK_OUT) DLLMidiOutSend(0xFC, MIDI_PORT_CLOCK);
  MidiSyncOutputStop();
}

// Closes by the port numbers in the settings, so it must run before new numbers are stored there.
// SyncDialogRules does so in its constructor, ahead of OnOK.
void CloseMidiSyncPorts() {
  DLLTimerStop(0, 0);
  DLLMidiOutClose(TheSettings.SyncMidiOut, MIDI_PORT_CLOCK);
  DLLMidiOutClose(TheSettings.SyncSMPTEOut, MIDI_PORT_MTC);
  DLLMidiInStop();
  DLLMidiInClose();
}

}  // namespace midisync
