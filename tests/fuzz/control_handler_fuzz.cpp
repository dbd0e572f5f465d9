// What other programs send over the control sockets reaches the handler of
// the control messages: any run of packets (any kind, sub-command, value and
// path) is handled against a current project on the null audio device
// without harm, never lists more than ten peers, and leaves the program able
// to play.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/install.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/sync/control.h"
#include "engine/sync/control_state.h"
#include "engine/sync/install.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "platform/audio/audio.h"
#include "platform/audio/null_device.h"
#include "platform/ipc/ipc.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/frame.h"
#include "shell/install.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"
#include "view/install.h"

namespace {

const std::string& Folder() { return FuzzFolder("control_handler"); }

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The sub-commands the handler knows, and a few it does not.
constexpr uint32_t kSubs[] = {CM_POSITION,   CM_PRELOAD,         CM_START,         CM_STOP,
                              CM_WINDOW_TOP, CM_VIEW_START,      CM_VIEW_END,      CM_RECORD_AT,
                              CM_WIND_FORWARD, CM_WIND_FORWARD_END, CM_WIND_BACK,  CM_WIND_BACK_END,
                              CM_TRACK_RECORD, CM_TRACK_SOLO,    CM_LOAD_FILE,     CM_CURRENT_FILE,
                              CM_TIME,       CM_QUERY_STATE,     CM_QUERY_POSITION, CM_AUTOMATION_SEND,
                              CM_AUTOMATION_RECEIVE, 0, 104, 999};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = Folder();
  setenv("TESSAROVEN_AUDIO", "null", 1);
  setenv("TESSAROVEN_MIDI", "null", 1);
  ResetMessageQueue();
  ResetAllState();
  service::ResetAll();
  ScriptedUi ui;
  if (!InitSampleBase()) __builtin_trap();
  InstallView();
  InstallEngine();
  InstallShell();
  InstallSync();
  ShutdownAudio();
  ResetNullAudio();
  UseSimulatedClock(true);
  StartFrameMessages(nullptr);
  InitPlayUnits();
  ProjektInfo* p = MakeRamProjekt("FUZZ.RAP", folder, 44100);
  CurrentProjekt = p;
  // Eleven bytes a packet: kind, sub-command, sender, value; a file path
  // names a file of the fuzz folder (the handler opens what it names).
  for (size_t at = 0; at + 11 <= size && at < 11 * 64; at += 11) {
    const uint8_t* d = data + at;
    IpcPacket packet;
    packet.kind = IPC_OPEN + d[0] % 4;
    packet.wParam = packet.kind == IPC_SYNC ? kSubs[d[1] % std::size(kSubs)] : d[1] % 3;
    packet.sender = d[2] % 16;
    packet.lParam = static_cast<int32_t>(Get32(d + 3));
    packet.result = static_cast<int32_t>(Get32(d + 7));
    if (packet.wParam == CM_LOAD_FILE && packet.kind == IPC_SYNC) packet.path = folder + "F" + std::to_string(d[3] % 4) + ".WAV";
    control::OnCmMessage(packet);
    if (TheControlState.peers.size() > static_cast<size_t>(kMaxCmPeers)) Finding("more than ten peers listed");
    // What the handler posted is handled as the frame would.
    PumpMessages();
  }
  StopPlay();
  ClosePlayUnits();
  DeleteEveryProjekt();
  InitPlayUnits();
  StopFrameMessages();
  ShutdownAudio();
  ResetNullAudio();
  ResetAllState();
  service::ResetAll();
  ResetMessageQueue();
  return 0;
}
