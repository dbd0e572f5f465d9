/*
 * Runs the output units that play a project or an effect test through the waveOut devices. A unit
 * passes through set-up (device opened, ring of buffers allocated), preload (device paused, ring
 * filled and queued), start, stop and close, and pu_State tells which step it has reached. While
 * it plays, the completion of a buffer arrives as a message in WomData, which moves the clock and
 * cursor, checks for a stop and has the buffer refilled and written again. The master unit keeps
 * the clocks in ThePlayBase for the whole run, and the units borrow their scratch buffers from
 * there too. StopRequest and IsPlaying are shared by the run, so stopping must happen while
 * IsPlaying is still set.
 */
#include "engine/mixtofile.h"
#include "engine/playunit.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/physrender.h"
#include "engine/playcontrol.h"
#include "engine/services/control.h"
#include "engine/services/effects.h"
#include "engine/services/mixer.h"
#include "engine/services/oscillograph.h"
#include "engine/services/plugins.h"
#include "engine/services/recording.h"
#include "engine/services/sync.h"
#include "engine/services/video.h"
#include "engine/services/vip_play.h"
#include "engine/state.h"
#include "model/store/pagecache.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/store/samplebuf.h"
#include "model/base/settings.h"
#include "model/project/viptypes.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "res/text.h"

namespace {

constexpr char kPlay[] = "PLAY";
// The header size passed to the waveOut prepare, write and unprepare calls here; the headers
// themselves are allocated and freed with sizeof(WAVEHDR).
constexpr uint32_t kHeaderSize = 32;
// Upper limit of WaitDelivering on the real clock, so that a device that never hands its buffers
// back cannot hang the ui thread.
constexpr int32_t kWaitMs = 2000;

// Cut to 32 bits, so it wraps after about 49 days; the differences taken from it are unsigned and
// come out right across one wrap.
uint32_t NowMs() { return static_cast<uint32_t>(MsgClockNowMs()); }

void Status(int pane, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Status(int pane, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Ui().ShowStatusText(pane, text);
}

std::string DeviceName(int32_t device) {
  WAVEOUTCAPS caps;
  return waveOutGetDevCapsA(device, &caps) == MMSYSERR_NOERROR ? caps.szPname : std::string();
}

std::string ErrorText(MMRESULT error) {
  std::string reason;
  waveOutGetErrorTextA(error, &reason);
  // A driver's text goes into a message box, so its length is capped.
  if (reason.size() > 300) reason.resize(300);
  return reason;
}

// A unit whose close the device refused still owns its device and buffers: a
// new set-up over it would lose them.
bool IsStillOpen(const PlayUnit* unit) { return unit->pu_State != 0 || unit->pu_WaveOut || unit->pu_Buffers[0]; }

// Device -1 and the internal AUX units have no waveOut handle: they get sample buffers but no
// headers, and the device calls are skipped for them.
bool HasDevice(const PlayUnit* unit) { return unit->pu_Device != -1 && !IsInternalAuxUnit(unit); }

// In AUX mode the device index alone decides and p is not looked at, which takes in the internal
// AUX units that IsUnitOfProjekt does not list.
bool StopsWithProjekt(ProjektInfo* p, int index) {
  return PlayMode == PLAYMODE_AUX ? IsMasterOrAuxDevice(index) != 0 : IsUnitOfProjekt(p, index) != 0;
}

// No unit of the run has a buffer out.
bool NothingQueued(ProjektInfo* p) {
  // Single play has only unit 0, and WomData has already found that unit's own count at zero
  // before it asks.
  if (PlayMode == PLAYMODE_SINGLE) return true;
  for (int i = 0; i < kPlayUnitCount; ++i)
    if (IsTouchedUnit(i) && PlayUnits[i].pu_State == PU_STATE_PLAYING && PlayUnits[i].pu_Queued > 0 &&
        StopsWithProjekt(p, i))
      return false;
  return true;
}

// ClosePlayUnit computes the size again from the same fields to free the buffer, so pu_BufferBytes
// must not change while the buffers exist.
int64_t BufferAllocBytes(const PlayUnit* unit) { return static_cast<int64_t>(unit->pu_BufferBytes) + 1000; }
// Every frame the fastest speed consumes, as 16-bit stereo even for a
// one-channel unit (a VIP renders stereo and plays the left side).
int64_t VarispeedAllocBytes(const PlayUnit* unit) {
  // With 1000 frames, mono gives max(4000, 8008) + 1000 = 9008 bytes, and stereo max(8000, 8008) +
  // 1000, the same. Freed by the same formula, so pu_SamplesPerBuffer must stay as it was at
  // allocation.
  return std::max<int64_t>(2 * static_cast<int64_t>(unit->pu_BufferBytes),
                           8 * (static_cast<int64_t>(unit->pu_SamplesPerBuffer) + 1)) +
         1000;
}

// The bytes one HD read can ask for: every frame a buffer may consume at the
// fastest speed, of an interleaved stereo track of 4-byte samples.
int64_t ReadBufferBytes(const PlayUnit* unit) {
  // For 1000 frames this is 2004 frames * 2 channels * 4 bytes + 2048 = 18080 bytes.
  return (2 * static_cast<int64_t>(unit->pu_SamplesPerBuffer) + 4) * 2 * 4 + 2048;
}

// Skips the slots between the counted devices and the two extra units; they are never set up in a
// run.
template <typename F>
void ForEachUnit(F f) {
  for (int i = 0; i < kPlayUnitCount; ++i)
    if (IsTouchedUnit(i)) f(&PlayUnits[i]);
}

// Waits, delivering messages, until done() or kWaitMs have passed. On the
// simulated clock (or inside a delivery, where nothing more can be
// delivered) it waits only for what is already queued.
int32_t WaitDelivering(bool (*done)()) {
  // The result is the time waited, not whether done() came true: after a timeout a caller has to
  // ask again.
  const int64_t start = MsgClockNowMs();
  while (!done()) {
    const int delivered = PumpMessages();
    // Asked again after the delivery, so that the message that completes the wait ends it without
    // a sleep or a timeout check.
    if (done()) break;
    // Simulated time need not advance in this loop, so the time limit might never be reached; an
    // empty queue ends the wait instead.
    if (IsSimulatedClock() || IsPumpingMessages()) {
      if (delivered == 0) break;
      continue;
    }
    if (MsgClockNowMs() - start > kWaitMs) break;
    // Gives the device a moment when the queue was empty; while messages keep coming the loop does
    // not sleep.
    if (delivered == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return static_cast<int32_t>(MsgClockNowMs() - start);
}

bool QueuesEmpty() { return ArePlayQueuesEmpty() != 0; }

// Shared scratch buffer of at least bytes: allocated by the first unit that
// needs it, lent to the later ones.
template <typename T>
T* Borrow(T** shared, int64_t* sharedBytes, int64_t bytes) {
  // A larger buffer than asked for serves as well. One that is too small gives null and fails the
  // set-up, because growing it would leave the units that already borrowed it with a dead pointer.
  if (*shared && *sharedBytes >= bytes) return *shared;
  if (*shared) return nullptr;  // lent out smaller: every unit is closed before a new size
  *shared = static_cast<T*>(MyAllocGlobalPtr(bytes, MEMTYPE_BUFFER));
  *sharedBytes = *shared ? bytes : 0;
  return *shared;
}

// Frees with the size recorded by Borrow and clears both values, so a second call does nothing and
// the next Borrow allocates anew.
template <typename T>
void FreeShared(T** shared, int64_t* bytes) {
  if (*shared) MyFreeGlobalPtr(*shared, *bytes, MEMTYPE_BUFFER);
  *shared = nullptr;
  *bytes = 0;
}

// Call this only when no open unit still holds a borrowed pointer; ClosePlayUnit checks that by
// looking at the state of the other units.
void FreeSharedScratch() {
  PlayBase& b = ThePlayBase;
  FreeShared(&b.sb_MixScratch, &b.sb_MixScratchBytes);
  FreeShared(&b.sb_IntScratch, &b.sb_IntScratchBytes);
  for (int i = 0; i < 2; ++i) FreeShared(&b.sb_ChannelBuffers[i], &b.sb_ChannelBufferBytes[i]);
}

// Writes the pages of the files the project plays from, so that playback
// reads what the cache holds.
void FlushProjektPages(ProjektInfo* p) {
  // For a physical project the first track's flag decides for the whole project. A VIP is searched
  // object by object, since its objects can mix RAM and HD samples; a sample used by two objects
  // is simply passed twice.
  if (p->pi_Kind == PROJEKT_PHYSICAL) {
    SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
    if (first && (first->si_Flags & MEM_HD)) WriteAllPagesForPI(p);
    return;
  }
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Sample && (o->ple_Sample->si_Flags & MEM_HD)) WriteAllPagesForSI(o->ple_Sample);
}

// Playing along with a VIP recording ends with the play: the stops that WomData finds itself do
// not go through StopPlay, so the recording is ended here.
void StopRecordAlong() {
  ProjektInfo* p = PlayProjekt;
  if (p && p->pi_Kind == PROJEKT_VIRTUAL && (TheSettings.Flags & FLAGS_VIP_RECORD_MODES)) {
    MultiRecordPlay = 0;
    StopMultiTrackRecording();
  }
}

// Multi-device and AUX runs show the sum over their units, so three units at 0.2 read 60.00 %. The
// warning needs both a load above 1 and an underrun on this unit; in single play its text depends
// on the effect being tested.
void ShowLoad(PlayUnit* unit) {
  ProjektInfo* p = unit->pu_Projekt;
  float load = unit->pu_Load;
  const char* form = "DSP: %.2f %% ";
  int warning = 300;
  if (p && p->pi_Kind == PROJEKT_VIRTUAL && p->pi_CardMode > VIPCARDS_SINGLE) {
    form = "MDSP: %.2f %% ";
    load = 0;
    for (int i = 0; i < kPlayUnitCount; ++i)
      if (IsTouchedUnit(i) && IsUnitOfProjekt(p, i)) load += PlayUnits[i].pu_Load;
  } else if (PlayMode != PLAYMODE_SINGLE) {
    form = "ADSP: %.2f %% ";
    load = 0;
    for (int i = 0; i < kPlayUnitCount; ++i)
      if (IsTouchedUnit(i) && IsMasterOrAuxDevice(i)) load += PlayUnits[i].pu_Load;
  } else {
    switch (unit->pu_SourceMode) {
      case PU_TEST_PARAEQ:
      case PU_TEST_GRAFEQ:
      case PU_TEST_DYNAMICS: warning = 316; break;
      case PU_TEST_FFTFILTER:
      case PU_TEST_NOISERED: warning = 317; break;
      default: break;
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, form, static_cast<double>(load) * 100.0);
  std::string shown = text;
  if (load > 1.0f && unit->pu_Underruns != 0) shown += ResText(warning);
  Ui().ShowStatusText(0, shown);
}

// Compares the time spent on refills with the time the buffers last. Three refills of 5, 7 and 6
// ms with 20 ms buffers give 18 / (20 * 3) = 0.3, shown as 30 %. WomData must have set
// pu_ReturnTime before the refill and calls this after it.
void MeasureLoad(PlayUnit* unit) {
  const uint32_t now = NowMs();
  // The first completion after a preload only marks the start; it is not counted in the average.
  if (unit->pu_RefillTime == 0) {
    unit->pu_RefillTime = now;
    return;
  }
  unit->pu_RefillTime = now;
  unit->pu_LoadCount += 1;
  unit->pu_LoadMs += static_cast<int32_t>(unit->pu_RefillTime - unit->pu_ReturnTime);
  // A buffer shorter than a millisecond still takes time to play.
  const int32_t bufferMs = std::max<int32_t>(1, unit->pu_BufferMs);
  unit->pu_Load = static_cast<float>(unit->pu_LoadMs) / static_cast<float>(bufferMs * unit->pu_LoadCount);
  // The average restarts once per round of the ring, when buffer 0 was the one refilled, and only
  // then does the master update the display.
  if (unit->pu_RingIndex == 0) {
    unit->pu_LoadCount = 0;
    unit->pu_LoadMs = 0;
    if (unit->pu_Master) ShowLoad(unit);
  }
}

// Drops the count that ClosePlayUnits returns, to fit the hook's type.
void CloseAllPlayUnitsHook() { ClosePlayUnits(); }

// The output devices' names as counted at start-up.
std::vector<std::string>& OutputNames() { return TheEngineState.outputNames; }

}  // namespace

// The pointer leads into the stored list and holds until InitPlayUnits counts the devices again. A
// device that would not tell its name has an empty string here, an index out of range gives null.
const char* EngineGetWaveOutDeviceName(int index) {
  const auto& names = OutputNames();
  return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)].c_str() : nullptr;
}

// The settings are limited where they are used, here and in the four functions below, so a value
// out of range in TheSettings stays as it is but never reaches an allocation.
int32_t PlayBufferCount() { return std::clamp<int32_t>(TheSettings.BufferNumber, kMinBufferNumber, kMaxPlayBuffers); }
int32_t RamBufferSamples() { return std::clamp<int32_t>(TheSettings.RamBuffer, kMinSamplesPerBuffer, kMaxRamBuffer); }
int32_t TestBufferSamples() {
  return std::clamp<int32_t>(TheSettings.TestBuffer, kMinSamplesPerBuffer, kMaxSamplesPerBuffer);
}
int32_t StudioBufferSamples() {
  return std::clamp<int32_t>(TheSettings.StudioBuffer, kMinSamplesPerBuffer, kMaxSamplesPerBuffer);
}
int32_t RealtimeBufferSamples() {
  return std::clamp<int32_t>(TheSettings.RealtimeBuffer, kMinSamplesPerBuffer, kMaxSamplesPerBuffer);
}

int IsTouchedUnit(int index) {
  // With two devices the touched units are 0, 1 and the two slots after the last possible device.
  // Without a sample base only those two remain.
  const int devices = TheSampleBase ? std::clamp(TheSampleBase->sb_WaveOutDevices, 0, kMaxWaveOutDevices) : 0;
  return (index >= 0 && index < devices) || index == kMaxWaveOutDevices || index == kMaxWaveOutDevices + 1;
}

void InitPlayUnits() {
  // Closes before the structures are overwritten, since they hold the only pointers to buffers and
  // handles. All slots are walked, as the device count may differ from the one the units were
  // opened under.
  for (int i = 0; i < kPlayUnitCount; ++i)
    if (PlayUnits[i].pu_State != 0 || PlayUnits[i].pu_Buffers[0]) ClosePlayUnit(&PlayUnits[i]);
  // Must come before ThePlayBase is cleared below, which would lose the scratch pointers.
  FreeSharedScratch();
  for (int i = 0; i < kPlayUnitCount; ++i) {
    PlayUnits[i] = PlayUnit{};
    // StopProjektPlayUnits and StopPlayUnitsAndWait find a unit's device number through pu_Index,
    // so the reset has to write it again.
    PlayUnits[i].pu_Index = i;
  }
  ThePlayBase = PlayBase{};
  IsPlaying = StopRequest = 0;
  PlaySpeed = 1.0;
  ScrubActive = JogSpeedActive = SpaceToggleState = SpaceReleased = 0;
  PlayMode = PLAYMODE_SINGLE;
  PlayProjekt = nullptr;
  const int32_t devices = static_cast<int32_t>(waveOutGetNumDevs());
  // IsTouchedUnit reads this count; until it is set the device units are passed over.
  if (TheSampleBase) TheSampleBase->sb_WaveOutDevices = devices;
  OutputNames().clear();
  for (int32_t d = 0; d < devices; ++d) OutputNames().push_back(DeviceName(d));
  SetCloseAllPlayUnitsHook(&CloseAllPlayUnitsHook);
}

// The caller sets pu_Master and PlayMode first, because both are read here. The set-up refuses an
// empty project or a unit still open. On failure it gives 0 and has released what it took.
int SetupProjektPlayUnit(PlayUnit* unit, ProjektInfo* p, int32_t device, MsgWindow callbackWnd) {
  if (!unit || !p || p->pi_Size <= 0 || IsStillOpen(unit)) return 0;
  unit->pu_Projekt = p;
  PlayProjekt = p;
  CurrentProjekt = p;
  unit->pu_Vari16 = VarispeedState{};
  unit->pu_Vari24 = VarispeedState{};
  unit->pu_SourceMode = PU_PROJEKT;
  unit->pu_Unity = 0;
  // Zero marks a unit that plays live: UpdatePlayWindow and UnitPlayOptions then follow the
  // project's range and options instead of the unit's own.
  unit->pu_RenderEnd = 0;
  unit->pu_RenderOptions = 0;
  // These clocks belong to the whole run. Only the master resets them; the other units share them.
  if (unit->pu_Master) {
    ThePlayBase.sb_AnchorMs = 0;
    ThePlayBase.sb_DevicePos = 0;
    ThePlayBase.sb_OutClock = 0;
  }
  unit->pu_SampleCount = 0;
  if (unit->pu_Master && p->pi_Kind == PROJEKT_VIRTUAL) ClearStripDelays(p);
  FlushProjektPages(p);

  const int tracks = TrackCount(p);
  unit->pu_FirstTrack = 0;
  unit->pu_EndTrack = tracks;
  if (p->pi_Kind == PROJEKT_VIRTUAL)
    unit->pu_Channels = p->pi_VIPTypeRow ? std::clamp(p->pi_VIPTypeRow->vt_OutputChannels, 1, 2) : 2;
  else
    unit->pu_Channels = (tracks > 1 || (p->pi_Mode & MEM_STEREO)) ? 2 : 1;
  unit->pu_Device = device;
  unit->pu_SampleFormat = PU_FORMAT_16;
  unit->pu_Bits = 16;
  unit->pu_BytesPerSample = 2;
  unit->pu_Rate = p->pi_Rate;
  unit->pu_TrackCount = tracks;
  unit->pu_StorageFlags = p->pi_Mode;
  unit->pu_CallbackWnd = callbackWnd;
  // No free count is ever -1, so the first completion on the master always shows the buffer
  // status.
  unit->pu_ShownFree = unit->pu_MaxFree = -1;
  unit->pu_Underruns = 0;
  unit->pu_BufferCount = PlayBufferCount();
  ThePlayBase.sb_PlayRate = p->pi_Rate;
  Ui().ShowStatusText(2, "16 Bit Playback!");

  unit->pu_WaveOut = nullptr;
  for (int i = 0; i < kMaxPlayBuffers; ++i) unit->pu_Buffers[i] = nullptr;
  // Opened before the buffers are allocated, because preparing their headers needs the handle.
  // After a refusal the state is still 0 and nothing has to be released.
  if (HasDevice(unit) && !OpenPlayDevice(unit)) return 0;
  // From here the unit counts as open: a nonzero state keeps the shared scratch alive when another
  // unit closes, and lets ClosePlayUnits find this one.
  unit->pu_State = PU_STATE_SETUP;

  int32_t n;
  if (p->pi_Kind == PROJEKT_VIRTUAL)
    n = StudioBufferSamples();
  else
    n = UsesHDSamples(p) ? TestBufferSamples() : RamBufferSamples();
  unit->pu_SamplesPerBuffer = unit->pu_SourceSamples = n;
  // 4410 frames at 44100 Hz last 100 ms. The fraction is cut off, so a very short buffer gives 0,
  // which MeasureLoad raises to 1.
  unit->pu_BufferMs = static_cast<int32_t>(ResetLoadStats(unit));
  unit->pu_BufferBytes = unit->pu_Channels * 2 * n;
  ResetTrackMeters(p, 1, n);
  // Needs pu_BufferBytes, pu_SamplesPerBuffer and pu_BufferCount from above; it closes the unit
  // itself when memory runs out.
  if (!AllocPlayBuffers(unit)) return 0;

  PlayBase& b = ThePlayBase;
  // A VIP's object buffer, float mix and track scratch take the largest
  // piece (every frame the fastest speed consumes, and one) in floats.
  const bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
  // For 1000 frames a VIP takes 16 * 1001 + 1000 = 17016 bytes and a physical project 9000. The
  // units of one run use the same frame count, so what the first one allocates is large enough for
  // the later ones.
  const int64_t scratch = vip ? 16 * (static_cast<int64_t>(n) + 1) + 1000 : 8 * static_cast<int64_t>(n) + 1000;
  // A physical project with a single track, mono or interleaved, needs one channel buffer only.
  const int buffers = vip ? 2 : std::min(unit->pu_EndTrack - unit->pu_FirstTrack, 2);
  for (int i = 0; i < buffers; ++i) {
    unit->pu_ChannelBufferBytes[i] = 4 * n;
    unit->pu_ChannelBuffers[i] = Borrow(&b.sb_ChannelBuffers[i], &b.sb_ChannelBufferBytes[i], scratch);
    if (!unit->pu_ChannelBuffers[i]) {
      ClosePlayUnit(unit);
      return 0;
    }
  }
  unit->pu_MixScratchBytes = 8 * n;
  unit->pu_MixScratch = Borrow(&b.sb_MixScratch, &b.sb_MixScratchBytes, scratch);
  unit->pu_IntScratchBytes = 8 * n;
  unit->pu_IntScratch = Borrow(&b.sb_IntScratch, &b.sb_IntScratchBytes, scratch);
  if (!unit->pu_MixScratch || !unit->pu_IntScratch) {
    ClosePlayUnit(unit);
    return 0;
  }
  // Left until the buffers are in place, so a set-up that ran out of memory marks no track.
  MarkTracksPlaying(unit);
  // The units that play AUX sends carry no mix of their own.
  const bool auxUnit = PlayMode != PLAYMODE_SINGLE && GetAuxOfDevice(device) != 0;
  // FinishMixToFile is the counterpart, called when the unit stops.
  if (vip && HasDevice(unit) && !auxUnit && !SetupMixToFile(unit)) {
    ClosePlayUnit(unit);
    return 0;
  }
  return 1;
}

// The set-up for effect tests: no shared scratch is borrowed and no track is marked, and p may be
// null. The caller chooses the source mode, by which SendOneBuffer picks the test renderer.
int SetupPlayUnit(PlayUnit* unit, int32_t device, MsgWindow callbackWnd, int32_t channels, int32_t bufferCount,
                  int32_t n, int32_t rate, int32_t sourceMode, ProjektInfo* p) {
  if (!unit || IsStillOpen(unit)) return 0;
  unit->pu_Projekt = p;
  unit->pu_Rate = rate;
  unit->pu_TrackCount = 0;
  unit->pu_Device = device;
  unit->pu_StorageFlags = 0;
  unit->pu_CallbackWnd = callbackWnd;
  unit->pu_Bits = 16;
  unit->pu_Underruns = 0;
  // At least one buffer, and no more than the fixed arrays in the unit hold.
  unit->pu_BufferCount = std::clamp(bufferCount, 1, kMaxPlayBuffers);
  unit->pu_WaveOut = nullptr;
  unit->pu_Channels = std::clamp(channels, 1, 2);
  unit->pu_SourceMode = sourceMode;
  unit->pu_BytesPerSample = 2;
  unit->pu_SampleFormat = PU_FORMAT_16;
  unit->pu_FirstTrack = 0;
  unit->pu_EndTrack = p ? TrackCount(p) : 0;
  unit->pu_ShownFree = unit->pu_MaxFree = -1;
  for (int i = 0; i < kMaxPlayBuffers; ++i) unit->pu_Buffers[i] = nullptr;
  if (HasDevice(unit) && !OpenPlayDevice(unit)) return 0;
  n = std::clamp(n, kMinSamplesPerBuffer, kMaxSamplesPerBuffer);
  unit->pu_SamplesPerBuffer = unit->pu_SourceSamples = n;
  unit->pu_State = PU_STATE_SETUP;
  unit->pu_BufferMs = static_cast<int32_t>(ResetLoadStats(unit));
  unit->pu_BufferBytes = n * unit->pu_Channels * 2;
  return AllocPlayBuffers(unit);
}

// Gives the length of one buffer in milliseconds, or 0 without a valid rate. pu_SourceSamples and
// pu_Rate must be set before the call.
double ResetLoadStats(PlayUnit* unit) {
  unit->pu_LoadCount = 0;
  unit->pu_LoadMs = 0;
  if (unit->pu_Rate <= 0) return 0;
  return static_cast<double>(unit->pu_SourceSamples) / unit->pu_Rate * 1000.0;
}

int OpenPlayDevice(PlayUnit* unit) {
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<uint16_t>(unit->pu_Channels);
  f.nSamplesPerSec = static_cast<uint32_t>(unit->pu_Rate);
  // 16-bit stereo gives 4 bytes per frame, and at 44100 Hz 176400 bytes per second below.
  f.nBlockAlign = static_cast<uint16_t>(unit->pu_Channels * unit->pu_BytesPerSample);
  f.wBitsPerSample = static_cast<uint16_t>(unit->pu_Bits);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
  int id = 61230;
  // Asks about the format first without opening anything; the id then tells a refused format from
  // a device that would not open, and picks the message.
  MMRESULT r = waveOutOpen(nullptr, unit->pu_Device, &f, 0, 0, WAVE_FORMAT_QUERY);
  if (r == MMSYSERR_NOERROR) {
    id = 61359;
    // CALLBACK_WINDOW makes completions arrive as messages at the callback window, so WomData runs
    // on the ui thread and needs no lock against the refill.
    r = DLLwaveOutOpen(unit, &unit->pu_WaveOut, unit->pu_Device, &f, unit->pu_CallbackWnd, 0, CALLBACK_WINDOW);
  }
  if (r == MMSYSERR_NOERROR) return 1;
  // Later code takes a non-null handle for an open device.
  unit->pu_WaveOut = nullptr;
  MessageBoxTextHelp(FillResText(id, {DeviceName(unit->pu_Device), ErrorText(r)}), id);
  return 0;
}

int AllocPlayBuffers(PlayUnit* unit) {
  const bool device = HasDevice(unit);
  for (int i = 0; i < unit->pu_BufferCount; ++i) {
    WaveInstance* wi = nullptr;
    WAVEHDR* header = nullptr;
    if (device) {
      wi = static_cast<WaveInstance*>(MyAllocFixedPtr(sizeof(WaveInstance), MEMTYPE_WHDR));
      // Stored in the unit before the null check, so that ClosePlayUnit frees a ring that was only
      // partly built.
      unit->pu_WaveInstances[i] = wi;
      header = static_cast<WAVEHDR*>(MyAllocFixedPtr(sizeof(WAVEHDR), MEMTYPE_WHDR));
      unit->pu_WaveHeaders[i] = header;
      if (!wi || !header) {
        ClosePlayUnit(unit);
        return 0;
      }
      wi->wi_Header = header;
      // The header carries its WaveInstance, and that its unit and index: this is how a
      // completion, which brings only the header, finds what to refill.
      header->dwUser = reinterpret_cast<uintptr_t>(wi);
      wi->wi_Unit = unit;
      wi->wi_Index = static_cast<int16_t>(i);
      // 0 means not on the device, 1 written, 2 handed back. WomData accepts only a buffer in
      // state 1.
      wi->wi_State = 0;
    }
    unit->pu_Buffers[i] = static_cast<int16_t*>(MyAllocFixedPtr(BufferAllocBytes(unit), MEMTYPE_BUFFER));
    if (!unit->pu_Buffers[i]) {
      ClosePlayUnit(unit);
      return 0;
    }
    if (device) {
      wi->wi_WaveOut = unit->pu_WaveOut;
      wi->wi_Data = unit->pu_Buffers[i];
      header->lpData = reinterpret_cast<char*>(unit->pu_Buffers[i]);
      header->dwBufferLength = static_cast<uint32_t>(unit->pu_BufferBytes);
      header->dwBytesRecorded = 0;
      header->dwFlags = 0;
      header->dwLoops = 0;
      header->lpNext = nullptr;
      header->reserved = 0;
      // A failure is only reported here; the pass at the end tries again, and SendOneBuffer once
      // more before it writes.
      if (MMRESULT r = waveOutPrepareHeader(unit->pu_WaveOut, header, kHeaderSize))
        Status(1, "E: %ld DN %ld  i#%ld", static_cast<long>(r), static_cast<long>(unit->pu_Device),
               static_cast<long>(i));
    }
  }
  unit->pu_VarispeedBuffer = static_cast<int16_t*>(MyAllocGlobalPtr(VarispeedAllocBytes(unit), MEMTYPE_BUFFER));
  if (!unit->pu_VarispeedBuffer) {
    ClosePlayUnit(unit);
    return 0;
  }
  // The HD readers read through this one buffer: nothing is allocated while
  // playing.
  if (unit->pu_Projekt && unit->pu_Projekt->pi_Kind == PROJEKT_PHYSICAL && UsesHDSamples(unit->pu_Projekt)) {
    // The size is kept in the unit because freeing the buffer needs it.
    unit->pu_ReadBufferBytes = ReadBufferBytes(unit);
    unit->pu_ReadBuffer = static_cast<uint8_t*>(MyAllocGlobalPtr(unit->pu_ReadBufferBytes, MEMTYPE_TEMP));
    if (!unit->pu_ReadBuffer) {
      ClosePlayUnit(unit);
      return 0;
    }
  }
  if (device)
    for (int i = 0; i < unit->pu_BufferCount; ++i)
      if (!IsWaveHeaderPrepared(unit->pu_WaveHeaders[i]))
        if (MMRESULT r = waveOutPrepareHeader(unit->pu_WaveOut, unit->pu_WaveHeaders[i], kHeaderSize))
          Status(1, "E2: %ld DN %ld  i#%ld", static_cast<long>(r), static_cast<long>(unit->pu_Device),
                 static_cast<long>(i));
  return 1;
}

// Brings a unit that was set up to the point where StartAOU only has to release the device. With
// fill 0 the ring stays empty and filling it is left to the caller.
int PreloadPlayUnit(PlayUnit* unit, int fill) {
  if (!unit) return 0;
  ProjektInfo* p = unit->pu_Projekt;
  if (unit->pu_Master) RunAllChains(p);
  unit->pu_Queued = 0;
  // Unset: the play window puts it at its start, or at its end backwards.
  unit->pu_RenderPos = -1;
  StopRequest = 0;
  Ui().IsKeyDown(VK_ESCAPE);
  Ui().IsKeyDown(VK_SPACE);
  // Play is often started with the space bar: WomData obeys Space only after it has seen the key
  // up once, so the press that started play does not stop it.
  SpaceReleased = 0;
  // Kept to undo the change if the preload fails. State 1 makes the next toggle stop the run.
  const int32_t toggleBefore = SpaceToggleState;
  if (SpaceToggleState == 0) SpaceToggleState = 1;
  unit->pu_RingIndex = 100;
  unit->pu_DrawnPos = -1;
  unit->pu_PlayPos = -1;
  // Tells MeasureLoad that no refill of this run has been timed yet.
  unit->pu_RefillTime = 0;
  if (unit->pu_Master && p) {
    SyncStartOutput(p, p->pi_RangeInfo.ri_Left);
    ResetAutomationSendState(p);
  }
  // Paused before the first write, so the ring fills silently and the sound begins only at
  // StartAOU.
  if (!IsInternalAuxUnit(unit) && unit->pu_WaveOut) DLLwaveOutPause(unit, unit->pu_WaveOut);
  if (fill && !IsInternalAuxUnit(unit) && unit->pu_WaveOut) {
    Ui().StartProgress(std::string(ResText(61373)));
    for (int i = 0; i < unit->pu_BufferCount; ++i) {
      Ui().SetProgress(i, unit->pu_BufferCount);
      // Fails when the play window is empty, the render fails or the device refuses the buffer. A
      // window shorter than the ring is no failure: once StopRequest is set, the remaining project
      // buffers go out silent.
      if (!SendOneBuffer(unit->pu_WaveHeaders[i])) {
        // Counted as playing only while the units stop (they stop only a play):
        // nothing started, so nobody is told of a stop.
        IsPlaying = 1;
        StopProjektPlayUnits(p);
        // Cleared before ClosePlayUnits, which would otherwise run StopPlay for a play that never
        // began.
        IsPlaying = 0;
        ClosePlayUnits();
        ClosePlayUnit(unit);
        Ui().EndProgress();
        SpaceToggleState = toggleBefore;
        return 0;
      }
    }
    Ui().EndProgress();
  }
  unit->pu_State = PU_STATE_PRELOADED;
  return 1;
}

// Gives 0 only for a null unit. One that is not preloaded is left alone with a status note and
// still gives 1, so StartAllPlayUnits can go on to the next.
int StartAOU(PlayUnit* unit) {
  if (!unit) return 0;
  if (unit->pu_State != PU_STATE_PRELOADED) {
    Ui().ShowStatusText(1, "StartAOU: Unit is not PreLoaded");
    return 1;
  }
  IsPlaying = 1;
  if (!IsInternalAuxUnit(unit) && unit->pu_WaveOut) DLLwaveOutRestart(unit, unit->pu_WaveOut);
  if (unit->pu_Master) {
    // The play clock starts here at zero and runs on the system time until WomData has a device
    // position to anchor it to.
    ThePlayBase.sb_AnchorTime = ThePlayBase.sb_LastDeviceTime = NowMs();
    ThePlayBase.sb_LastDevicePos = ThePlayBase.sb_DevicePos = 0;
    ThePlayBase.sb_PlayRate = unit->pu_Projekt ? unit->pu_Projekt->pi_Rate : unit->pu_Rate;
  }
  unit->pu_State = PU_STATE_PLAYING;
  return 1;
}

// Fills one buffer and queues it; used by the preload and by each single-unit refill. 0 means the
// run cannot go on with this buffer; the cases with nothing to send give 1.
int SendOneBuffer(WAVEHDR* header) {
  if (!header) return 1;
  auto* wi = reinterpret_cast<WaveInstance*>(header->dwUser);
  if (!wi) {
    InternalError("No WaveInstance in SendOneBuffer", kPlay, 1778);
    return 1;
  }
  wi->wi_Header = header;
  PlayUnit* unit = wi->wi_Unit;
  if (!unit) {
    InternalError("No PU in SendOneBuffer", kPlay, 1773);
    return 1;
  }
  header->lpData = reinterpret_cast<char*>(wi->wi_Data);
  header->dwBufferLength = static_cast<uint32_t>(unit->pu_BufferBytes);
  // There is no device to write to, so the buffer counts as sent.
  if (IsInternalAuxUnit(unit)) return 1;
  ProjektInfo* p = unit->pu_Projekt;
  // Done for each buffer, so a changed range, option or play direction takes effect with the next
  // one. An empty window ends the run and the buffer stays off the device.
  if (!UpdatePlayWindow(unit)) {
    StopRequest = 1;
    return 0;
  }
  // The buffer that came back is the one to fill, whatever left the ring.
  unit->pu_RingIndex = wi->wi_Index;
  switch (unit->pu_SourceMode) {
    case PU_PROJEKT:
      // AddPositionEntries advances sb_OutClock in sixteen rounded steps: for 1000 frames 16 * 62
      // = 992. The clock is therefore remembered here and set to exactly one buffer further below,
      // or the stamps would drift from the device.
      if (unit->pu_Master) ThePlayBase.sb_OutClockBefore = ThePlayBase.sb_OutClock;
      if (!StopRequest) {
        if (!FillOutputBuffer(unit, 1, wi->wi_Index, 0)) {
          StopRequest = 1;
          return 0;
        }
      } else {
        // Sent only to end the run: it must not replay what it held.
        ZeroShorts(wi->wi_Data, unit->pu_BufferBytes);
      }
      if (unit->pu_Master) {
        PlayBase& b = ThePlayBase;
        b.sb_OutClock = b.sb_OutClockBefore + unit->pu_SamplesPerBuffer;
        const int32_t rate = p && p->pi_Rate > 0 ? p->pi_Rate : 44100;
        // Taken as an unsigned 32-bit count, as the position stamps are; 88200 frames at 44100 Hz
        // give 2000 ms.
        b.sb_OutClockMs = static_cast<int32_t>(static_cast<int64_t>(static_cast<uint32_t>(b.sb_OutClock)) * 1000 / rate);
        SendAutomationValues(p, unit->pu_PlayPos, b.sb_OutClockMs);
      }
      unit->pu_SampleCount += unit->pu_SamplesPerBuffer;
      break;
    case PU_TEST_PARAEQ:
    case PU_TEST_GRAFEQ: SendOneBufferEQTest(unit); break;
    case PU_TEST_DYNAMICS: SendOneBufferDynamicsTest(unit); break;
    case PU_TEST_FFTFILTER: SendOneBufferFFTFilterTest(unit); break;
    case PU_TEST_DSP7: SendOneBufferDSP7Test(unit); break;
    case PU_TEST_NOISERED: SendOneBufferNoiseRedTest(unit); break;
    case PU_TEST_PLUGIN: SendOneBufferPlugInTest(unit); break;
    default: break;
  }
  if (p) {
    const RangeInfo& r = p->pi_RangeInfo;
    // The position to show once this buffer has been heard. It is held at the range's right edge:
    // with a range of 1000 to 5000 and a render position of 5200 it is 5000. The two modes that
    // play on past the cut are not held, and without a range only the project's size limits it.
    if (r.ri_Left == r.ri_Right)
      wi->wi_EndPos = std::min(p->pi_Size, unit->pu_RenderPos);
    else if (p->pi_PlayOptions & (PLAYOPT_FROM_CUT_END | PLAYOPT_OVER_CUT))
      wi->wi_EndPos = unit->pu_RenderPos;
    else
      wi->wi_EndPos = std::min(std::max(r.ri_Left, r.ri_Right), unit->pu_RenderPos);
  }
  // Marks the buffer whose return ends the run. The request usually arises while a buffer is
  // filled, long before it is heard, so the stop waits until this one comes back.
  wi->wi_Last = StopRequest;
  if (!IsWaveHeaderPrepared(header)) {
    MMRESULT r = DLLwaveOutPrepareHeader(unit, wi->wi_WaveOut, header, kHeaderSize);
    if (r) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "Cannot Prepare DLLwaveOutPrepareHeader Error #: %ld DeviceNumber #%ld pn #%ld\n",
                    static_cast<long>(r), static_cast<long>(unit->pu_Device), static_cast<long>(unit->pu_RingIndex));
      MessageBoxText(text);
      r = DLLwaveOutPrepareHeader(unit, wi->wi_WaveOut, header, kHeaderSize);
      if (r) {
        std::snprintf(text, sizeof text,
                      "Cannot Prepare Second DLLwaveOutPrepareHeader Error #: %ld DeviceNumber #%ld pn #%ld\n",
                      static_cast<long>(r), static_cast<long>(unit->pu_Device),
                      static_cast<long>(unit->pu_RingIndex));
        MessageBoxText(text);
        return 0;
      }
    }
  }
  // Set before the write, so that the completion finds the buffer marked as out.
  wi->wi_State = 1;
  if (DLLwaveOutWrite(unit, wi->wi_WaveOut, header, kHeaderSize) == MMSYSERR_NOERROR) {
    // Counts the buffers on the device. WomData takes one off per completion, and the waits and
    // end-of-run checks rely on the two staying paired.
    unit->pu_Queued += 1;
    return 1;
  }
  wi->wi_State = 0;
  DLLwaveOutUnprepareHeader(unit, wi->wi_WaveOut, header, kHeaderSize);
  MessageBoxId(61387, MB_OK);
  return 0;
}

// Compares addresses only and never reads the header, so it can be asked about one that has been
// freed meanwhile.
PlayUnit* FindUnitOfHeader(const WAVEHDR* header) {
  if (!header) return nullptr;
  for (int i = 0; i < kPlayUnitCount; ++i) {
    PlayUnit& u = PlayUnits[i];
    for (int k = 0; k < kMaxPlayBuffers; ++k)
      if (u.pu_WaveHeaders[k] == header) return &u;
  }
  return nullptr;
}

// ui thread (the device's completion, delivered through the queue)
void WomData(uint64_t, WAVEHDR* header) {
  // A unit closed since the buffer was handed back took its headers along;
  // a header handed back is always done and was written.
  if (!FindUnitOfHeader(header) || !IsWaveHeaderDone(header)) return;
  auto* wi = reinterpret_cast<WaveInstance*>(header->dwUser);
  if (!wi) {
    InternalError("No WaveInstance while WomData", kPlay, 2238);
    if (JogSpeedActive) PlaySpeed = 0.0;
    return;
  }
  // A completion for a buffer that is not out is dropped, which keeps pu_Queued from being counted
  // down twice.
  if (wi->wi_State != 1) return;
  PlayUnit* unit = wi->wi_Unit;
  if (unit) unit->pu_Queued -= 1;
  wi->wi_State = 2;
  if (!unit) {
    if (JogSpeedActive) PlaySpeed = 0.0;
    return;
  }
  // The count above has already gone down, which is all a stopped unit needs: StopPlayUnitsAndWait
  // waits for it to reach zero.
  if (unit->pu_State == PU_STATE_STOPPED || unit->pu_State == PU_STATE_HALTED) return;
  ProjektInfo* p = unit->pu_Projekt;
  PlayBase& b = ThePlayBase;
  const uint32_t now = NowMs();

  if (IsPlaying && unit->pu_Master && unit->pu_WaveOut) {
    MMTIME t;
    t.wType = TIME_SAMPLES;
    int64_t pos = 0;
    if (waveOutGetPosition(unit->pu_WaveOut, &t, sizeof t) == MMSYSERR_NOERROR)
      pos = t.wType == TIME_BYTES ? static_cast<int64_t>(t.cb) / (unit->pu_Channels * 2) : static_cast<int64_t>(t.sample);
    // Anchors the clock to the device only when the previous reading had passed 120 frames.
    // Position 44100 at 44100 Hz then gives sb_AnchorMs 1000, and GetPlayClock counts on from
    // there.
    if (b.sb_LastDevicePos > 120) {
      const int32_t rate = p && p->pi_Rate > 0 ? p->pi_Rate : std::max(1, unit->pu_Rate);
      b.sb_PlayRate = rate;
      b.sb_DevicePos = pos;
      b.sb_AnchorMs = static_cast<int32_t>(pos * 1000 / rate);
      b.sb_AnchorTime = now;
    }
    b.sb_LastDevicePos = pos;
    b.sb_LastDeviceTime = now;
  }

  if (IsPlaying) {
    if (TheSettings.Flags & FLAGS_CPU_LOAD) unit->pu_ReturnTime = now;
    unit->pu_PlayPos = wi->wi_EndPos;
    if (ScrubActive && p) {
      int32_t sample = 0, mouseX = 0, playX = 0;
      if (ScrubMousePosition(p, unit->pu_PlayPos, &sample, &mouseX, &playX)) {
        if (TheSettings.ScrubbingMode == 0) {
          // The speed grows with the distance between mouse and cursor: 100 to the right plays at
          // 0.5, and 400 reaches the limit of 2. To the left it plays backwards.
          PlaySpeed = (mouseX - playX) * 0.005;
        } else if (TheSettings.ScrubbingMode == 2) {
          // The speed that reaches the mouse within one buffer: 2000 samples ahead with buffers of
          // 4000 gives 0.5.
          PlaySpeed = static_cast<double>(sample - unit->pu_RenderPos) / unit->pu_SamplesPerBuffer;
          ScrubMouseSample = sample;
        }
        PlaySpeed = ClampPlaySpeed(PlaySpeed);
      }
    }
    if (unit->pu_Queued < 0) {
      StopRequest = 1;
      EndPlay(p);
    }
    // The last buffer has been heard, so the run ends by itself. The toggle state returns to 0,
    // otherwise the next press would be taken as a stop.
    if (wi->wi_Last) {
      StopRequest = 1;
      EndPlay(p);
      SpaceToggleState = 0;
      CmSendStop();
      StopRecordAlong();
    }
    if (Ui().IsKeyDown(VK_ESCAPE)) {
      StopRequest = 1;
      unit->pu_PlayPos = -1;
      SpaceToggleState = 0;
      EndPlay(p);
      StopRecordAlong();
    }
    if (!(TheSettings.Flags & FLAGS_NO_SPACE_POLL)) {
      if (Ui().IsKeyDown(VK_SPACE)) {
        if (SpaceReleased == 1) {
          // The same key press can also arrive as a toggle command. State 2 makes
          // ConsumeToggleState swallow it, where it would otherwise start play again.
          if (SpaceToggleState == 1) SpaceToggleState = 2;
          StopRequest = 1;
          unit->pu_PlayPos = -1;
          EndPlay(p);
          StopRecordAlong();
        }
      } else {
        SpaceReleased = 1;
      }
    }
    // After a stop request nothing is refilled: the ring drains until the buffer marked wi_Last
    // returns. The branch is also reached right after one of the stops above.
    if (StopRequest) {
      unit->pu_PlayPos = -1;
      DrawPlayCursor(unit);
    } else {
      if (IsOscillographOpen()) FeedOscillograph(wi->wi_Data, unit->pu_BufferBytes / 4);
      UpdatePlayDisplay(GetMasterPlayUnit(p));
      // The strips follow what is heard: the position the display took, not
      // the render position, which runs a whole ring ahead of the sound (a
      // held control writes in the render, where it is heard).
      if (unit->pu_Master) {
        PlayUnit* master = GetMasterPlayUnit(p);
        if (master && master->pu_PlayPos >= 0) FollowMixerAutomation(unit, master->pu_PlayPos);
      }
      // Units that are refilled together take the same ring index in one step, so that the sends
      // and the master stay aligned; otherwise the unit looks after its own buffer.
      if (PlayMode == PLAYMODE_AUX || (PlayMode == PLAYMODE_MULTIDEVICE && RefillsInLockstep()))
        SendAuxBuffers(wi->wi_Index);
      else
        SendOneBuffer(header);
    }
    // Nothing left on the devices will ever come back: a failed refill, an
    // empty window or refused writes ended the run. Units refilled together
    // wait for each other: one whose ring ran empty meanwhile goes on when a
    // late partner hands its buffer back.
    if (IsPlaying && unit->pu_Queued <= 0 && unit->pu_State == PU_STATE_PLAYING && NothingQueued(p)) {
      StopRequest = 1;
      unit->pu_PlayPos = -1;
      EndPlay(p);
      SpaceToggleState = 0;
    }
  }

  // Starts at 1 for the buffer just returned and adds the others already done but not yet
  // delivered. With four buffers, three more done give 4: the device had nothing left to play, an
  // underrun.
  int32_t free = 1;
  for (int i = 0; i < unit->pu_BufferCount; ++i)
    if (unit->pu_WaveHeaders[i] && unit->pu_WaveHeaders[i] != header && IsWaveHeaderDone(unit->pu_WaveHeaders[i]))
      ++free;
  const bool underrun = free >= unit->pu_BufferCount;
  if (underrun) unit->pu_Underruns += 1;
  if ((unit->pu_Master && free != unit->pu_ShownFree) || underrun) {
    unit->pu_MaxFree = std::max(unit->pu_MaxFree, free);
    Status(1, "Buf: %ld/%ld Max:%ld Err:%ld", static_cast<long>(free), static_cast<long>(unit->pu_BufferCount),
           static_cast<long>(unit->pu_MaxFree), static_cast<long>(unit->pu_Underruns));
    unit->pu_ShownFree = free;
  }
  // Comes after the refill, so the time since pu_ReturnTime covers the rendering.
  if (TheSettings.Flags & FLAGS_CPU_LOAD) MeasureLoad(unit);
  // A jog speed lasts for one completion; the following buffers play at 0 until it is set again.
  if (JogSpeedActive) PlaySpeed = 0.0;
}

// ui thread: the shell's routing of MM_WOM_DONE
void WomData(const Message& m) { WomData(m.wParam, reinterpret_cast<WAVEHDR*>(m.lParam)); }

// Estimates the frame heard now from the last anchor and the time since. An anchor of 1000 ms, 20
// ms ago, at 44100 Hz gives 44982. UpdatePlayDisplay compares it with the stamps made from
// sb_OutClock.
int64_t GetPlayClock() {
  const PlayBase& b = ThePlayBase;
  const uint32_t elapsed = NowMs() - b.sb_AnchorTime;
  return static_cast<int64_t>((static_cast<double>(b.sb_AnchorMs) + elapsed) * b.sb_PlayRate / 1000.0);
}

// The device is touched only while IsPlaying is set, so EndPlay clears that flag after its units
// have stopped. FinishMixToFile runs in either case.
void StopPlayUnit(PlayUnit* unit) {
  if (!unit) return;
  if (IsPlaying) {
    if (unit->pu_Master) StopAllChains(unit->pu_Projekt);
    StopRequest = 1;
    unit->pu_PlayPos = -1;
    if (HasDevice(unit) && unit->pu_WaveOut) DLLwaveOutReset(unit, unit->pu_WaveOut);
    // Must precede DrawPlayCursor, which refuses to remove the cursor of a unit still marked as
    // playing.
    unit->pu_State = PU_STATE_STOPPED;
    DrawPlayCursor(unit);
    SyncStopClockOutput();
    if (unit->pu_Projekt && HasVideoLink(unit->pu_Projekt)) StopVideo(unit->pu_Projekt);
  }
  FinishMixToFile(unit);
}

// Unlike StopPlayUnit it leaves pu_PlayPos and StopRequest as they are, so the cursor stays in
// place; a restart uses it.
void StopPlayUnitKeepPosition(PlayUnit* unit) {
  if (!unit) return;
  if (IsPlaying) {
    if (unit->pu_Master) StopAllChains(unit->pu_Projekt);
    if (HasDevice(unit) && unit->pu_WaveOut) DLLwaveOutReset(unit, unit->pu_WaveOut);
    unit->pu_State = PU_STATE_HALTED;
    DrawPlayCursor(unit);
    SyncStopClockOutput();
    if (unit->pu_Projekt && HasVideoLink(unit->pu_Projekt)) StopVideo(unit->pu_Projekt);
  }
  FinishMixToFile(unit);
}

void StopProjektPlayUnits(ProjektInfo* p) {
  ForEachUnit([p](PlayUnit* u) {
    if (StopsWithProjekt(p, u->pu_Index)) StopPlayUnit(u);
  });
}

// Halts all units first and waits once for the lot. Gives the milliseconds waited; buffers may
// still be out if the time ran out.
int32_t StopPlayUnitsAndWait(ProjektInfo* p) {
  ForEachUnit([p](PlayUnit* u) {
    if (StopsWithProjekt(p, u->pu_Index)) StopPlayUnitKeepPosition(u);
  });
  return WaitDelivering(&QueuesEmpty);
}

void ClosePlayUnit(PlayUnit* unit) {
  if (!unit) return;
  if (HasDevice(unit) && unit->pu_WaveOut) {
    // Buffers still on the device come back now; their completions find no
    // unit and are dropped.
    if (unit->pu_Queued > 0) DLLwaveOutReset(unit, unit->pu_WaveOut);
    // Headers are unprepared before the device closes and before their memory is freed, since the
    // driver may hold on to both until then.
    for (int i = 0; i < kMaxPlayBuffers; ++i)
      if (unit->pu_WaveHeaders[i]) waveOutUnprepareHeader(unit->pu_WaveOut, unit->pu_WaveHeaders[i], kHeaderSize);
    if (MMRESULT r = DLLwaveOutClose(unit, unit->pu_WaveOut)) {
      // The frame timer retries every tick: one box, not one per tick.
      if (!unit->pu_CloseRefused) MessageBoxTextHelp(FillResText(61358, {ErrorText(r)}), 61358);
      unit->pu_CloseRefused = 1;
      // Leaves everything allocated and the state nonzero: the device may still use the buffers,
      // and a later close can try again.
      return;
    }
  }
  unit->pu_CloseRefused = 0;
  unit->pu_WaveOut = nullptr;
  for (int i = 0; i < kMaxPlayBuffers; ++i) {
    if (unit->pu_WaveHeaders[i]) MyFreeGlobalPtr(unit->pu_WaveHeaders[i], sizeof(WAVEHDR), MEMTYPE_WHDR);
    if (unit->pu_WaveInstances[i]) MyFreeGlobalPtr(unit->pu_WaveInstances[i], sizeof(WaveInstance), MEMTYPE_WHDR);
    if (unit->pu_Buffers[i]) MyFreeGlobalPtr(unit->pu_Buffers[i], BufferAllocBytes(unit), MEMTYPE_BUFFER);
    unit->pu_WaveHeaders[i] = nullptr;
    unit->pu_WaveInstances[i] = nullptr;
    unit->pu_Buffers[i] = nullptr;
  }
  if (unit->pu_VarispeedBuffer) MyFreeGlobalPtr(unit->pu_VarispeedBuffer, VarispeedAllocBytes(unit), MEMTYPE_BUFFER);
  unit->pu_VarispeedBuffer = nullptr;
  if (unit->pu_ReadBuffer) MyFreeGlobalPtr(unit->pu_ReadBuffer, unit->pu_ReadBufferBytes, MEMTYPE_TEMP);
  unit->pu_ReadBuffer = nullptr;
  unit->pu_ReadBufferBytes = 0;
  // Borrowed from ThePlayBase, so they are only forgotten here; the memory goes with the last open
  // unit below.
  unit->pu_ChannelBuffers[0] = unit->pu_ChannelBuffers[1] = nullptr;
  unit->pu_MixScratch = nullptr;
  unit->pu_IntScratch = nullptr;
  unit->pu_State = 0;
  unit->pu_Queued = 0;
  bool lent = false;
  for (const PlayUnit& other : PlayUnits)
    if (&other != unit && other.pu_State != 0) lent = true;
  if (!lent) {
    FreeSharedScratch();
    // The note on how it plays goes with the last unit that played.
    Ui().ShowStatusText(2, "");
  }
}

// Gives the number of units closed; one whose device refused is not counted. The wait has a time
// limit, and ClosePlayUnit resets a device that still holds buffers after it.
int ClosePlayUnits() {
  // A play that still runs ends here as the Stop command ends it: the peers
  // are told, the transport shows it stopped, and the devices hand their
  // buffers back at once instead of being waited for. Closed under a running
  // play, the units left it counted as playing with nothing to play, and the
  // next Play only ended it.
  if (IsPlaying) StopPlay();
  if (!QueuesEmpty()) WaitDelivering(&QueuesEmpty);
  int closed = 0;
  for (PlayUnit& u : PlayUnits) {
    const bool open = u.pu_State != 0 || u.pu_Buffers[0] || u.pu_WaveOut;
    if (!open) continue;
    ClosePlayUnit(&u);
    if (u.pu_State == 0) ++closed;
  }
  return closed;
}

// Removes every reference the units hold to a project about to go. Play ends first, while
// pu_Projekt and PlayProjekt are still set, because stopping the chains, the cursor and the video
// needs them.
void EngineReleaseProjektPlayUnits(ProjektInfo* p) {
  if (!p) return;
  bool plays = false;
  for (PlayUnit& u : PlayUnits)
    if (u.pu_Projekt == p && u.pu_State != 0) plays = true;
  if (plays && IsPlaying) EndPlay(p);
  for (PlayUnit& u : PlayUnits) {
    if (u.pu_Projekt == p) {
      ClosePlayUnit(&u);
      u.pu_Projekt = nullptr;
    }
    // Checked on all units, since one that plays another project may still be mixing into this
    // one.
    if (u.pu_MixTarget == p) u.pu_MixTarget = nullptr;
  }
  if (PlayProjekt == p) PlayProjekt = nullptr;
}

int ArePlayQueuesEmpty() {
  for (int i = 0; i < kPlayUnitCount; ++i)
    if (IsTouchedUnit(i) && PlayUnits[i].pu_Queued > 0) return 0;
  return 1;
}

// Stricter than asking whether something plays: a unit only set up or preloaded is busy, and a
// stopped one stays busy until its last buffer has come back.
bool ArePlayUnitsIdle() {
  for (int i = 0; i < kPlayUnitCount; ++i) {
    if (!IsTouchedUnit(i)) continue;
    const PlayUnit& u = PlayUnits[i];
    switch (u.pu_State) {
      case PU_STATE_SETUP:
      case PU_STATE_PRELOADED:
      case PU_STATE_PLAYING: return false;
      case PU_STATE_STOPPED:
      case PU_STATE_HALTED:
        if (u.pu_Queued > 0) return false;
        break;
      default: break;
    }
  }
  return true;
}
