#pragma once
// Messages between running programs of the same user that speak the control
// protocol: one Unix-domain SOCK_SEQPACKET socket per program in the
// runtime folder ($XDG_RUNTIME_DIR/tessaroven, else /tmp/tessaroven-<uid>,
// 0700 and refused when another user owns it), a 64-bit id standing for a
// main window, a broadcast to every live socket there, synchronous sends
// that wait at most 1000 ms for the answer while still handling what
// arrives. Every packet has one layout, checked in full; a peer of another
// user is refused (SO_PEERCRED).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The four messages.
enum IpcKind : uint32_t { IPC_OPEN = 1, IPC_CLOSE = 2, IPC_SYNC = 3, IPC_PARAMETER = 4 };
constexpr uint32_t IPC_REPLY = 0x80;
constexpr size_t kIpcHeaderBytes = 32;
constexpr size_t kIpcMaxPath = 4096;  // characters, without the terminating zero
constexpr int kIpcWaitMs = 1000;
// Connections from other programs held at once: the ten peers and a few
// programs announcing themselves.
constexpr size_t kIpcMaxConnections = 16;

struct IpcPacket {
  uint32_t kind = 0;
  uint64_t sender = 0;
  uint32_t sequence = 0;
  uint32_t wParam = 0;
  int32_t lParam = 0;
  int32_t result = 0;
  std::string path;
};

// Little-endian, field by field: kind u32, sender u64, sequence u32, wParam
// u32, lParam i32, result i32, path length u32 (with its zero), the path.
std::vector<uint8_t> EncodeIpcPacket(const IpcPacket& p);
// False for a packet too short or too long for its path length, of an
// unknown kind, with a path over kIpcMaxPath or not ended by its one zero.
bool DecodeIpcPacket(const uint8_t* data, size_t size, IpcPacket* out);

// The runtime folder, made when missing; "" and the reason when it cannot
// be used.
std::string IpcFolder(std::string* error);

enum class IpcSendResult { kAnswered, kGone, kTimedOut };

// One program's end: its socket and the connections to and from its peers.
// Not thread-safe: one thread uses it (the program's ui thread).
class IpcEndpoint {
 public:
  using Handler = std::function<int32_t(const IpcPacket&)>;
  IpcEndpoint();
  ~IpcEndpoint();
  IpcEndpoint(const IpcEndpoint&) = delete;
  IpcEndpoint& operator=(const IpcEndpoint&) = delete;

  // Binds the socket in `folder`; false with the reason.
  bool Start(const std::string& folder, std::string* error);
  uint64_t Id() const { return id_; }
  void SetHandler(Handler h) { handler_ = std::move(h); }

  // Sends and waits for the answer, handling requests that arrive meanwhile.
  IpcSendResult Send(uint64_t peer, IpcPacket packet, int32_t* result, int waitMs = kIpcWaitMs);
  // Sends to every other live socket of the folder in turn; gives how many
  // answered. Sockets nobody listens at any more are removed.
  int Broadcast(const IpcPacket& packet);
  // Handles every request waiting now; gives how many.
  int Dispatch();
  // Descriptors to wait on for Dispatch (the socket and the accepted
  // connections).
  std::vector<int> WaitDescriptors() const;
  // Packets refused by the checks so far.
  int Refused() const { return refused_; }
  // Called whenever WaitDescriptors changes (a connection came or went).
  void SetDescriptorsChanged(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  // The connection to a peer, made when missing within waitMs; -1 when the
  // peer is gone or (timedOut) did not take the connection in time.
  int Connect(uint64_t peer, int waitMs, bool* timedOut);
  bool HandleOne(int fd);
  void Drop(int fd);

  uint64_t id_ = 0;
  std::string folder_, path_;
  int listener_ = -1;
  std::vector<int> accepted_;
  // When each accepted connection was last heard from (a count, not a time).
  std::unordered_map<int, uint64_t> heard_;
  uint64_t clock_ = 0;
  std::vector<std::pair<uint64_t, int>> outgoing_;
  uint32_t sequence_ = 0;
  int refused_ = 0;
  Handler handler_;
  std::function<void()> changed_;
};

// The program's endpoint, whose requests reach the ui thread through
// platform/msg's queue (a watching thread posts a call when one waits).
bool StartProgramIpc(IpcEndpoint::Handler handler, std::string* error);
IpcEndpoint* ProgramIpc();
void StopProgramIpc();
