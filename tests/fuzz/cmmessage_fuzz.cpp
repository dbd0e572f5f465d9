// A control message from another program is taken only in its one layout:
// what the reader accepts is written back by the writer and read again to
// the same fields, and its path is one the sockets can carry.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ipc/ipc.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IpcPacket p;
  if (!DecodeIpcPacket(data, size, &p)) return 0;
  if (size < kIpcHeaderBytes) Finding("a packet shorter than its header is taken");
  if (p.path.size() > kIpcMaxPath) Finding("a path longer than the limit is taken");
  if (std::memchr(p.path.data(), 0, p.path.size())) Finding("a path with a zero inside is taken");
  const uint32_t kind = p.kind & ~IPC_REPLY;
  if (kind < IPC_OPEN || kind > IPC_PARAMETER) Finding("a packet of an unknown kind is taken");
  const std::vector<uint8_t> again = EncodeIpcPacket(p);
  if (again.size() > size) Finding("a packet taken writes back longer than it came");
  IpcPacket q;
  if (!DecodeIpcPacket(again.data(), again.size(), &q)) Finding("a packet taken and written back is refused");
  if (q.kind != p.kind || q.sender != p.sender || q.sequence != p.sequence || q.wParam != p.wParam ||
      q.lParam != p.lParam || q.result != p.result || q.path != p.path)
    Finding("a packet taken and written back reads differently");
  return 0;
}
