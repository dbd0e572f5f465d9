#pragma once
// Automation while a VIP plays: the shown strips' faders and pan knobs
// follow the volume and pan curves at the position heard, a held fader or
// knob writes its value into its curve ("touch"), the values of curves 2-7
// go to the control peers as they change, and values a peer sends are
// written into the curve that carries their parameter. ui thread, between
// buffer completions.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayUnit;
struct PlayListEntry;

// The automation link switches (not stored; Send is on at every start).
constexpr uint32_t AUTOLINK_SEND = 0x1;
constexpr uint32_t AUTOLINK_RECEIVE = 0x2;
extern uint32_t& AutomationLinkFlags;

// The position at which the automation was last followed or written.
extern int32_t& LastWritePos;

// The touch-write step. p0 is the last position written, p1 the new one;
// a normal advance of one buffer replaces the points in (p0, p1], a wrap to
// the play window's start (at play speeds above 0.5) those from the window's
// start to p1 with a point at the start; then a point at p1, dropping a
// redundant neighbour. True when a point was written.
bool WriteAutomationPoint(PlayUnit* unit, ProjektInfo* projekt, SampleInfo* track, int32_t value, int32_t p0,
                          int32_t p1, int curve);
// Of three real points in a row with one value, the middle one goes.
void RemoveRedundantAutomationPoint(SampleInfo* track, PlayListEntry* point, int curve);

// The strips of the open mixer window follow (or write) at the position
// heard; nothing unless the mixer shows the unit's VIP.
void FollowAutomation(PlayUnit* unit, int32_t position);

// At a preload: every curve 2-7 counts as sent at its anchor.
void MixerResetAutomationSendState(ProjektInfo* projekt);
// After a buffer was rendered, while Send is on: the curves 2-7 whose value
// at the position changed go to the peers, after the output clock.
void MixerSendAutomationValues(ProjektInfo* projekt, int32_t position, int32_t ms);
// A peer's value for the first curve of the track that carries the
// parameter, written between the peer's last two positions; ignored unless
// Receive is on, the current project is a VIP that has the track and both
// positions lie within it. The value is held to the curve's range.
void MixerReceiveAutomationValue(int32_t track, int32_t paramId, int32_t value, int32_t time, int32_t previousTime);

// Installs the engine's and the views' calls into the automation ("mixer
// automation").
void InstallMixerAutomation();
