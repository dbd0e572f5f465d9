#include "platform/ipc/ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <random>
#include <thread>

#include "platform/msg/msg.h"

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

bool KnownKind(uint32_t kind) {
  const uint32_t base = kind & ~IPC_REPLY;
  return (kind & ~(IPC_REPLY | 0x7u)) == 0 && base >= IPC_OPEN && base <= IPC_PARAMETER;
}

std::string SocketPath(const std::string& folder, uint64_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.sock", static_cast<unsigned long long>(id));
  return folder + "/" + name;
}

// A socket's address holds about 107 characters, a folder's path may be
// longer (a runtime or temporary folder deep in a home). Such a path is
// reached through the folder held open and named by its descriptor under
// /proc/self/fd: the socket file is still made, found and removed in the
// folder itself, so peers list it and its permissions hold as for any other.
class SocketAddress {
 public:
  explicit SocketAddress(const std::string& path) {
    addr_.sun_family = AF_UNIX;
    std::string name = path;
    if (path.size() >= sizeof addr_.sun_path) {
      const size_t slash = path.rfind('/');
      errno = ENAMETOOLONG;
      if (slash == std::string::npos) return;
      folder_ = open(path.substr(0, slash + 1).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder_ < 0) return;
      name = "/proc/self/fd/" + std::to_string(folder_) + path.substr(slash);
      errno = ENAMETOOLONG;
      if (name.size() >= sizeof addr_.sun_path) return;
    }
    std::memcpy(addr_.sun_path, name.c_str(), name.size() + 1);
    usable_ = true;
  }
  ~SocketAddress() {
    if (folder_ >= 0) close(folder_);
  }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;
  // False when the folder cannot be reached (the reason in errno).
  bool Usable() const { return usable_; }
  const sockaddr* Addr() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t Size() const { return sizeof addr_; }

 private:
  sockaddr_un addr_{};
  int folder_ = -1;
  bool usable_ = false;
};

bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool ReadPacket(int fd, IpcPacket* out, bool* closed, int* refused) {
  uint8_t buf[kIpcHeaderBytes + kIpcMaxPath + 64];
  const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    *closed = true;
    return false;
  }
  if (n < 0) return false;
  if (static_cast<size_t>(n) > sizeof buf || !DecodeIpcPacket(buf, static_cast<size_t>(n), out)) {
    ++*refused;
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeIpcPacket(const IpcPacket& p) {
  std::vector<uint8_t> b;
  b.reserve(kIpcHeaderBytes + p.path.size() + 1);
  Put32(b, p.kind);
  Put64(b, p.sender);
  Put32(b, p.sequence);
  Put32(b, p.wParam);
  Put32(b, static_cast<uint32_t>(p.lParam));
  Put32(b, static_cast<uint32_t>(p.result));
  Put32(b, p.path.empty() ? 0 : static_cast<uint32_t>(p.path.size() + 1));
  if (!p.path.empty()) {
    b.insert(b.end(), p.path.begin(), p.path.end());
    b.push_back(0);
  }
  return b;
}

bool DecodeIpcPacket(const uint8_t* d, size_t size, IpcPacket* out) {
  if (size < kIpcHeaderBytes) return false;
  const uint32_t kind = Get32(d);
  const uint32_t pathBytes = Get32(d + 28);
  if (!KnownKind(kind) || pathBytes > kIpcMaxPath + 1 || size != kIpcHeaderBytes + pathBytes) return false;
  std::string path;
  if (pathBytes > 0) {
    const char* s = reinterpret_cast<const char*>(d + kIpcHeaderBytes);
    // Exactly one zero, at the end.
    if (s[pathBytes - 1] != 0 || std::memchr(s, 0, pathBytes - 1) != nullptr) return false;
    path.assign(s, pathBytes - 1);
  }
  out->kind = kind;
  out->sender = Get64(d + 4);
  out->sequence = Get32(d + 12);
  out->wParam = Get32(d + 16);
  out->lParam = static_cast<int32_t>(Get32(d + 20));
  out->result = static_cast<int32_t>(Get32(d + 24));
  out->path = std::move(path);
  return true;
}

std::string IpcFolder(std::string* error) {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    folder = std::string(runtime) + "/tessaroven";
  } else {
    folder = "/tmp/tessaroven-" + std::to_string(getuid());
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = folder + ": " + std::strerror(errno);
    return {};
  }
  struct stat st{};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = folder + ": not a folder";
    return {};
  }
  if (st.st_uid != getuid()) {
    *error = folder + ": owned by another user";
    return {};
  }
  if (st.st_mode & 077) chmod(folder.c_str(), 0700);
  return folder;
}

IpcEndpoint::IpcEndpoint() {
  std::random_device rd;
  do id_ = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ (static_cast<uint64_t>(getpid()) << 16);
  while (id_ == 0);
}

IpcEndpoint::~IpcEndpoint() {
  for (int fd : accepted_) close(fd);
  for (auto& [peer, fd] : outgoing_) close(fd);
  if (listener_ >= 0) {
    close(listener_);
    unlink(path_.c_str());
  }
}

bool IpcEndpoint::Start(const std::string& folder, std::string* error) {
  folder_ = folder;
  path_ = SocketPath(folder, id_);
  const SocketAddress addr(path_);
  if (!addr.Usable()) {
    *error = path_ + ": " + std::strerror(errno);
    return false;
  }
  listener_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || bind(listener_, addr.Addr(), addr.Size()) != 0 || listen(listener_, 16) != 0) {
    *error = path_ + ": " + std::strerror(errno);
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    return false;
  }
  chmod(path_.c_str(), 0600);
  return true;
}

int IpcEndpoint::Connect(uint64_t peer, int waitMs, bool* timedOut) {
  for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it) {
    if (it->first != peer) continue;
    // The peer may have closed an idle connection to make room for others:
    // then a fresh one is made.
    pollfd p{it->second, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) {
      Drop(it->second);
      break;
    }
    return it->second;
  }
  const std::string path = SocketPath(folder_, peer);
  const SocketAddress addr(path);
  if (!addr.Usable()) return -1;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A peer that does not accept (stopped, or not the program it claims to
  // be) has a full listen queue; a local socket's connect then waits for
  // room without end, and a non-blocking one cannot be polled for it. The
  // send time limit bounds that wait.
  const int ms = std::max(waitMs, 1);
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd, addr.Addr(), addr.Size()) != 0) {
    const int err = errno;
    // Nobody listens there any more: the file of a program that died.
    if (err == ECONNREFUSED) unlink(path.c_str());
    *timedOut = err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == EINPROGRESS;
    close(fd);
    return -1;
  }
  if (!SameUser(fd)) {
    close(fd);
    return -1;
  }
  // From here on nothing waits on this socket but the poll of Send.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  outgoing_.emplace_back(peer, fd);
  return fd;
}

void IpcEndpoint::Drop(int fd) {
  close(fd);
  heard_.erase(fd);
  const size_t before = accepted_.size();
  accepted_.erase(std::remove(accepted_.begin(), accepted_.end(), fd), accepted_.end());
  if (accepted_.size() != before && changed_) changed_();
  outgoing_.erase(std::remove_if(outgoing_.begin(), outgoing_.end(), [fd](auto& e) { return e.second == fd; }),
                  outgoing_.end());
}

IpcSendResult IpcEndpoint::Send(uint64_t peer, IpcPacket packet, int32_t* result, int waitMs) {
  // One limit for the connect, the send and the answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  bool timedOut = false;
  const int fd = Connect(peer, waitMs, &timedOut);
  if (fd < 0) return timedOut ? IpcSendResult::kTimedOut : IpcSendResult::kGone;
  packet.sender = id_;
  packet.sequence = ++sequence_;
  packet.kind &= ~IPC_REPLY;
  const auto bytes = EncodeIpcPacket(packet);
  for (;;) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == static_cast<ssize_t>(bytes.size())) break;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      // A peer that reads nothing fills its queue: wait for room, not longer
      // than the limit.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{fd, POLLOUT, 0};
      if (left > 0 && poll(&p, 1, static_cast<int>(left)) >= 0 && !(p.revents & (POLLHUP | POLLERR))) continue;
      Drop(fd);
      return left > 0 && (p.revents & (POLLHUP | POLLERR)) ? IpcSendResult::kGone : IpcSendResult::kTimedOut;
    }
    Drop(fd);
    return IpcSendResult::kGone;
  }
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left < 0) break;
    std::vector<pollfd> fds{{fd, POLLIN, 0}};
    for (int d : WaitDescriptors()) fds.push_back({d, POLLIN, 0});
    if (poll(fds.data(), fds.size(), static_cast<int>(left) + 1) < 0 && errno != EINTR) break;
    if (fds[0].revents) {
      IpcPacket reply;
      bool closed = false;
      if (ReadPacket(fd, &reply, &closed, &refused_)) {
        if (reply.kind == (packet.kind | IPC_REPLY) && reply.sequence == packet.sequence) {
          if (result) *result = reply.result;
          return IpcSendResult::kAnswered;
        }
      } else if (closed) {
        Drop(fd);
        return IpcSendResult::kGone;
      }
    }
    // A peer may ask something of us before it answers.
    bool others = false;
    for (size_t i = 1; i < fds.size(); ++i) others |= fds[i].revents != 0;
    if (others) Dispatch();
  }
  // A late answer would be taken for the next one's: this connection ends.
  Drop(fd);
  return IpcSendResult::kTimedOut;
}

int IpcEndpoint::Broadcast(const IpcPacket& packet) {
  std::vector<uint64_t> peers;
  if (DIR* dir = opendir(folder_.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() != 21 || name.substr(16) != ".sock") continue;
      char* end = nullptr;
      const uint64_t id = std::strtoull(name.substr(0, 16).c_str(), &end, 16);
      if (id != 0 && id != id_) peers.push_back(id);
    }
    closedir(dir);
  }
  int answered = 0;
  for (uint64_t peer : peers)
    if (Send(peer, packet, nullptr) == IpcSendResult::kAnswered) ++answered;
  return answered;
}

std::vector<int> IpcEndpoint::WaitDescriptors() const {
  std::vector<int> fds;
  if (listener_ >= 0) fds.push_back(listener_);
  fds.insert(fds.end(), accepted_.begin(), accepted_.end());
  return fds;
}

bool IpcEndpoint::HandleOne(int fd) {
  IpcPacket in;
  bool closed = false;
  if (!ReadPacket(fd, &in, &closed, &refused_)) {
    if (closed) Drop(fd);
    return false;
  }
  heard_[fd] = ++clock_;
  if (in.kind & IPC_REPLY) return false;  // nobody asked
  const int32_t result = handler_ ? handler_(in) : 0;
  IpcPacket reply;
  reply.kind = in.kind | IPC_REPLY;
  reply.sender = id_;
  reply.sequence = in.sequence;
  reply.result = result;
  const auto bytes = EncodeIpcPacket(reply);
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return true;
}

int IpcEndpoint::Dispatch() {
  if (listener_ < 0) return 0;
  // A bounded number per call, so that a flood of connections cannot keep
  // the requests that wait from being answered.
  for (size_t n = 0; n < 2 * kIpcMaxConnections; ++n) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    if (!SameUser(fd)) {
      close(fd);
      continue;
    }
    // Room for every peer but never for every descriptor: the one heard
    // from longest ago goes (one with a request waiting only when all have
    // one). A peer whose connection went makes a new one when it next sends.
    if (accepted_.size() >= kIpcMaxConnections) {
      int oldest = -1;
      for (int busy = 0; busy < 2 && oldest < 0; ++busy)
        for (int c : accepted_) {
          pollfd p{c, POLLIN, 0};
          if (!busy && poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) continue;
          if (oldest < 0 || heard_[c] < heard_[oldest]) oldest = c;
        }
      Drop(oldest);
    }
    accepted_.push_back(fd);
    heard_[fd] = ++clock_;
    if (changed_) changed_();
  }
  int handled = 0;
  // A handler may send, and a send dispatches: work on a copy.
  const std::vector<int> conns = accepted_;
  for (int fd : conns) {
    if (std::find(accepted_.begin(), accepted_.end(), fd) == accepted_.end()) continue;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      const bool hangup = (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN);
      if (hangup) {
        Drop(fd);
        break;
      }
      if (HandleOne(fd)) ++handled;
      if (std::find(accepted_.begin(), accepted_.end(), fd) == accepted_.end()) break;
      p.revents = 0;
    }
  }
  return handled;
}

namespace {

// The program's endpoint and the thread that tells the ui thread when a
// request waits.
struct Program {
  std::unique_ptr<IpcEndpoint> endpoint;
  std::thread watcher;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable drained;
  bool posted = false;
  std::vector<int> fds;
  // A program that ends without its close message still ends cleanly.
  ~Program() {
    stop = true;
    drained.notify_all();
    if (watcher.joinable()) watcher.join();
  }
};

Program& P() {
  static Program p;
  return p;
}

void Watch() {
  auto& p = P();
  while (!p.stop) {
    std::vector<pollfd> fds;
    {
      std::unique_lock lock(p.mutex);
      p.drained.wait(lock, [&p] { return !p.posted || p.stop; });
      for (int fd : p.fds) fds.push_back({fd, POLLIN, 0});
    }
    if (p.stop) break;
    if (poll(fds.data(), fds.size(), 50) > 0) {
      {
        std::lock_guard lock(p.mutex);
        p.posted = true;
      }
      PostCall([] {
        auto& p = P();
        if (p.endpoint) p.endpoint->Dispatch();
        std::lock_guard lock(p.mutex);
        p.posted = false;
        p.drained.notify_all();
      });
    }
  }
}

}  // namespace

bool StartProgramIpc(IpcEndpoint::Handler handler, std::string* error) {
  StopProgramIpc();
  const std::string folder = IpcFolder(error);
  if (folder.empty()) return false;
  auto endpoint = std::make_unique<IpcEndpoint>();
  if (!endpoint->Start(folder, error)) return false;
  endpoint->SetHandler(std::move(handler));
  auto& p = P();
  IpcEndpoint* e = endpoint.get();
  endpoint->SetDescriptorsChanged([e] {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    p.fds = e->WaitDescriptors();
  });
  p.fds = endpoint->WaitDescriptors();
  p.endpoint = std::move(endpoint);
  p.stop = false;
  p.posted = false;
  p.watcher = std::thread(Watch);
  return true;
}

IpcEndpoint* ProgramIpc() { return P().endpoint.get(); }

void StopProgramIpc() {
  auto& p = P();
  if (p.watcher.joinable()) {
    {
      std::lock_guard lock(p.mutex);
      p.stop = true;
      p.drained.notify_all();
    }
    p.watcher.join();
  }
  p.endpoint.reset();
  p.fds.clear();
  p.posted = false;
}
