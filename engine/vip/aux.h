#pragma once
// The AUX sends of a VIP's master on output devices of their own or on the
// two internal units (a send with a plug-in chain and no device), and play
// over several cards (each track on its track's device). The units of a run
// whose AUX sends play on a device are refilled together, buffer index by
// buffer index, so every output stays on the same ring position; the master
// side's render mixes the sends into the AUX units' buffers. Offline renders
// run the same units without devices. ui thread.
#include <cstdint>

struct PlayUnit;
struct ProjektInfo;

// 1 when the unit index serves AUX send 1 (its device is "AuxDevice1" and
// the send plays there, or it is the internal unit 32 of a send 1 with a
// chain and no device), 2 likewise for send 2, else 0. A send plays on its
// own device while it is on (MM_AUXnSEND) and set to (MM_AUXnOUT).
int VipGetAuxOfDevice(int index);
int VipIsMasterOrAuxDevice(int index);
// Index 32 (33) while send 1 (2) has a chain and no device of its own.
int IsInternalAuxDevice(int index);
// The unit that receives send 0 or 1, or null.
PlayUnit* GetAuxPlayUnit(int send);
// The interleaved 16-bit stereo buffer into which send 0 or 1 of the
// buffer of ringIndex (-1 counts as 0) is mixed at this speed: the serving
// unit's ring buffer, or its resampler source at other speeds (and always
// for a one-channel unit); null when no set-up unit serves the send.
int16_t* AuxSendBuffer(int send, int ringIndex, double speed);

// The device of a track (its output device); whether a track plays on the
// device (every track of a single-card VIP does).
int VipGetTrackDevice(ProjektInfo* projekt, int trackIndex);
int TrackUsesDevice(ProjektInfo* projekt, int trackIndex, int device);

// Play set-ups: 1 on success. Message 315 when the master's device also
// plays an AUX send.
int VipPrepareAuxPlay(ProjektInfo* projekt);
int VipPrepareMultiDevicePlay(ProjektInfo* projekt);
// Whether the units are refilled together: a multi-card run's are (its
// AUX sends on devices of their own collect from every unit, and all
// devices end on the same buffer).
int VipRefillsInLockstep();
// Refills ring position ringIndex on every device unit of the run once the
// last of them has it back: the master side first, then the AUX units. 0
// when a send failed.
int VipSendAuxBuffers(int ringIndex);

// Offline renders: the master unit (unit 0, no device) and the internal AUX
// units the sends need; the project plays single-card and every send
// internally meanwhile. Null on failure (everything restored).
PlayUnit* PrepareVipRender(ProjektInfo* projekt);
void EndVipRender(ProjektInfo* projekt);

// --- the renderer's side, for one buffer

// The send buffers of this render: found, and zeroed over the frames of the
// render when zero is set (the master side's render of an AUX run; a
// multi-card run zeroes them once before its units render).
void BeginAuxSends(int ringIndex, double speed, bool zero);
// Where the piece being rendered starts in the buffer (frames).
void SetAuxPieceOffset(int32_t frames);
// The send buffer of this render at the piece, or null.
int16_t* CurrentAuxSend(int send);
// Frames [from, from + count) copied to [to, ...), frame by frame upwards;
// and frames [0, count) made the copies of the frames len above them, from
// the top down: the loop repeats of the output, in the sends.
void RepeatAuxSends(int32_t count, int32_t from, int32_t to);
void RepeatDownAuxSends(int32_t count, int32_t len);
// The sends of the buffer into the AUX units' rings: reversed for backward
// play, folded for a one-channel unit, resampled at other speeds.
void FinishAuxSends(int ringIndex, double speed);
void EndAuxSends();
