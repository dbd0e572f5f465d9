// Record units: opening, queueing, starting, stopping and closing, and the
// handling of every buffer the input hands back. ui thread.
#include "engine/record/recordunit.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <sys/statvfs.h>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/record/frontend.h"
#include "engine/record/session.h"
#include "engine/record/state.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/samplebuf.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/text.h"
#include "shell/services/time_display.h"
#include "view/formats.h"
#include "view/services/time_display.h"

namespace {

constexpr const char* kRecord = "RECORD";
constexpr int32_t kWaitMs = 2000;
constexpr uint32_t kVaripitchActive = 0x400000;
constexpr uint32_t kSyncHardwarePitch = 0x4000;
constexpr uint32_t kMovikMonitoring = 0x1;

RecordFrontEnd& Front() { return Service<RecordFrontEnd>::Get(); }

std::string InputName(int32_t device) {
  const char* n = RecordDeviceName(device);
  return n ? n : "";
}

std::string InputErrorText(MMRESULT error) {
  std::string reason;
  waveInGetErrorTextA(error, &reason);
  // Long driver texts are cut to 300 bytes before they go into a message box.
  if (reason.size() > 300) reason.resize(300);
  return reason;
}

// The size passed in must include kRecordBufferSpare, because AllocBuffer adds it to its request.
// Clearing the pointer makes a second call do nothing.
template <typename T>
void FreeBuffer(T** p, int64_t bytes) {
  if (*p) MyFreeGlobalPtr(*p, bytes, MEMTYPE_BUFFER);
  *p = nullptr;
}

// Overwrites *p without freeing it, so the pointer must not hold a live block. The spare is added
// here, not by the caller.
template <typename T>
bool AllocBuffer(T** p, int64_t bytes) {
  *p = static_cast<T*>(MyAllocFixedPtr(bytes + kRecordBufferSpare, MEMTYPE_BUFFER));
  return *p != nullptr;
}

// Sizes of the scratch buffers, as allocated: room for the most frames one
// buffer becomes (ru_MaxFrames: the carry and the buffer, times the largest
// conversion step up).
int64_t MaxValues(const RecordUnit* u) { return static_cast<int64_t>(u->ru_MaxFrames) * u->ru_DeviceChannels; }
// FreeUnitBuffers computes these sizes again when it releases the blocks. The unit fields they
// read must therefore keep their values from allocation to release.
int64_t SplitBytes(const RecordUnit* u) { return static_cast<int64_t>(u->ru_MaxFrames) * 2; }
int64_t PeakBytes(const RecordUnit* u) { return (static_cast<int64_t>(u->ru_PeakCount) + 2) * 4; }
// The 4 extra frames hold what is carried over from the previous buffer. With 1000 frames per
// buffer and 2 channels this gives (1000 + 4) * 2 * 2 = 4016 bytes.
int64_t ResampleInBytes(const RecordUnit* u) {
  return (static_cast<int64_t>(u->ru_SamplesPerBuffer) + 4) * u->ru_DeviceChannels * 2;
}
int64_t ResampleOutBytes(const RecordUnit* u) { return MaxValues(u) * 2; }
int64_t FloatBytes(const RecordUnit* u) { return MaxValues(u) * 4; }

void FreeUnitBuffers(RecordUnit* u) {
  // Runs over every slot, not just ru_BufferCount, and skips empty ones, so it also cleans up
  // after an open that failed halfway.
  for (int i = 0; i < kMaxRecordBuffers; ++i) {
    if (u->ru_Headers[i]) MyFreeGlobalPtr(u->ru_Headers[i], sizeof(WAVEHDR) + kRecordBufferSpare, MEMTYPE_WHDR);
    if (u->ru_Instances[i])
      MyFreeGlobalPtr(u->ru_Instances[i], sizeof(RecordInstance) + kRecordBufferSpare, MEMTYPE_WHDR);
    u->ru_Headers[i] = nullptr;
    u->ru_Instances[i] = nullptr;
    FreeBuffer(&u->ru_Buffers[i], u->ru_BufferBytes + kRecordBufferSpare);
    FreeBuffer(&u->ru_InputRing[i], u->ru_BufferBytes + kRecordBufferSpare);
  }
  FreeBuffer(&u->ru_SplitLeft, SplitBytes(u) + kRecordBufferSpare);
  FreeBuffer(&u->ru_SplitRight, SplitBytes(u) + kRecordBufferSpare);
  FreeBuffer(&u->ru_PeakBuffer, PeakBytes(u) + kRecordBufferSpare);
  FreeBuffer(&u->ru_PeakBufferRight, PeakBytes(u) + kRecordBufferSpare);
  FreeBuffer(&u->ru_ResampleIn, ResampleInBytes(u) + kRecordBufferSpare);
  FreeBuffer(&u->ru_ResampleOut, ResampleOutBytes(u) + kRecordBufferSpare);
  FreeBuffer(&u->ru_FloatBuffer, FloatBytes(u) + kRecordBufferSpare);
  u->ru_RingCurrent = nullptr;
}

// Gives the buffer index at place k of the queue, where 0 is the oldest. The order is a ring: if
// it had 8 slots, a first slot of 6 and k = 3 would read slot 1.
int32_t UnitOrderIndex(const RecordUnit* u, int k) {
  return u->ru_Order[(u->ru_OrderFirst + k) % kMaxRecordBuffers];
}

void PushOrder(RecordUnit* u, int16_t index) {
  // A full ring ignores the new index instead of overwriting the oldest one.
  if (u->ru_OrderCount >= kMaxRecordBuffers) return;
  u->ru_Order[(u->ru_OrderFirst + u->ru_OrderCount++) % kMaxRecordBuffers] = static_cast<int8_t>(index);
}

// Takes a returned buffer out of the order; false when it was not in it
// (stored already by StoreReturnedBuffers).
bool PopOrder(RecordUnit* u, int16_t index) {
  // With the order 2, 3, 4 and index 3 the match is at k = 1: the start moves on by 2, the count
  // falls from 3 to 1, and just buffer 4 remains.
  for (int k = 0; k < u->ru_OrderCount; ++k)
    if (UnitOrderIndex(u, k) == index) {
      // Buffers come back in order: this is the first; anything before it
      // is dropped from the order as well (it never comes back).
      u->ru_OrderFirst = (u->ru_OrderFirst + k + 1) % kMaxRecordBuffers;
      u->ru_OrderCount -= k + 1;
      return true;
    }
  return false;
}

bool AllBack() { return AllRecordBuffersBack() != 0; }

// Waits, delivering messages, until every buffer is back or kWaitMs passed.
// On the simulated clock (or inside a delivery) only what is queued already.
void WaitForBuffers() {
  const int64_t start = MsgClockNowMs();
  while (!AllBack()) {
    const int delivered = PumpMessages();
    if (AllBack()) break;
    if (IsSimulatedClock() || IsPumpingMessages()) {
      // In this mode the loop ends as soon as a pump delivers nothing; the time limit below is not
      // consulted.
      if (delivered == 0) break;
      continue;
    }
    if (MsgClockNowMs() - start > kWaitMs) break;
    if (delivered == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Counts the buffers that are filled but not yet queued again, which is how far storing lags
// behind the input.
int32_t DoneCount(const RecordUnit* u) {
  int32_t done = 0;
  for (int i = 0; i < u->ru_BufferCount; ++i)
    if (u->ru_Headers[i] && IsWaveHeaderDone(u->ru_Headers[i])) ++done;
  return done;
}

// The recording ends once: through the record dialog, dialog 257 or, for a
// recording started without the dialog, here.
void EndRecordingOf(RecordUnit* u) {
  if (u->ru_Ending) return;
  // Set before any of the stops below runs, so a nested call for the same unit returns at once.
  u->ru_Ending = 1;
  if (Front().IsRecordDialogOpen()) {
    Front().StopRecordingFromEngine();
  } else if (u->ru_SingleRecording) {
    EndSingleRecording();
  } else if (IsRecording && u->ru_Vip && u->ru_Vip->pi_RecordMark > 1) {
    // Dialog 257's Stop ends every unit of the VIP: the others' buffers find
    // their units stopped.
    Front().StopMultiTrackFromEngine(u->ru_Vip);
  }
}

// Tests the whole returned value, not just the bit for a key held down. StartAIU therefore forgets
// earlier presses of both keys before the recording begins.
bool StopKeyPressed() { return GetAsyncKeyState(VK_ESCAPE) != 0 || GetAsyncKeyState(VK_RBUTTON) != 0; }

void HandleRecordBuffer(RecordUnit* u, RecordInstance* wi, WAVEHDR* header) {
  // The buffer in hand is stored before anything ends, unless a store of
  // this recording failed already.
  int stored = 0;
  if (!u->ru_StoreFailed) {
    stored = StoreRecordBuffer(u, wi);
    if (!stored) u->ru_StoreFailed = 1;
  }
  // The buffer is not queued again on this path, so the unit drains while the recording ends.
  if (StopKeyPressed() || !stored || u->ru_Ending) {
    EndRecordingOf(u);
    return;
  }
  const int32_t done = DoneCount(u);  // this buffer counts: its done flag is still set
  // Queueing sets the header's flags to zero, which is why the done count is taken first. From
  // here on the input may overwrite the data, so it must have been stored by now.
  AddRecordBuffer(header, u->ru_BufferBytes, RU_BUFFER_RECORD);
  u->ru_RecordedSamples += u->ru_SamplesPerBuffer;
  // With playback along, the played position drives the time display.
  if (!(TheSettings.Flags & FLAGS_PLAY_WHILE_RECORD) && StoreTimeDisplayPos(0))
    UpdateTimeDisplay(u->ru_Vip, u->ru_VipPosition + u->ru_RecordedSamples);
  const std::string time = FormatSMPTE(u->ru_Projekt, u->ru_RecordedSamples);
  Front().ShowRecordTime(u, time);
  if (Front().IsRecordDialogOpen()) Front().UpdateRecordMeters(u);
  // When every buffer is done the input has none left to fill, so sound may be missing. The place
  // is marked "E1", "E2" and so on. The mark lies past ru_Size by the buffers still waiting: with
  // ru_Size 10000 and 4 buffers of 1000 samples it is set at 13000.
  if (done >= u->ru_BufferCount) {
    MarkWhileRecording(u->ru_Projekt, u->ru_Size + (u->ru_BufferCount - 1) * u->ru_SamplesPerBuffer,
           "E" + std::to_string(u->ru_NextMarkNumber++));
    ++u->ru_Errors;
    Ui().ShowStatusText(0, FillResText(300, {}));
  }
  // The status text is rewritten just when the count changes. OpenRecordUnit sets ru_LastDoneCount
  // to -1, so the first buffer of a recording shows it.
  if (done != u->ru_LastDoneCount) {
    u->ru_MaxDoneCount = std::max(u->ru_MaxDoneCount, done);
    Ui().ShowStatusText(1, "Buf: " + std::to_string(done) + " / " + std::to_string(u->ru_BufferCount) +
                               " Max: " + std::to_string(u->ru_MaxDoneCount) +
                               " Err: " + std::to_string(u->ru_Errors));
    u->ru_LastDoneCount = done;
  }
}

void HandleMonitorBuffer(RecordUnit* u, WAVEHDR* header) {
  const auto* data = reinterpret_cast<const int16_t*>(header->lpData);
  // The data is read as 16-bit values, two bytes each.
  const int32_t values = static_cast<int32_t>(header->dwBytesRecorded / 2);
  u->ru_PeakLeft = u->ru_PeakRight = 0;
  if (u->ru_DeviceChannels == 2 && values >= 2) {
    int16_t maxL, minL, maxR, minR;
    // An odd count is rounded down to whole stereo frames: 7 values are read as 6.
    GetMinMaxStereo16(data, values - values % 2, &maxL, &minL, &maxR, &minR);
    u->ru_PeakLeft = PeakMagnitude(maxL, minL);
    u->ru_PeakRight = PeakMagnitude(maxR, minR);
  } else if (values >= 1) {
    // One channel drives both meters with the same peak. An empty buffer takes neither branch and
    // leaves both peaks at 0.
    u->ru_PeakLeft = u->ru_PeakRight = GetPeak16(data, values);
  }
  if (Front().IsRecordDialogOpen()) Front().UpdateRecordMeters(u);
  Front().ShowTrackInputPeaks(u, u->ru_PeakLeft, u->ru_PeakRight);
  // Queued again last, because the input may refill the data as soon as it has the header.
  AddRecordBuffer(header, u->ru_BufferBytes, RU_BUFFER_MONITOR);
}

}  // namespace

PlayListEntry* MarkWhileRecording(ProjektInfo* projekt, int32_t position, const std::string& name) {
  if (!projekt) return nullptr;
  EntryDescriptor d{position, position, -30000, 30000, name.c_str()};
  const int32_t size = projekt->pi_Size;
  // The mark may lie beyond the present end, as the project has not grown that far yet. The size
  // is raised while the entry is made and then restored, so a mark at 8000 in a project of 5000
  // does not lengthen it.
  projekt->pi_Size = std::max(size, position);
  PlayListEntry* e = NewCursorEntry(projekt, &d);
  projekt->pi_Size = size;
  return e;
}

int32_t PeakMagnitude(int16_t max, int16_t min) {
  // Negating -32768 would give 32768, one more than a 16-bit sample can reach, so it is held at
  // 32767. For max 1200 and min -3000 the result is 3000.
  const int32_t lo = min == -32768 ? 32767 : -static_cast<int32_t>(min);
  return std::max<int32_t>(max, lo);
}

void InitRecordUnits() {
  auto& names = TheRecordState.inputNames;
  names.clear();
  const int32_t n = static_cast<int32_t>(waveInGetNumDevs());
  for (int32_t d = 0; d < n; ++d) {
    WAVEINCAPS caps;
    // A device that does not report its capabilities still gets an empty name, so that a position
    // in the list stays equal to the device number.
    names.push_back(waveInGetDevCapsA(d, &caps) == MMSYSERR_NOERROR ? caps.szPname : std::string());
  }
  // This count limits RecordUnitOfDevice and AllRecordBuffersBack; while it is 0 the first finds
  // no unit and the second reports all buffers back.
  if (TheSampleBase) TheSampleBase->sb_WaveInDevices = n;
  for (int i = 0; i < kRecordUnitCount; ++i) RecordUnits[i].ru_Index = i;
}

const char* RecordDeviceName(int32_t index) {
  const auto& names = TheRecordState.inputNames;
  // Null means there is no such device; a device without a readable name gives an empty string.
  // The pointer belongs to the name list and ends when InitRecordUnits builds it again.
  if (index < 0 || index >= static_cast<int32_t>(names.size())) return nullptr;
  return names[static_cast<size_t>(index)].c_str();
}

bool SetCardPitch(RecordUnit* unit, double factor) {
  if (!unit || !unit->ru_Handle) return false;
  // The factor travels as fixed point with 16 fraction bits: 1.0 is sent as 65536 and 1.5 as
  // 98304.
  return waveInMessage(unit->ru_Handle, kCardPitchMessage, static_cast<uintptr_t>(static_cast<int64_t>(factor * 65536.0)),
                       0) == MMSYSERR_NOERROR;
}

void SetCardInputMonitor(RecordUnit* unit, int inside) {
  if (!unit || !unit->ru_Handle || !(TheSettings.Flags2 & kMovikMonitoring)) return;
  WAVEINCAPS caps;
  if (waveInGetDevCapsA(unit->ru_Device, &caps) != MMSYSERR_NOERROR) return;
  static const char kMovik[] = "Movik Analog";
  // Just the first 11 characters are compared, ignoring case, so the length is checked first and
  // any ending is accepted. The casts to unsigned char matter because tolower is undefined for
  // negative values.
  if (caps.szPname.size() < 11) return;
  for (int i = 0; i < 11; ++i)
    if (std::tolower(static_cast<unsigned char>(caps.szPname[static_cast<size_t>(i)])) !=
        std::tolower(static_cast<unsigned char>(kMovik[i])))
      return;
  waveInMessage(unit->ru_Handle, kCardInputMonitorMessage, inside ? 0 : 0x10001, 0);
}

int OpenRecordUnit(RecordUnit* u, int32_t rate, int32_t bits, uint32_t flags, int32_t channels, int32_t device,
                   MsgWindow callback, int32_t samplesPerBuffer, int32_t bufferCount) {
  if (!u) return 0;
  // While varipitch is active the speed already set stays. Otherwise it becomes 1.0 or, with
  // resampling on, the step to 44100: a rate of 22050 gives 2.0 and 48000 gives 0.91875.
  if (!(TheSettings.Flags & kVaripitchActive)) {
    RecordSpeedFactor = 1.0;
    if ((TheSettings.Flags & FLAGS_RECORD_RESAMPLE) && rate > 0 && rate != 44100)
      RecordSpeedFactor = 44100.0 / rate;
    PlaySpeed = RecordSpeedFactor;
  }
  u->ru_Rate = rate;
  u->ru_Bits = bits;
  u->ru_BytesPerSample = bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
  u->ru_Device = device;
  u->ru_Channels = channels;
  u->ru_Flags = flags;
  u->ru_Callback = callback;
  // At least one buffer, and no more than the unit's arrays have slots for.
  u->ru_BufferCount = std::clamp(bufferCount, 1, kMaxRecordBuffers);
  u->ru_SamplesPerBuffer = std::max(samplesPerBuffer, 1);
  u->ru_PunchState = PUNCH_BEFORE;
  u->ru_PunchBuffers = u->ru_PunchIns = u->ru_CarryFrames = u->ru_Errors = 0;
  u->ru_RingWrite = u->ru_RingRead = 0;
  u->ru_NextMarkNumber = 1;
  u->ru_LastDoneCount = u->ru_MaxDoneCount = -1;
  u->ru_OrderFirst = u->ru_OrderCount = 0;
  u->ru_Ending = u->ru_StoreFailed = 0;
  u->ru_PendingPeak[0] = u->ru_PendingPeak[1] = 0;
  u->ru_PendingValues = 0;
  u->ru_Vari = VarispeedState{};
  // A single requested channel still opens the device with two when MEM_STEREO asks for both in
  // one track. ru_Channels keeps the request, ru_DeviceChannels what the device delivers.
  u->ru_DeviceChannels = (channels > 1 || (flags & MEM_STEREO)) ? 2 : 1;
  if (TheSettings.SyncFlags & kSyncHardwarePitch) SetCardPitch(u, 1.0);

  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<uint16_t>(u->ru_DeviceChannels);
  f.nSamplesPerSec = static_cast<uint32_t>(std::max(rate, 0));
  f.wBitsPerSample = static_cast<uint16_t>(bits);
  // One frame across all channels: 2 channels of 2 bytes make 4, and at 44100 frames a second
  // 176400 bytes per second.
  f.nBlockAlign = static_cast<uint16_t>(u->ru_DeviceChannels * u->ru_BytesPerSample);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
  // A device outside the list names no unit and no device: refused as one
  // that cannot be opened.
  const bool listed = device >= 0 && device < static_cast<int32_t>(waveInGetNumDevs()) && device < kRecordUnitCount;
  int id = 61231;
  MMRESULT r = MMSYSERR_BADDEVICEID;
  if (listed) {
    // The query opens nothing and just asks whether the device takes the format. A refusal here
    // gets its own message, 61333, while an unlisted device or a failed open keeps 61231.
    r = waveInOpen(nullptr, device, &f, 0, 0, WAVE_FORMAT_QUERY);
    if (r) id = 61333;
  }
  if (listed && r == MMSYSERR_NOERROR)
    r = DLLwaveInOpen(u, &u->ru_Handle, device, &f, callback, 0, TheSettings.Flags & kPlayAlongMask);
  if (r != MMSYSERR_NOERROR) {
    // Cleared before CloseRecordUnit runs, so that it neither resets nor closes a handle that was
    // never opened.
    u->ru_Handle = nullptr;
    MessageBoxTextHelp(FillResText(id, {InputName(device), InputErrorText(r)}), id);
    CloseRecordUnit(u);
    return 0;
  }

  // 16-bit stereo with 1000 frames per buffer needs 2 * 2 * 1000 = 4000 bytes.
  u->ru_BufferBytes = bits / 8 * u->ru_DeviceChannels * u->ru_SamplesPerBuffer;
  bool ok = true;
  for (int i = 0; i < u->ru_BufferCount && ok; ++i) {
    // Headers and instances still present from before are used again and just reset below.
    if (!u->ru_Headers[i])
      u->ru_Headers[i] = static_cast<WAVEHDR*>(MyAllocFixedPtr(sizeof(WAVEHDR) + kRecordBufferSpare, MEMTYPE_WHDR));
    if (!u->ru_Instances[i])
      u->ru_Instances[i] =
          static_cast<RecordInstance*>(MyAllocFixedPtr(sizeof(RecordInstance) + kRecordBufferSpare, MEMTYPE_WHDR));
    ok = u->ru_Headers[i] && u->ru_Instances[i];
    if (!ok) break;
    *u->ru_Headers[i] = WAVEHDR{};
    *u->ru_Instances[i] = RecordInstance{};
    u->ru_Instances[i]->ri_Unit = u;
    u->ru_Instances[i]->ri_Header = u->ru_Headers[i];
    // Links the header back to its instance. AddRecordBuffer and OnWimData have just the header
    // and find the unit through this field.
    u->ru_Headers[i]->dwUser = reinterpret_cast<uintptr_t>(u->ru_Instances[i]);
    ok = AllocBuffer(&u->ru_Buffers[i], u->ru_BufferBytes);
    if (ok && (TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME)) ok = AllocBuffer(&u->ru_InputRing[i], u->ru_BufferBytes);
  }
  // The scratch buffers of storing: the split halves, the level-1 values,
  // the conversion (with room for the carry in front) and the float form.
  const int32_t up = static_cast<int32_t>(std::ceil(std::max(RecordSpeedFactor, 1.0)));
  // Must be set before the allocations below, whose sizes are computed from it. With 1000 frames
  // per buffer and a speed of 2.0 it is (1000 + 4) * 2 = 2008; a speed below 1.0 counts as 1, as
  // the buffer then gets no longer.
  u->ru_MaxFrames = (u->ru_SamplesPerBuffer + 4) * up;
  u->ru_SplitSamples = channels == 2 ? u->ru_BufferBytes / 2 : u->ru_BufferBytes;
  u->ru_PeakCount = static_cast<int32_t>(MaxValues(u) / OVERVIEW_FACTOR + 4);
  if (ok && channels == 2) ok = AllocBuffer(&u->ru_SplitLeft, SplitBytes(u)) && AllocBuffer(&u->ru_SplitRight, SplitBytes(u));
  if (ok) ok = AllocBuffer(&u->ru_PeakBuffer, PeakBytes(u)) && AllocBuffer(&u->ru_PeakBufferRight, PeakBytes(u));
  if (ok) ok = AllocBuffer(&u->ru_ResampleIn, ResampleInBytes(u)) && AllocBuffer(&u->ru_ResampleOut, ResampleOutBytes(u));
  if (ok) ok = AllocBuffer(&u->ru_FloatBuffer, FloatBytes(u));
  // Whatever was allocated before the failure is released by CloseRecordUnit, which also closes
  // the device.
  if (!ok) {
    CloseRecordUnit(u);
    return 0;
  }
  if (u->ru_Vip) ResetTrackMeters(u->ru_Vip, 1, u->ru_SamplesPerBuffer);
  u->ru_State = RU_STATE_SETUP;
  return 1;
}

int AddRecordBuffer(WAVEHDR* header, int32_t bytes, int32_t purpose) {
  if (!header) return 0;
  // A header without its instance and unit is refused, since neither the data block nor the device
  // could be found.
  auto* wi = reinterpret_cast<RecordInstance*>(header->dwUser);
  if (!wi || !wi->ri_Unit) return 0;
  RecordUnit* u = wi->ri_Unit;
  header->lpData = wi->ri_Data;
  header->dwBufferLength = static_cast<uint32_t>(bytes);
  // Clears the done flag of the last round, so DoneCount no longer counts this buffer.
  header->dwFlags = 0;
  header->dwLoops = 0;
  wi->ri_Purpose = purpose;
  if (DLLwaveInPrepareHeader(u, u->ru_Handle, header, 32) != MMSYSERR_NOERROR) {
    MessageBoxId(61233, 0);
    return 0;
  }
  if (DLLwaveInAddBuffer(u, u->ru_Handle, header, 32) != MMSYSERR_NOERROR) {
    // The prepare above is undone, so the header is not left prepared while the device does not
    // hold it.
    DLLwaveInUnprepareHeader(nullptr, u->ru_Handle, header, 32);
    MessageBoxId(61386, 0);
    return 0;
  }
  // Counted and put in the order just after the device accepted the buffer. Both would otherwise
  // name a buffer that never comes back, and CloseRecordUnit would wait for it.
  ++u->ru_Queued;
  PushOrder(u, wi->ri_Index);
  return 1;
}

bool TakeReturnedBuffer(RecordUnit* u, int16_t index) { return u && PopOrder(u, index); }

int QueueRecordBuffers(RecordUnit* u, int32_t purpose) {
  if (!u) return 0;
  u->ru_Queued = 0;
  // The count and the order start empty, so no buffer of this unit may still be at the device.
  u->ru_OrderFirst = u->ru_OrderCount = 0;
  for (int i = 0; i < u->ru_BufferCount; ++i) {
    RecordInstance* wi = u->ru_Instances[i];
    wi->ri_Header = u->ru_Headers[i];
    wi->ri_Unit = u;
    wi->ri_Device = u->ru_Handle;
    wi->ri_Data = u->ru_Buffers[i];
    wi->ri_Index = static_cast<int16_t>(i);
    // Some buffers may be queued already. Stopping makes the device return them before closing
    // frees them.
    if (!AddRecordBuffer(u->ru_Headers[i], u->ru_BufferBytes, purpose)) {
      StopRecordUnit(u);
      CloseRecordUnit(u);
      return 0;
    }
  }
  u->ru_State = RU_STATE_PRELOADED;
  return 1;
}

int StartAIU(RecordUnit* u, int standAlone) {
  if (!u) return 0;
  // The buffers must have been queued by QueueRecordBuffers; otherwise the input would start with
  // nothing to fill.
  if (u->ru_State != RU_STATE_PRELOADED) {
    Ui().ShowStatusText(1, "StartAIU: Unit is not PreLoaded");
    return 0;
  }
  u->ru_RecordedSamples = 0;
  // Only a press during the recording stops it: one before the start, even
  // one whose release went to another window, is forgotten.
  Ui().ForgetKey(VK_ESCAPE);
  Ui().ForgetKey(VK_RBUTTON);
  // Groups as (standAlone && flag) ? 1 : 0, so a start that is not stand-alone passes 0 whatever
  // the setting.
  const int synced = standAlone && (TheSettings.Flags & kPlayAlongMask) ? 1 : 0;
  // Any nonzero result is an error. The unit then stays preloaded with its buffers queued, and
  // stopping and closing it is left to the caller.
  if (MMRESULT r = DLLwaveInStart(u, u->ru_Handle, standAlone, synced)) {
    MessageBoxTextHelp(FillResText(61231, {InputName(u->ru_Device), InputErrorText(r)}), 61231);
    return 0;
  }
  u->ru_State = RU_STATE_RECORDING;
  return 1;
}

void StopRecordUnit(RecordUnit* u) {
  if (!u) return;
  if (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH) SetCardInputMonitor(u, 0);
  if (u->ru_Handle) {
    DLLwaveInStop(u, u->ru_Handle);
    // Resetting makes the device hand back the buffers it still holds; their messages arrive
    // later, through OnWimData.
    DLLwaveInReset(u, u->ru_Handle);
  }
  if (u->ru_Vip) ResetTrackMeters(u->ru_Vip, 1, u->ru_SamplesPerBuffer);
  // From now on WimData drops what comes back. Buffers that should still be kept must go through
  // StoreReturnedBuffers.
  u->ru_State = RU_STATE_STOPPED;
}

int CloseRecordUnit(RecordUnit* u) {
  if (!u) return 0;
  if (u->ru_Handle) DLLwaveInReset(u, u->ru_Handle);
  // Returning buffers of a unit that is no longer stored into are dropped.
  if (u->ru_State != RU_STATE_STOPPED && u->ru_State != 0) u->ru_State = RU_STATE_STOPPED;
  // The headers must not be freed while the device may still write to them. The test covers the
  // buffers of every listed unit, not just this one.
  if (!AllBack()) WaitForBuffers();
  if (u->ru_Handle) {
    IsRecording = 0;
    if (MMRESULT r = DLLwaveInClose(u, u->ru_Handle)) {
      MessageBoxTextHelp(FillResText(61360, {InputErrorText(r)}), 61360);
      // When the device does not close, the handle and all buffers are kept, so a later call can
      // try again.
      return 0;
    }
    u->ru_Handle = nullptr;
  }
  // Buffers that did not return within the wait are written off here, so they do not hold up the
  // closing of other units.
  u->ru_Queued = 0;
  u->ru_OrderCount = 0;
  // Once the headers are gone, OnWimData finds no match for a late message and ignores it.
  FreeUnitBuffers(u);
  u->ru_SingleRecording = 0;
  return 1;
}

int AllRecordBuffersBack() {
  const int32_t n = TheSampleBase ? std::min(TheSampleBase->sb_WaveInDevices, kRecordUnitCount) : 0;
  for (int32_t i = 0; i < n; ++i)
    if (RecordUnits[i].ru_Queued > 0) return 0;
  return 1;
}

RecordUnit* RecordUnitOfDevice(int32_t device) {
  // The smaller of the device count and the array size is the limit, so devices beyond
  // kRecordUnitCount have no unit.
  const int32_t listed = TheSampleBase ? std::min(TheSampleBase->sb_WaveInDevices, kRecordUnitCount) : 0;
  return device >= 0 && device < listed ? &RecordUnits[device] : nullptr;
}

RecordUnit* GetRecordUnitOfProjekt(ProjektInfo* projekt) {
  if (!projekt) return nullptr;
  // A mark of 1 means unit 0, whatever the tracks say. Otherwise the first armed track whose unit
  // is the master decides, and null is returned when there is none.
  if (projekt->pi_RecordMark == 1) return &RecordUnits[0];
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t)) {
    if (!(t->si_TrackFlags & TRK_RECORD)) continue;
    RecordUnit* u = RecordUnitOfDevice(t->si_InputDevice);
    if (u && u->ru_Master) return u;
  }
  return nullptr;
}

int64_t GetDiskFreeBytes(const char* path) {
  struct statvfs s;
  // A failure gives -1, which callers can tell from a full disk, 0.
  if (!path || statvfs(path, &s) != 0) return -1;
  // Counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096 bytes are
  // 4096000. Both factors are widened first so the product is formed in 64 bits.
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

void OnWimData(const Message& message) {
  auto* header = reinterpret_cast<WAVEHDR*>(static_cast<intptr_t>(message.lParam));
  // A message may outlive its buffer: one of a unit closed meanwhile (its
  // headers freed) or one already stored after a stop and queued again.
  for (auto& u : RecordUnits)
    for (int i = 0; i < kMaxRecordBuffers; ++i)
      if (header && u.ru_Headers[i] == header) {
        // The header is read just after its address matched one a unit still holds, since a freed
        // one must not be touched. The done flag without the queued flag means the buffer is
        // really back; one queued again in the meantime is left alone.
        if (!u.ru_Handle || reinterpret_cast<uintptr_t>(u.ru_Handle) != message.wParam ||
            (WaveHeaderFlags(header) & (WHDR_DONE | WHDR_INQUEUE)) != WHDR_DONE)
          return;
        WimData(reinterpret_cast<RecordInstance*>(header->dwUser), header);
        return;
      }
}

void WimData(RecordInstance* wi, WAVEHDR* header) {
  if (!wi || !header) {
    InternalError("No WaveInstance while WimData", kRecord, __LINE__);
    return;
  }
  RecordUnit* u = wi->ri_Unit;
  if (u) {
    DLLwaveInUnprepareHeader(u, u->ru_Handle, header, 32);
    // Lowered even for a buffer that is dropped next, because CloseRecordUnit waits for this count
    // to reach 0. PopOrder then runs before the state is tested, so the order shrinks for a
    // stopped unit too.
    if (u->ru_Queued > 0) --u->ru_Queued;
    // Stored already after a stop, or of an ended recording: dropped.
    if (!PopOrder(u, wi->ri_Index) || u->ru_State == RU_STATE_STOPPED) return;
  }
  // The purpose given at queueing must fit what is running now; a record buffer that arrives after
  // IsRecording was cleared is neither stored nor queued again.
  if (wi->ri_Purpose == RU_BUFFER_RECORD && IsRecording) {
    if (!u) {
      InternalError("No RU while WimData", kRecord, __LINE__);
      return;
    }
    HandleRecordBuffer(u, wi, header);
  } else if (wi->ri_Purpose == RU_BUFFER_MONITOR && IsMonitoring && u) {
    HandleMonitorBuffer(u, header);
  }
}

void StoreReturnedBuffers(RecordUnit* u) {
  if (!u) return;
  // Stores, oldest first, the buffers that are done but whose messages have not been handled yet.
  while (u->ru_OrderCount > 0) {
    const int32_t index = UnitOrderIndex(u, 0);
    WAVEHDR* h = u->ru_Headers[index];
    // Stops at the first buffer still being filled, so the sound is never stored out of order.
    if (!h || !IsWaveHeaderDone(h)) break;
    // Taken out of the order before storing, so WimData finds it gone when its message arrives and
    // does not store it twice. ru_Queued stays as it is, since WimData lowers it then.
    u->ru_OrderFirst = (u->ru_OrderFirst + 1) % kMaxRecordBuffers;
    --u->ru_OrderCount;
    RecordInstance* wi = u->ru_Instances[index];
    // Monitor buffers, empty ones and those after a failed store leave the order without being
    // stored, and the loop goes on to the next.
    if (wi->ri_Purpose != RU_BUFFER_RECORD || u->ru_StoreFailed || h->dwBytesRecorded == 0) continue;
    if (!StoreRecordBuffer(u, wi)) u->ru_StoreFailed = 1;
  }
}
