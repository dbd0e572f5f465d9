#pragma once
// Automation while a VIP plays: the shown strips' faders and pan knobs
// follow the volume and pan curves at the position heard, a held fader or
// knob writes its value into its curve ("touch") over each stretch just
// before it is rendered, the values of curves 2-7 go to the control peers as
// they change, and values a peer sends are written into the curve that
// carries their parameter. ui thread, between buffer completions and in the
// render of a buffer.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayUnit;
struct PlayListEntry;

// The automation link switches (not stored; Send is on at every start).
constexpr uint32_t AUTOLINK_SEND = 0x1;
constexpr uint32_t AUTOLINK_RECEIVE = 0x2;
extern uint32_t& AutomationLinkFlags;

// The position at which the strips last followed the automation: the
// position heard.
extern int32_t& LastWritePos;

// The touch-write step. p0 is the last position written, p1 the new one. A
// step forwards (of up to the whole ring) replaces the points in (p0, p1];
// when play restarted its loop window (wrapped, at play speeds above 0.5)
// those from the window's start to p1 go, and a point at the start takes the
// value; then a point at p1, dropping a redundant neighbour. A step back that
// is no wrap writes nothing and deletes nothing. True when a point was
// written.
bool WriteAutomationPoint(PlayUnit* unit, ProjektInfo* projekt, SampleInfo* track, int32_t value, int32_t p0,
                          int32_t p1, int curve, bool wrapped);
// Of three real points in a row with one value, the middle one goes.
void RemoveRedundantAutomationPoint(SampleInfo* track, PlayListEntry* point, int curve);

// The strips of the open mixer window whose controls the user does not hold
// follow the curves at the position heard; nothing unless the mixer shows
// the unit's VIP.
void FollowAutomation(PlayUnit* unit, int32_t position);
// Just before a live play renders [from, to) forwards: every fader and pan
// knob the user holds on a strip that reads automation writes its value over
// the stretch, so what plays is the control and what was heard is what the
// curve keeps. The stretch that starts a hold keeps the curve up to `from`
// as it played. wrapped: the stretch starts the loop window again.
void WriteHeldAutomation(PlayUnit* unit, int32_t from, int32_t to, bool wrapped);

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
