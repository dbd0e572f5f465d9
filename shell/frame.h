#pragma once
// The main frame's work that needs no window: its message routing (the frame
// timer, device completions, MIDI and time code, control messages between
// programs), the remote wind, and Delete HD-Project. ui thread.
#include <cstdint>

#include "platform/midi/midi.h"
#include "platform/msg/msg.h"

constexpr uint32_t IDT_FRAME = 1;
constexpr uint32_t kFrameTimerMs = 20;
constexpr uint32_t kFrameWindTimerMs = 10;
constexpr int32_t WIND_REWIND = 16;
constexpr int32_t WIND_FORWARD = 18;

// The frame's queue window: registered by StartFrameMessages, 0 before. It
// is handed to the engine as the window of the device completions.
extern MsgWindow& FrameMsgWindow;
// The transport's remote wind: WIND_REWIND, WIND_FORWARD or -1 (none); the
// step in samples, set when a wind starts and grown by each frame tick.
extern int32_t& WindDirection;
extern int32_t& WindStep;

// Registers the frame's queue window and starts its 20 ms timer. The gate
// (may be null) is asked before each message: while it says no (a long
// operation runs), timer ticks are skipped and other messages wait.
void StartFrameMessages(bool (*gate)());
void StopFrameMessages();
// The transport's wind buttons: 10 ms while held, 20 ms otherwise.
void SetFrameTimerFast(bool fast);
uint32_t FrameTimerPeriodMs();

// One message of the frame's queue window.
void RouteFrameMessage(const Message& m);
// One tick of the frame timer: idle output units closed, the play display
// fed, the remote wind moved on.
void FrameTimerTick();

// File > Delete HD-Project...: 1 when files were deleted.
int OnDeleteHDProjekt();
