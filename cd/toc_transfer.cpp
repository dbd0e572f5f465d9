// The write pass: each entry of the table sends its part of the disc.
#include <algorithm>
#include <new>
#include <utility>

#include "cd/toc.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "platform/textkit/textkit.h"

namespace {

TocBufferAllocator gAllocate = nullptr;
void ResetAllocator() { gAllocate = nullptr; }
const bool kRegistered = RegisterStateReset(&ResetAllocator);

// One skip of the whole stretch: the render stream passes over the first
// skip after its start (the pause before the first track is not rendered),
// so a stretch cut into pieces would lose all but its first piece.
bool DropRendered(CdRenderSource* render, uint64_t n) {
  return n == 0 || (render && render->Read(nullptr, static_cast<size_t>(n)) != 0);
}

void SwapSamples(uint8_t* data, size_t n) {
  for (size_t i = 0; i + 1 < n; i += 2) std::swap(data[i], data[i + 1]);
}

}  // namespace

void SetTocBufferAllocator(TocBufferAllocator allocate) { gAllocate = allocate; }

bool CTOC::WriteBlock(const uint8_t* data, size_t n) {
  if (!sink || !sink->WriteBlock(data, n)) return false;
  bytesSinceTrackStart += n;
  return true;
}

bool CTOC::SkipBytes(uint64_t n) {
  if (!sink || !sink->SkipBytes(n)) return false;
  bytesSinceTrackStart += n;
  return true;
}

bool CTOC::CloseTrack() {
  bytesSinceTrackStart = 0;
  return sink && sink->CloseTrack();
}

bool CTOC::TransferAll(CdTransferSink& s, CdRenderSource* r) {
  try {
    if (gAllocate)
      gAllocate(buffer_, kTocTransferBuffer);
    else
      buffer_.assign(kTocTransferBuffer, 0);
  } catch (const std::bad_alloc&) {
    // Said, and nothing written: an exception here left the recorder in its
    // writing state with no word to the user.
    MsgBoxById(0x2010, 3006, 8004, 1, {});
    return false;
  }
  sink = &s;
  render = r;
  bytesSinceTrackStart = 0;
  bool ok = true;
  for (CTOCEntry* e = next; ok && e != this; e = e->next) ok = e->Transfer();
  if (ok && next != this) ok = CloseTrack();
  sink = nullptr;
  render = nullptr;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return ok;
}

bool CTOCIndex::Transfer() {
  if (owner->firstIndex != this && !owner->CloseTrack()) return false;
  if (!TransferGap()) return false;
  // The recorder writes the pause itself; the render runs through it.
  return !owner->onTheFly || DropRendered(owner->render, length);
}

bool CTOCFileEntry::Transfer() {
  if (length == 0) return TransferGap();
  const bool swap = owner->sink->WantsBigEndian() != msbFirst;
  std::vector<uint8_t>& buf = owner->Buffer();
  const size_t size = buf.size() / 1024 * 1024;
  if (size == 0) return false;
  uint64_t left = length;
  if (owner->onTheFly) {
    while (left) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left, size));
      size_t got = 0;
      while (got < want) {
        const size_t n = owner->render ? owner->render->Read(buf.data() + got, want - got) : 0;
        if (n == 0) return false;
        got += n;
      }
      if (swap) SwapSamples(buf.data(), want);
      if (!owner->WriteBlock(buf.data(), want)) return false;
      left -= want;
    }
    return TransferGap();
  }
  DosHandle h = kDosInvalidHandle;
  if (DosOpenFile(path, &h) != 0) {
    MsgBoxById(0x2010, 3006, 3022, 1, {path});
    return false;
  }
  struct Closer {
    DosHandle h;
    ~Closer() { DosCloseFile(h); }
  } closer{h};
  const uint64_t start = offset + from * 4;
  const uint64_t block = start / 1024 * 1024;
  int64_t at = -1;
  if (DosSeekSet(h, static_cast<int64_t>(block), &at) != 0 || at != static_cast<int64_t>(block)) {
    MsgBoxById(0x2010, 3006, 3028, 1, {path});
    return false;
  }
  // Reads cover whole 1024-byte blocks of the file; the first skips the
  // bytes before the start.
  size_t head = static_cast<size_t>(start - block);
  while (left) {
    const size_t need = static_cast<size_t>(std::min<uint64_t>(left, size - head));
    const size_t chunk = head + need;
    const size_t extended = (chunk + 1023) / 1024 * 1024;
    int64_t got = 0;
    if (DosReadFile(h, buf.data(), static_cast<int64_t>(extended), &got) != 0 ||
        got < static_cast<int64_t>(chunk) || got > static_cast<int64_t>(extended)) {
      MsgBoxById(0x2010, 3006, 3024, 1, {path});
      return false;
    }
    if (swap) SwapSamples(buf.data() + head, need);
    if (!owner->WriteBlock(buf.data() + head, need)) return false;
    left -= need;
    head = 0;
  }
  return TransferGap();
}
