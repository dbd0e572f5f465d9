#pragma once
// The control messages between programs: the peer list, the senders that
// tell the peers of preloads, starts, stops, positions, files, tracks and
// automation values, and the handlers of what they send. Runs on the ui
// thread over platform/ipc's program endpoint.
#include <cstdint>
#include <string>

struct IpcPacket;
struct ProjektInfo;

// Sub-commands of the sync message.
enum CmSub : uint32_t {
  CM_POSITION = 100, CM_PRELOAD = 101, CM_START = 102, CM_STOP = 103, CM_WINDOW_TOP = 105, CM_VIEW_START = 106,
  CM_VIEW_END = 107, CM_RECORD_AT = 109, CM_RECORD_AT_POSTED = 110, CM_WIND_FORWARD = 120,
  CM_WIND_FORWARD_END = 121, CM_WIND_BACK = 122, CM_WIND_BACK_END = 123, CM_TRACK_RECORD = 200,
  CM_TRACK_SOLO = 201, CM_LOAD_FILE = 202, CM_CURRENT_FILE = 204, CM_TIME = 206, CM_QUERY_STATE = 207,
  CM_QUERY_POSITION = 210, CM_AUTOMATION_SEND = 211, CM_AUTOMATION_RECEIVE = 212
};

constexpr int kMaxCmPeers = 10;

namespace control {

// Opens the program's socket and announces it; gives how many peers
// answered (and joined).
int RegisterCmMessages();
void CmSendClose();
// Every message a peer sends, as the endpoint hands it over.
int32_t OnCmMessage(const IpcPacket& packet);

void CmSendPreload(int32_t ms);
void CmSendPosition(int32_t ms);
void CmSendProjektPosition(ProjektInfo* projekt);
void CmSendStart();
void CmSendStop();
void CmSendFileLoad(const std::string& path);
void CmSendFileName(const std::string& path);
void CmSendTrackParameter(int32_t track, int32_t state);
void CmSendTime(int32_t ms);
// One automation value of a channel (track × channels of a track, + 1 for a
// stereo track's second).
void CmSendParameter(int32_t channel, int32_t paramId, int32_t value);
void CmSendSync(uint32_t sub, int32_t value);

// The play toggle of a remote or time-code start within 200 ms is refused
// once.
bool IsTooSoonAfterRemoteStart();
void ClearRemoteStart();

// The frame's placement (the window side installs it): at `top` down to the
// screen's foot for a peer's CM_WINDOW_TOP, or in the upper half of the
// screen for Half Height; gives the frame's lower edge.
void SetFramePlacer(int32_t (*place)(int32_t top, bool upperHalf));
// The main frame's caption (the window side installs it): a peer's file
// load names itself there.
void SetFrameCaptioner(void (*caption)(const std::string& text));
// Window > Half Height.
void SetHalfHeightWindow();

}  // namespace control
