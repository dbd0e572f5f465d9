#include "engine/sync/control.h"

#include <strings.h>
#include <sys/stat.h>

#include <cmath>

#include "engine/sync/control_state.h"
#include "engine/physrender.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/render_file.h"
#include "engine/record/multitrack.h"
#include "engine/record/record_dialog.h"
#include "engine/record/record_ui_state.h"
#include "engine/record/recordunit.h"
#include "engine/services/mixer.h"
#include "engine/services/recording.h"
#include "engine/sync/state.h"
#include "engine/sync/sync.h"
#include "engine/transport/remote_wind.h"
#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/store/sample.h"
#include "platform/ipc/ipc.h"
#include "platform/msg/msg.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "view/header_clicks.h"
#include "view/zoom.h"

namespace {

ControlState& S() { return TheControlState; }
int32_t (*g_place)(int32_t, bool) = nullptr;
void (*g_caption)(const std::string&) = nullptr;

double SyncFXOrOne() {
  const double fx = TheSettings.SyncFX;
  return fx == 0.0 || !std::isfinite(fx) ? 1.0 : fx;
}

// Sends to every listed peer in turn. A peer whose socket is gone leaves
// the list; one that did not answer in time is skipped until it sends again.
void ToPeers(uint32_t kind, uint32_t wParam, int32_t lParam, const std::string& path = {}) {
  IpcEndpoint* endpoint = ProgramIpc();
  if (!endpoint) return;
  IpcPacket packet;
  packet.kind = kind;
  packet.wParam = wParam;
  packet.lParam = lParam;
  packet.path = path;
  const std::vector<ControlPeer> peers = S().peers;  // a handler meanwhile may change the list
  for (const ControlPeer& peer : peers) {
    if (peer.skipped) continue;
    const IpcSendResult r = endpoint->Send(peer.id, packet, nullptr);
    ++S().sentFromPeers;
    auto& list = S().peers;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->id != peer.id) continue;
      if (r == IpcSendResult::kGone)
        list.erase(it);
      else if (r == IpcSendResult::kTimedOut)
        it->skipped = true;
      break;
    }
  }
}

// What a received sync message sets off is not echoed back to the peers.
bool Receiving() { return S().received > 0; }

void Sync(uint32_t sub, int32_t value, const std::string& path = {}) {
  if (Receiving()) return;
  ToPeers(IPC_SYNC, sub, value, path);
}

int32_t MsOf(ProjektInfo* p, int64_t samples) {
  return static_cast<int32_t>(static_cast<double>(SyncSamplesToMs(p, samples)) / SyncFXOrOne());
}

void StopRecordings() {
  if (!IsRecording) return;
  if (TheRecordUiState.openDialog) TheRecordUiState.openDialog->StopRecording();
  if (IsRecording && TheRecordUiState.multiDialogOpen) CloseMultiRecordDialog();
}

// Playback of p set up and preloaded by a peer's CM_PRELOAD, waiting for its
// CM_START: the master unit holds its buffers and has not started.
bool PreloadedFor(ProjektInfo* p) {
  if (IsPlaying || PlayProjekt != p) return false;
  for (int i = 0; i < kPlayUnitCount; ++i) {
    const PlayUnit& u = PlayUnits[i];
    if (u.pu_Master && u.pu_Projekt == p) return u.pu_State == PU_STATE_PRELOADED;
  }
  return false;
}

bool HasTrack(ProjektInfo* p, int32_t track) { return p && track >= 0 && GetTrack(p, track) != nullptr; }

bool SameFile(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

void LoadFile(const std::string& path) {
  if (path.empty()) return;
  if (g_caption) g_caption("Receive: CM_LOAD_FILE '" + path + "'");
  std::string vip = path;
  const size_t slash = vip.rfind('/');
  const size_t dot = vip.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) vip.erase(dot);
  vip += ".vip";
  // VIPs are listed apart from the physical projects.
  if (TheSampleBase)
    for (CountedList* l : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
      for (auto* p = FirstEntry<ProjektInfo>(&l->list); p; p = NextEntry(p))
        if (p->pi_Kind == PROJEKT_VIRTUAL && SameFile(p->pi_Directory + p->pi_Name, vip)) return;
  struct stat st{};
  if (stat(vip.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  TheSettings.VipDirectory = slash == std::string::npos ? std::string() : vip.substr(0, slash + 1);
  OpenVIPFile(vip, 1);
}

void RecordAt(int32_t ms) {
  ProjektInfo* p = CurrentProjekt;
  // Posted before a render into a file began, run while it runs.
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL || ms < 0 || FileRenderRunning()) return;
  const int64_t at = SyncMsToSamples(p, ms);
  if (at > INT32_MAX) return;
  LocateRange(p, static_cast<int32_t>(at));
  StartMultiTrackRecording(p, p->pi_Rate, 0);
}

int32_t PlayPositionMs() {
  ProjektInfo* p = PlayProjekt ? PlayProjekt : CurrentProjekt;
  if (!p) return 0;
  const int32_t pos = IsPlaying && PlayUnits[0].pu_PlayPos >= 0 ? PlayUnits[0].pu_PlayPos : p->pi_RangeInfo.ri_Left;
  return static_cast<int32_t>(SyncSamplesToMs(p, pos));
}

// What would take the play units, move or load what they render, or change
// the mix: while a render into a file runs (a CD write pumps this road) each
// is refused, as the frame refuses the user's commands then. A preload there
// waited for the render it had interrupted, and a start put the peer's
// playback into the disc.
bool TouchesPlay(uint32_t sub) {
  switch (sub) {
    case CM_POSITION:
    case CM_PRELOAD:
    case CM_START:
    case CM_STOP:
    case CM_RECORD_AT:
    case CM_RECORD_AT_POSTED:
    case CM_WIND_FORWARD:
    case CM_WIND_FORWARD_END:
    case CM_WIND_BACK:
    case CM_WIND_BACK_END:
    case CM_TRACK_RECORD:
    case CM_TRACK_SOLO:
    case CM_LOAD_FILE: return true;
    default: return false;
  }
}

int32_t HandleSync(uint32_t sub, int32_t value, const std::string& path) {
  ProjektInfo* p = CurrentProjekt;
  if (TouchesPlay(sub) && FileRenderRunning()) return 0;
  switch (sub) {
    case CM_POSITION: {
      if (!p || value < 0) return 1;
      const int64_t at = SyncMsToSamples(p, value);
      if (at <= INT32_MAX && (p->pi_Kind == PROJEKT_VIRTUAL || p->pi_Size > at)) LocateRange(p, static_cast<int32_t>(at));
      return 1;
    }
    case CM_PRELOAD:
      if (p && !RecordModeFlag) {
        // A preload while playing: the playback ends as any stop ends it
        // (meters, play options, the peers told) before the new preload;
        // clearing the flag alone left the units running unowned.
        if (IsPlaying) StopPlay();
        midisync::SyncLocateAndPreload(p->pi_RangeInfo.ri_Left);
        // Stopped until CM_START.
        IsPlaying = 0;
      }
      return 1;
    case CM_START:
      if (p && !RecordModeFlag) {
        if (p->pi_Size != 0) {
          S().remoteStart = true;
          S().remoteStartMs = MsgClockNowMs();
          if (PreloadedFor(p)) {
            // What a CM_PRELOAD prepared starts as it is: preparing again
            // started the playback one preload late.
            IsPlaying = 1;
            StartPlay(p);
          } else if (!IsPlaying || PlayProjekt != p) {
            if (PreparePlay(p)) StartPlay(p);
          } else {
            StartPlay(p);
          }
        }
      } else {
        Ui().ShowStatusText(0, "CM_START but not PPI");
      }
      return 1;
    case CM_STOP:
      SpaceToggleState = 0;
      StopPlay();
      StopRecordings();
      TheSettings.SyncFlags &= ~(SYNC_SMPTE_RUNNING | SYNC_SMPTE_ARMED);
      TheSyncState.lastSecond = 0;
      TheSyncState.startCode = 0;
      return 1;
    case CM_WINDOW_TOP:
      if (g_place) g_place(value, false);
      return 1;
    case CM_VIEW_START:
      if (p && value >= 0) {
        S().viewStart = static_cast<int32_t>(std::min<int64_t>(SyncMsToSamples(p, value), INT32_MAX));
        S().viewLatch = true;
      }
      return 1;
    case CM_VIEW_END:
      if (S().viewLatch && p && value >= 0) {
        const int64_t end = SyncMsToSamples(p, value);
        if (p->pi_Kind == PROJEKT_VIRTUAL || end < p->pi_Size)
          SetSectionSpan(p, S().viewStart, static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX)));
        else
          HorzObjectBorderRight(p);
      }
      S().viewLatch = false;
      return 1;
    case CM_RECORD_AT:
      PostCall([value] {
        ++S().received;
        RecordAt(value);
        --S().received;
      });
      return 1;
    case CM_RECORD_AT_POSTED: RecordAt(value); return 1;
    case CM_WIND_FORWARD: transport::StartWind(18); return 1;
    case CM_WIND_FORWARD_END: transport::StopWind(19); return 1;
    case CM_WIND_BACK: transport::StartWind(16); return 1;
    case CM_WIND_BACK_END: transport::StopWind(17); return 1;
    case CM_TRACK_RECORD:
    case CM_TRACK_SOLO: {
      const int32_t track = value & 0xFFFF;
      const bool on = ((static_cast<uint32_t>(value) >> 16) & 0xFFFF) != 0;
      if (!HasTrack(p, track)) return 1;
      if (sub == CM_TRACK_RECORD)
        SetTrackRecord(p, track, on);
      else
        SetTrackSolo(p, track, on);
      return 1;
    }
    case CM_LOAD_FILE: LoadFile(path); return 1;
    case CM_TIME: {
      ProjektInfo* played = PlayProjekt ? PlayProjekt : p;
      S().previousTime = S().time;
      S().time = static_cast<int32_t>(std::min<int64_t>(SyncMsToSamples(played, value), INT32_MAX));
      return 1;
    }
    case CM_QUERY_STATE: return (IsPlaying ? 1 : 0) | (IsRecording ? 2 : 0);
    case CM_QUERY_POSITION: return PlayPositionMs();
    case CM_AUTOMATION_SEND: SetAutomationSendSwitch(value != 0); return 1;
    case CM_AUTOMATION_RECEIVE: SetAutomationReceiveSwitch(value != 0); return 1;
    default: return 1;
  }
}

void Join(uint64_t peer) {
  auto& list = S().peers;
  for (const auto& e : list)
    if (e.id == peer) return;
  if (static_cast<int>(list.size()) >= kMaxCmPeers) return;
  list.push_back(ControlPeer{peer, false});
  // The answer: the peer finds us listed and the exchange ends.
  if (IpcEndpoint* endpoint = ProgramIpc()) {
    IpcPacket answer;
    answer.kind = IPC_OPEN;
    answer.wParam = 0;
    const IpcSendResult r = endpoint->Send(peer, answer, nullptr);
    // One that does not take its answer is skipped until it speaks again,
    // like any peer that stops answering.
    auto& now = S().peers;
    for (auto it = now.begin(); it != now.end(); ++it) {
      if (it->id != peer) continue;
      if (r == IpcSendResult::kGone)
        now.erase(it);
      else if (r == IpcSendResult::kTimedOut)
        it->skipped = true;
      break;
    }
  }
}

}  // namespace

namespace control {

int RegisterCmMessages() {
  if (TheSettings.SyncFX == 0.0) TheSettings.SyncFX = 1.0;
  std::string error;
  if (!ProgramIpc() && !StartProgramIpc(&OnCmMessage, &error)) {
    // The program runs on without the link; the user learns why it does not
    // answer other programs, once, at the start.
    MessageBoxText("The link to other programs (synchronisation, opening files from them) is off:\n" + error +
                   ".");
    return 0;
  }
  IpcPacket announce;
  announce.kind = IPC_OPEN;
  announce.wParam = 1;
  ProgramIpc()->Broadcast(announce);
  return static_cast<int>(S().peers.size());
}

void CmSendClose() {
  IpcEndpoint* endpoint = ProgramIpc();
  if (!endpoint) return;
  IpcPacket bye;
  bye.kind = IPC_CLOSE;
  endpoint->Broadcast(bye);
  // The last word: the socket goes with the program.
  StopProgramIpc();
  TheControlState.peers.clear();
}

int32_t OnCmMessage(const IpcPacket& packet) {
  auto& list = S().peers;
  for (auto& e : list)
    if (e.id == packet.sender) e.skipped = false;
  switch (packet.kind) {
    case IPC_OPEN:
      if (packet.wParam == 1 || packet.sender == 0 || (ProgramIpc() && packet.sender == ProgramIpc()->Id())) return 1;
      Join(packet.sender);
      return 1;
    case IPC_CLOSE:
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->id == packet.sender) {
          list.erase(it);
          break;
        }
      return 1;
    case IPC_SYNC: {
      ++S().received;
      const int32_t r = HandleSync(packet.wParam, packet.lParam, packet.path);
      --S().received;
      return r;
    }
    case IPC_PARAMETER: {
      ProjektInfo* p = CurrentProjekt;
      // A value received into a render into a file would change what it renders.
      if (FileRenderRunning()) return 0;
      if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return 1;
      const int32_t channel = static_cast<int32_t>(packet.wParam >> 16);
      const int32_t value = static_cast<int32_t>(packet.wParam & 0xFFFF) - 0x8000;
      // The sender counts channels: two a track on a VIP of stereo tracks,
      // however many tracks it has.
      SampleInfo* first = GetTrack(p, 0);
      const int32_t track = channel / (first && first->si_Channels == 2 ? 2 : 1);
      if (!HasTrack(p, track)) return 1;
      ReceiveAutomationValue(track, packet.lParam, value, S().time, S().previousTime);
      return 1;
    }
    default: return 1;
  }
}

void CmSendPreload(int32_t ms) { Sync(CM_PRELOAD, static_cast<int32_t>(ms / SyncFXOrOne())); }
void CmSendPosition(int32_t ms) { Sync(CM_POSITION, static_cast<int32_t>(ms / SyncFXOrOne())); }

void CmSendProjektPosition(ProjektInfo* p) {
  if (!p) return;
  Sync(CM_POSITION, MsOf(p, p->pi_RangeInfo.ri_Left));
}

void CmSendStart() { Sync(CM_START, 0); }

void CmSendStop() {
  // A peer that started playback is not told that it ran to its end.
  if (S().remoteStart && PlayStoppedAtEnd) {
    S().remoteStart = false;
    PlayStoppedAtEnd = 0;
    return;
  }
  Sync(CM_STOP, 0);
}

void CmSendFileLoad(const std::string& path) {
  std::string companion = path;
  const size_t slash = companion.rfind('/');
  const size_t dot = companion.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) companion.erase(dot);
  companion += ".csn";
  struct stat st{};
  if (stat(companion.c_str(), &st) != 0 || path.size() > kIpcMaxPath) return;
  Sync(CM_LOAD_FILE, 0, path);
}

void CmSendFileName(const std::string& path) {
  if (path.size() > kIpcMaxPath) return;
  Sync(CM_CURRENT_FILE, 0, path);
}

void CmSendTrackParameter(int32_t track, int32_t state) {
  Sync(CM_TRACK_RECORD, static_cast<int32_t>(static_cast<uint32_t>(state) << 16 | (static_cast<uint32_t>(track) & 0xFFFF)));
}

void CmSendTime(int32_t ms) { Sync(CM_TIME, ms); }

void CmSendParameter(int32_t channel, int32_t paramId, int32_t value) {
  if (Receiving()) return;
  const uint32_t w = (static_cast<uint32_t>(channel) & 0xFFFF) << 16 | (static_cast<uint32_t>(value + 0x8000) & 0xFFFF);
  ToPeers(IPC_PARAMETER, w, paramId);
}

void CmSendSync(uint32_t sub, int32_t value) { Sync(sub, value); }

bool IsTooSoonAfterRemoteStart() {
  const int64_t now = MsgClockNowMs();
  const int64_t last = std::max(S().remoteStartMs, TheSyncState.smpteTimeStamp);
  if (last >= 0 && now - last < 200 && (S().remoteStart || TheSyncState.smpteTimeStamp > 0)) {
    S().remoteStartMs = -1;
    // Under running time code the press re-arms the chase: with the start
    // code left set the time-code handler never armed again, and a
    // transport stopped here did not follow the master until it stopped.
    TheSyncState.startCode = 0;
    return true;
  }
  return false;
}

void ClearRemoteStart() { S().remoteStart = false; }

void SetFramePlacer(int32_t (*place)(int32_t, bool)) { g_place = place; }
void SetFrameCaptioner(void (*caption)(const std::string&)) { g_caption = caption; }

void SetHalfHeightWindow() {
  if (!g_place) return;
  // Whatever was just received: the peers hear where the frame ends.
  ToPeers(IPC_SYNC, CM_WINDOW_TOP, g_place(0, true));
}

}  // namespace control
