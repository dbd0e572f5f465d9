#pragma once
// The oscillograph of the record dialog: record unit 0 on the input of
// "RecordDevice" (44100 Hz, 16 bits, stereo, two buffers of 4096 frames)
// with a queue window of its own; each buffer that comes back is drawn and
// queued again. ui thread.
#include <functional>

#include "platform/msg/msg.h"

class OsciCanvas;

class OscillographMonitor {
 public:
  // `drawn` is called after each buffer drawn (the window shows the canvas).
  OscillographMonitor(OsciCanvas& canvas, std::function<void()> drawn);
  ~OscillographMonitor();
  OscillographMonitor(const OscillographMonitor&) = delete;
  OscillographMonitor& operator=(const OscillographMonitor&) = delete;

  // Closes the play units, opens, queues and starts unit 0, each step only
  // when the one before succeeded. False when a step failed.
  bool Open();
  // Stops and closes unit 0 (again does nothing).
  void Close();
  MsgWindow Window() const { return window_; }

 private:
  void OnWimData(const Message& m);
  OsciCanvas& canvas_;
  std::function<void()> drawn_;
  MsgWindow window_ = 0;
  bool open_ = false;
};
