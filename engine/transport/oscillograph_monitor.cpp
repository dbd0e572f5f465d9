/*
 * Records from the input in a loop and draws the buffers as they come back. Open starts record
 * unit 0 with buffers that report to the monitor's own message window, OnWimData checks and draws
 * such a buffer and then queues it again, and Close ends the cycle. The open_ flag ties them
 * together: buffer messages are ignored while it is false.
 */
#include "engine/transport/oscillograph_monitor.h"

#include "engine/playunit.h"
#include "engine/record/recordunit.h"
#include "engine/transport/oscillograph.h"
#include "model/base/settings.h"
#include "model/store/sample.h"
#include "platform/audio/wavein.h"

namespace {
constexpr int32_t kMonitorRate = 44100;
constexpr int32_t kMonitorFrames = 4096;
constexpr int32_t kMonitorBuffers = 2;
}  // namespace

OscillographMonitor::OscillographMonitor(OsciCanvas& canvas, std::function<void()> drawn)
    : canvas_(canvas), drawn_(std::move(drawn)) {
  window_ = RegisterMsgWindow([this](const Message& m) {
    if (m.msg == MM_WIM_DATA) OnWimData(m);
  });
}

OscillographMonitor::~OscillographMonitor() {
  Close();
  UnregisterMsgWindow(window_);
}

bool OscillographMonitor::Open() {
  ClosePlayUnits();
  RecordUnit* u = &RecordUnits[0];
  if (!OpenRecordUnit(u, kMonitorRate, 16, MEM_RAM, 2, TheSettings.RecordDevice, window_, kMonitorFrames,
                      kMonitorBuffers))
    return false;
  // Set as soon as the unit is open, so that Close still releases it when queueing or starting
  // fails.
  open_ = true;
  return QueueRecordBuffers(u, RU_BUFFER_MONITOR) && StartAIU(u, 0);
}

void OscillographMonitor::Close() {
  if (!open_) return;
  // Cleared first, so a buffer message handled during the stop is turned away by OnWimData.
  open_ = false;
  StopRecordUnit(&RecordUnits[0]);
  CloseRecordUnit(&RecordUnits[0]);
}

void OscillographMonitor::OnWimData(const Message& m) {
  auto* header = reinterpret_cast<WAVEHDR*>(static_cast<intptr_t>(m.lParam));
  RecordUnit* u = &RecordUnits[0];
  // Only a buffer of this unit's open device (a late message may name one
  // that a close freed).
  bool ours = false;
  for (int i = 0; i < kMaxRecordBuffers && header; ++i) ours = ours || u->ru_Headers[i] == header;
  if (!open_ || !ours || !u->ru_Handle || reinterpret_cast<uintptr_t>(u->ru_Handle) != m.wParam ||
      (WaveHeaderFlags(header) & (WHDR_DONE | WHDR_INQUEUE)) != WHDR_DONE)
    return;
  auto* wi = reinterpret_cast<RecordInstance*>(header->dwUser);
  DLLwaveInUnprepareHeader(u, u->ru_Handle, header, 32);
  if (u->ru_Queued > 0) --u->ru_Queued;
  // On a stopped unit the buffer is unprepared and counted off, but neither drawn nor queued
  // again.
  if (!wi || !TakeReturnedBuffer(u, wi->ri_Index) || u->ru_State == RU_STATE_STOPPED) return;
  // Four bytes make a frame of two 16-bit channels: 16384 bytes are 4096 frames.
  const auto frames = static_cast<int32_t>(header->dwBytesRecorded / 4);
  DrawOscillographBuffer(canvas_, reinterpret_cast<const int16_t*>(header->lpData), frames, kOsciMonitorPairs);
  if (drawn_) drawn_();
  AddRecordBuffer(header, u->ru_BufferBytes, RU_BUFFER_MONITOR);
}
