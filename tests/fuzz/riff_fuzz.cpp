// Every reader of RIFF files (project files, waves) walks chunks through the
// RIFF layer: whatever sizes a file declares, a chunk it enters lies inside
// its parent and the file, and reading it stays there. The tree of chunks
// walked is written again with the layer's create and ascend and walked back:
// the same tree must come out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file/file.h"
#include "platform/riff/riff.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("riff"); }

// Bounds Walk's recursion. Top-level chunks have depth 0, so a container met at depth 12 is kept
// as a leaf with its raw bytes; the second walk cuts at the same depth, so both trees still
// compare equal.
constexpr int kMaxDepth = 12;

struct Node {
  FOURCC id = 0;
  FOURCC type = 0;  // of a RIFF or LIST
  bool container = false;
  std::vector<uint8_t> data;
  std::vector<Node> children;
  bool operator==(const Node&) const = default;
};

// The body of a RIFF or LIST starts with its four-byte type, so one declaring fewer than 4 bytes
// is handled as a leaf.
bool IsContainer(const MMCKINFO& ck) {
  return (ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST) && ck.cksize >= 4;
}

std::vector<Node> Walk(HMMIO file, const MMCKINFO* parent, int64_t fileSize, int depth) {
  std::vector<Node> nodes;
  // An absolute file offset: a parent with data at 8 and size 20 ends at 28, so a child with data
  // at 24 and size 6 reaches 30 and is reported.
  const int64_t end = parent ? parent->dwDataOffset + parent->cksize : fileSize;
  for (;;) {
    MMCKINFO ck{};
    if (mmioDescend(file, &ck, parent, 0) != 0) break;
    if (ck.dwDataOffset < 0 || ck.dwDataOffset + ck.cksize > end || ck.dwDataOffset + ck.cksize > fileSize)
      Finding("a chunk entered lies outside its parent or the file");
    Node n;
    n.id = ck.ckid;
    if (IsContainer(ck) && depth < kMaxDepth) {
      n.container = true;
      n.type = ck.fccType;
      n.children = Walk(file, &ck, fileSize, depth + 1);
    } else {
      // Reading from the start of the body keeps the type of a RIFF or LIST held as a leaf among
      // its data.
      if (mmioSeek(file, ck.dwDataOffset, MMIO_SEEK_SET) != ck.dwDataOffset) Finding("a chunk cannot be reached");
      n.data.resize(ck.cksize);
      if (mmioRead(file, n.data.data(), ck.cksize) != ck.cksize) Finding("a chunk entered cannot be read whole");
    }
    nodes.push_back(std::move(n));
    // Moves past this chunk, wherever the walk of its children stopped, so the next descend meets
    // a sibling. The node is already stored, so a failure here ends the list without losing it.
    if (mmioAscend(file, &ck) != 0) break;
  }
  return nodes;
}

void Write(HMMIO file, const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    MMCKINFO ck{};
    if (n.container) {
      ck.fccType = n.type;
      // The flag supplies the id, so only the type is set beforehand.
      if (mmioCreateChunk(file, &ck, n.id == FOURCC_RIFF ? MMIO_CREATERIFF : MMIO_CREATELIST) != 0)
        Finding("a chunk cannot be created");
      Write(file, n.children);
    } else {
      ck.ckid = n.id;
      if (mmioCreateChunk(file, &ck, 0) != 0) Finding("a chunk cannot be created");
      const int64_t size = static_cast<int64_t>(n.data.size());
      if (mmioWrite(file, n.data.data(), size) != size) Finding("a chunk cannot be written");
    }
    // Ascending settles the chunk's size, so it must follow the children or data.
    if (mmioAscend(file, &ck) != 0) Finding("a chunk cannot be closed");
  }
}

std::vector<Node> WalkFile(const std::string& path) {
  HMMIO file = mmioOpen(path, MMIO_READ);
  if (!file) Finding("a file cannot be opened");
  const int64_t size = mmioLength(file);
  std::vector<Node> nodes = Walk(file, nullptr, size, 0);
  mmioClose(file);
  return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptedUi ui;
  const std::string path = Folder() + "fuzz.riff";
  WriteWhole(path, std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<Node> tree = WalkFile(path);

  const std::string again = Folder() + "again.riff";
  HMMIO file = mmioOpen(again, MMIO_CREATE | MMIO_READWRITE);
  if (!file) Finding("a file cannot be created");
  Write(file, tree);
  mmioClose(file);
  // Trees are compared, not bytes: whatever follows the last chunk walked is not in the copy.
  if (WalkFile(again) != tree) Finding("a chunk tree written walks back different");
  return 0;
}
