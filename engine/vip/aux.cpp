#include "engine/vip/aux.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/kernels.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/services/plugins.h"
#include "engine/services/vip_play.h"
#include "mixer/strips.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/mixrecords.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kInternalAux1 = kMaxWaveOutDevices;

// The master whose sends play: the project's that plays (the mixer shows it
// while it plays), else the mixer's.
MixMaster* AuxMaster() {
  if (PlayProjekt && PlayProjekt->pi_Kind == PROJEKT_VIRTUAL) return &PlayProjekt->pi_MixMaster;
  return CurrentMixMaster;
}

uint32_t SendFlag(int send) { return send == 0 ? MM_AUX1SEND : MM_AUX2SEND; }
uint32_t OutFlag(int send) { return send == 0 ? MM_AUX1OUT : MM_AUX2OUT; }
int32_t AuxDevice(int send) { return send == 0 ? TheSettings.AuxDevice1 : TheSettings.AuxDevice2; }

// The send is on and plays on its own device.
bool OwnDevice(const MixMaster* m, int send) {
  return m && (m->mm_Flags & SendFlag(send)) && (m->mm_Flags & OutFlag(send));
}
bool HasChain(const MixMaster* m, int send) { return m && (send == 0 ? m->mm_Aux1Chain : m->mm_Aux2Chain); }

bool IsSetUp(const PlayUnit* u) { return u && u->pu_State != 0 && u->pu_Buffers[0] && u->pu_VarispeedBuffer; }

bool Direct(double speed) {
  const double s = std::fabs(speed);
  return s >= 0.99999 && s <= 1.00001;
}

// The frames a render of the unit covers at this speed: the buffer, or the
// source frames the resampler takes of it and one.
int32_t RenderFrames(const PlayUnit* u, double speed) {
  const int32_t n = u->pu_SamplesPerBuffer;
  if (Direct(speed)) return n;
  const int64_t step = static_cast<int64_t>(std::fabs(speed) * 65536.0);
  return static_cast<int32_t>((u->pu_Vari16.vs_Phase + static_cast<int64_t>(n) * step) >> 16) + 1;
}

int RingOf(const PlayUnit* u, int ringIndex) {
  return ringIndex < 0 || ringIndex >= std::min(u->pu_BufferCount, kMaxPlayBuffers) ? 0 : ringIndex;
}

// A device unit that takes part in the run.
bool IsRunUnit(ProjektInfo* p, int i) {
  if (!IsTouchedUnit(i) || PlayUnits[i].pu_State == 0) return false;
  return PlayMode == PLAYMODE_AUX ? VipIsMasterOrAuxDevice(i) != 0 : IsUnitOfProjekt(p, i) != 0;
}
bool HasDeviceUnit(const PlayUnit& u) { return u.pu_Device >= 0 && u.pu_Index < kMaxWaveOutDevices && u.pu_WaveOut; }

struct SendState {
  bool active = false;  // inside a render
  int16_t* base[2] = {nullptr, nullptr};
  PlayUnit* unit[2] = {nullptr, nullptr};
  int32_t frames[2] = {0, 0};
  int32_t offset = 0;
};
SendState& S() {
  static SendState s;
  return s;
}

struct RenderSave {
  ProjektInfo* projekt = nullptr;
  int32_t cardMode = 0;
  uint32_t flags = 0;
};
RenderSave& Saved() {
  static RenderSave r;
  return r;
}

void ZeroSends(int ringIndex, double speed) {
  for (int send = 0; send < 2; ++send)
    if (int16_t* b = AuxSendBuffer(send, ringIndex, speed)) {
      PlayUnit* u = GetAuxPlayUnit(send);
      std::memset(b, 0, static_cast<size_t>(RenderFrames(u, speed)) * 4);
    }
}

// Units refilled together: every device unit of the run has ringIndex back.
bool AllReturned(ProjektInfo* p, int ringIndex) {
  for (int i = 0; i < kPlayUnitCount; ++i) {
    if (!IsRunUnit(p, i) || !HasDeviceUnit(PlayUnits[i])) continue;
    const WaveInstance* wi = PlayUnits[i].pu_WaveInstances[ringIndex];
    if (!wi || wi->wi_State != 2) return false;
  }
  return true;
}

// Ring position k on every device unit of the run: the units that render
// first (their renders mix the sends), then the units that play sends.
int SendTogether(ProjektInfo* p, int k) {
  const bool multi = PlayMode == PLAYMODE_MULTIDEVICE;
  // The speed this refill renders at, as the renderer quantises it.
  const double speed = std::trunc(ClampPlaySpeed(PlaySpeed) * 65536.0) / 65536.0;
  if (multi) ZeroSends(k, speed);
  // Every unit renders position k when the run had not ended before it: the
  // unit that meets the end first must not cut the others' last buffers.
  const int32_t stopBefore = StopRequest;
  int32_t stopAfter = stopBefore;
  for (int i = 0; i < kPlayUnitCount; ++i) {
    PlayUnit& u = PlayUnits[i];
    if (!IsRunUnit(p, i) || !HasDeviceUnit(u) || VipGetAuxOfDevice(i) != 0) continue;
    StopRequest = stopBefore;
    const int sent = SendOneBuffer(u.pu_WaveHeaders[k]);
    stopAfter |= StopRequest;
    if (!sent) {
      StopRequest = stopAfter;
      return 0;
    }
  }
  if (multi) FinishAuxSends(k, speed);
  // The AUX units carry what those renders sent them, the last buffer of a
  // run too (a unit sent after the end would go out silent).
  for (int i = 0; i < kPlayUnitCount; ++i) {
    PlayUnit& u = PlayUnits[i];
    if (!IsRunUnit(p, i) || !HasDeviceUnit(u) || VipGetAuxOfDevice(i) == 0) continue;
    StopRequest = stopBefore;
    const int sent = SendOneBuffer(u.pu_WaveHeaders[k]);
    if (WaveInstance* wi = u.pu_WaveInstances[k]) wi->wi_Last = stopAfter;
    if (!sent) {
      StopRequest = stopAfter;
      return 0;
    }
  }
  StopRequest = stopAfter;
  return 1;
}

// A send or track set to a device the system no longer has would stay
// silent: said like any device that cannot be opened.
bool IsMissingDevice(int32_t device, const std::string& name) {
  const int32_t devices = TheSampleBase ? std::min(TheSampleBase->sb_WaveOutDevices, kMaxWaveOutDevices) : 0;
  if (device >= 0 && device < devices) return false;
  std::string reason;
  waveOutGetErrorTextA(MMSYSERR_BADDEVICEID, &reason);
  MessageBoxTextHelp(FillResText(61359, {name, reason}), 61359);
  return true;
}

void FailPreload(ProjektInfo* p) {
  // Counted as playing only while the units stop (they stop only a play):
  // nothing started, so nobody is told of a stop.
  IsPlaying = 1;
  StopProjektPlayUnits(p);
  IsPlaying = 0;
  ClosePlayUnits();
}

}  // namespace

int VipGetAuxOfDevice(int index) {
  if (index < 0) return 0;
  const MixMaster* m = AuxMaster();
  for (int send = 0; send < 2; ++send) {
    if (OwnDevice(m, send) ? index == AuxDevice(send) : (HasChain(m, send) && index == kInternalAux1 + send))
      return send + 1;
  }
  return 0;
}

int VipIsMasterOrAuxDevice(int index) {
  return index == TheSettings.PlayDevice || VipGetAuxOfDevice(index) > 0 ? 1 : 0;
}

int IsInternalAuxDevice(int index) {
  const MixMaster* m = AuxMaster();
  for (int send = 0; send < 2; ++send)
    if (index == kInternalAux1 + send && !OwnDevice(m, send) && HasChain(m, send)) return 1;
  return 0;
}

PlayUnit* GetAuxPlayUnit(int send) {
  if (send < 0 || send > 1) return nullptr;
  const MixMaster* m = AuxMaster();
  if (OwnDevice(m, send)) {
    const int32_t d = AuxDevice(send);
    return d >= 0 && d < kMaxWaveOutDevices ? &PlayUnits[d] : nullptr;
  }
  return HasChain(m, send) ? &PlayUnits[kInternalAux1 + send] : nullptr;
}

int16_t* AuxSendBuffer(int send, int ringIndex, double speed) {
  if (PlayMode == PLAYMODE_SINGLE) return nullptr;
  PlayUnit* u = GetAuxPlayUnit(send);
  if (!IsSetUp(u) || VipGetAuxOfDevice(u->pu_Index) != send + 1) return nullptr;
  if (Direct(speed) && u->pu_Channels == 2) return u->pu_Buffers[RingOf(u, ringIndex)];
  return u->pu_VarispeedBuffer;
}

int VipGetTrackDevice(ProjektInfo* p, int trackIndex) {
  SampleInfo* t = p ? GetTrack(p, trackIndex) : nullptr;
  return t ? t->si_OutputDevice : -1;
}

int TrackUsesDevice(ProjektInfo* p, int trackIndex, int device) {
  if (!p || p->pi_CardMode <= VIPCARDS_SINGLE) return 1;
  return VipGetTrackDevice(p, trackIndex) == device ? 1 : 0;
}

int VipPrepareAuxPlay(ProjektInfo* p) {
  if (!p) return 0;
  const MixMaster* m = &p->pi_MixMaster;
  for (int send = 0; send < 2; ++send)
    if (OwnDevice(m, send) && AuxDevice(send) == TheSettings.PlayDevice) {
      MessageBoxId(315, MB_OK);
      return 0;
    }
  for (int send = 0; send < 2; ++send)
    if (OwnDevice(m, send) && IsMissingDevice(AuxDevice(send), "AUX " + std::to_string(send + 1))) return 0;
  PlayProjekt = p;
  for (PlayUnit& u : PlayUnits) u.pu_Master = 0;
  bool master = false;
  for (int i = 0; i < kPlayUnitCount; ++i) {
    if (!IsTouchedUnit(i) || !VipIsMasterOrAuxDevice(i)) continue;
    PlayUnit* u = &PlayUnits[i];
    if (!master && VipGetAuxOfDevice(i) == 0) u->pu_Master = 1, master = true;
    if (!SetupProjektPlayUnit(u, p, i, PlayCallbackWindow())) return 0;
  }
  if (!master) return 0;
  // The master side first: its renders fill the AUX units' rings, which
  // then queue what they hold.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kPlayUnitCount; ++i) {
      if (!IsTouchedUnit(i) || !VipIsMasterOrAuxDevice(i) || (VipGetAuxOfDevice(i) == 0) != (pass == 0)) continue;
      if (!PreloadPlayUnit(&PlayUnits[i])) return 0;
    }
  return 1;
}

int VipPrepareMultiDevicePlay(ProjektInfo* p) {
  if (!p) return 0;
  for (int t = 0; t < TrackCount(p); ++t)
    if (IsMissingDevice(VipGetTrackDevice(p, t), "Track " + std::to_string(t + 1))) return 0;
  for (int send = 0; send < 2; ++send)
    if ((p->pi_MixMaster.mm_Flags & SendFlag(send)) &&
        IsMissingDevice(AuxDevice(send), "AUX " + std::to_string(send + 1)))
      return 0;
  PlayProjekt = p;
  for (PlayUnit& u : PlayUnits) u.pu_Master = 0;
  bool first = true;
  for (int i = 0; i < kMaxWaveOutDevices; ++i) {
    if (!IsTouchedUnit(i) || !IsUnitOfProjekt(p, i)) continue;
    PlayUnit* u = &PlayUnits[i];
    if (first) u->pu_Master = 1;
    first = false;
    if (!SetupProjektPlayUnit(u, p, i, PlayCallbackWindow())) return 0;
  }
  if (first) return 0;
  // The rings are filled together, index by index, as they are refilled:
  // an AUX send on a device of its own collects from every unit, and every
  // device ends on the same buffer.
  int32_t count = kMaxPlayBuffers;
  for (int i = 0; i < kMaxWaveOutDevices; ++i)
    if (PlayUnits[i].pu_State == PU_STATE_SETUP) {
      count = std::min(count, PlayUnits[i].pu_BufferCount);
      if (!PreloadPlayUnit(&PlayUnits[i], 0)) return 0;
    }
  for (int k = 0; k < count; ++k)
    if (!SendTogether(p, k)) {
      FailPreload(p);
      return 0;
    }
  return 1;
}

int VipRefillsInLockstep() { return PlayMode == PLAYMODE_MULTIDEVICE ? 1 : 0; }

int VipSendAuxBuffers(int ringIndex) {
  ProjektInfo* p = PlayProjekt;
  if (!p || ringIndex < 0 || ringIndex >= kMaxPlayBuffers) return 0;
  if (!AllReturned(p, ringIndex)) return 1;
  return SendTogether(p, ringIndex);
}

PlayUnit* PrepareVipRender(ProjektInfo* p) {
  if (!p) return nullptr;
  RenderSave& r = Saved();
  r.projekt = p;
  r.cardMode = p->pi_CardMode;
  r.flags = p->pi_MixMaster.mm_Flags;
  if (p->pi_CardMode > VIPCARDS_SINGLE) p->pi_CardMode = VIPCARDS_SINGLE;
  p->pi_MixMaster.mm_Flags &= ~(MM_AUX1OUT | MM_AUX2OUT);
  PlayProjekt = p;
  CurrentProjekt = p;
  for (PlayUnit& u : PlayUnits) u.pu_Master = 0;
  const MixMaster& m = p->pi_MixMaster;
  const bool aux = (m.mm_Flags & (MM_AUX1SEND | MM_AUX2SEND)) || m.mm_Aux1Chain || m.mm_Aux2Chain;
  PlayMode = aux ? PLAYMODE_AUX : PLAYMODE_SINGLE;
  PlayUnit* master = &PlayUnits[0];
  master->pu_Master = 1;
  bool ok = SetupProjektPlayUnit(master, p, -1, 0) != 0;
  for (int send = 0; ok && aux && send < 2; ++send)
    if (IsInternalAuxDevice(kInternalAux1 + send))
      ok = SetupProjektPlayUnit(&PlayUnits[kInternalAux1 + send], p, kInternalAux1 + send, 0) != 0;
  if (!ok) {
    ClosePlayUnits();
    p->pi_CardMode = r.cardMode;
    p->pi_MixMaster.mm_Flags = r.flags;
    r.projekt = nullptr;
    PlayMode = PLAYMODE_SINGLE;
    return nullptr;
  }
  RunAllChains(p);
  OfflineRender = 1;
  return master;
}

void EndVipRender(ProjektInfo* p) {
  OfflineRender = 0;
  if (!p) return;
  StopAllChains(p);
  for (int i : {0, kInternalAux1, kInternalAux1 + 1}) ClosePlayUnit(&PlayUnits[i]);
  RenderSave& r = Saved();
  if (r.projekt == p) {
    p->pi_MixMaster.mm_Flags = r.flags;
    p->pi_CardMode = r.cardMode;
    // A multi-card VIP comes back with its sends off: they have no device
    // of their own beside the track devices.
    if (r.cardMode > VIPCARDS_SINGLE) p->pi_MixMaster.mm_Flags &= ~(MM_AUX1SEND | MM_AUX2SEND);
  }
  r.projekt = nullptr;
  PlayMode = PLAYMODE_SINGLE;
}

// --- the renderer's side

void BeginAuxSends(int ringIndex, double speed, bool zero) {
  SendState& s = S();
  s = SendState{};
  s.active = true;
  for (int send = 0; send < 2; ++send) {
    int16_t* b = AuxSendBuffer(send, ringIndex, speed);
    if (!b) continue;
    // Two sends on one device share its buffer.
    if (send == 1 && b == s.base[0]) {
      s.base[1] = b;
      continue;
    }
    s.base[send] = b;
    s.unit[send] = GetAuxPlayUnit(send);
    s.frames[send] = RenderFrames(s.unit[send], speed);
    if (zero) std::memset(b, 0, static_cast<size_t>(s.frames[send]) * 4);
  }
}

void SetAuxPieceOffset(int32_t frames) { S().offset = frames; }

int16_t* CurrentAuxSend(int send) {
  const SendState& s = S();
  if (!s.active || send < 0 || send > 1 || !s.base[send]) return nullptr;
  return s.base[send] + 2 * static_cast<int64_t>(s.offset);
}

void RepeatAuxSends(int32_t count, int32_t from, int32_t to) {
  const SendState& s = S();
  for (int send = 0; send < 2; ++send) {
    if (!s.unit[send]) continue;
    int16_t* b = s.base[send];
    for (int64_t i = 0; i < 2 * static_cast<int64_t>(count); ++i)
      b[2 * static_cast<int64_t>(to) + i] = b[2 * static_cast<int64_t>(from) + i];
  }
}

void RepeatDownAuxSends(int32_t count, int32_t len) {
  const SendState& s = S();
  for (int send = 0; send < 2; ++send) {
    if (!s.unit[send]) continue;
    int16_t* b = s.base[send];
    for (int64_t i = 2 * static_cast<int64_t>(count) - 1; i >= 0; --i) b[i] = b[i + 2 * static_cast<int64_t>(len)];
  }
}

void FinishAuxSends(int ringIndex, double speed) {
  PlayUnit* done[2] = {nullptr, nullptr};
  for (int send = 0; send < 2; ++send) {
    PlayUnit* u = GetAuxPlayUnit(send);
    int16_t* source = AuxSendBuffer(send, ringIndex, speed);
    // An internal unit's send went back into the master; a unit is
    // finished once.
    if (!source || !HasDeviceUnit(*u) || u == done[0]) continue;
    done[send] = u;
    const int32_t frames = RenderFrames(u, speed);
    const int32_t n = u->pu_SamplesPerBuffer;
    const bool mono = u->pu_Channels == 1;
    int16_t* ring = u->pu_Buffers[RingOf(u, ringIndex)];
    if (speed < 0) ReverseStereo16(source, 2 * frames);
    if (mono)
      for (int32_t i = 0; i < frames; ++i) source[i] = source[2 * i];
    if (!Direct(speed))
      VarispeedPlay16(u, ring, source, 2 * n, std::fabs(speed), mono ? 1 : 2);
    else if (mono)
      std::memcpy(ring, source, static_cast<size_t>(n) * 2);
  }
}

void EndAuxSends() { S() = SendState{}; }
