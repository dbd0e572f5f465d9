// RIFF chunks over the file layer's handles. Headers are read and written
// field by field, little-endian; a chunk's declared size is checked against
// the bytes its parent (or the file) holds before the chunk is entered.
#include "platform/riff/riff.h"

#include <algorithm>

#include "platform/file/mio_detail.h"

namespace {

// The bytes are widened to unsigned 32 bits before the shift, because a top byte of 0x80 or more
// shifted by 24 would overflow a signed int. The bytes 10 01 00 00 (hex) give 0x110, 272.
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

bool IsContainer(FOURCC id) { return id == FOURCC_RIFF || id == FOURCC_LIST; }

}  // namespace

// A short text is padded with spaces, so "fmt" gives the code of "fmt "; characters after the
// fourth are ignored.
FOURCC mmioStringToFOURCC(const std::string& text) {
  char c[4] = {' ', ' ', ' ', ' '};
  for (size_t i = 0; i < 4 && i < text.size(); ++i) c[i] = text[i];
  return mmioFOURCC(c[0], c[1], c[2], c[3]);
}

std::string FourccToString(FOURCC code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
  return s;
}

// Searches forward from the current file position, so repeated calls walk through sibling chunks.
// ck carries the wanted id or type in and is overwritten only on a match.
int mmioDescend(HMMIO file, MMCKINFO* ck, const MMCKINFO* parent, uint32_t flags) {
  if (!file || !ck) return MMIOERR_CHUNKNOTFOUND;
  const int64_t fileLength = mmioLength(file);
  if (fileLength < 0) return MMIOERR_CANNOTREAD;
  int64_t end = fileLength;
  // The data of a container starts at its type word, which cksize counts: a parent with data
  // offset 8 and size 36 ends at 44. The minimum keeps a parent size that exceeds the file from
  // extending the search.
  if (parent) end = std::min(end, parent->dwDataOffset + static_cast<int64_t>(parent->cksize));
  const FOURCC wantId = ck->ckid;
  const FOURCC wantType = ck->fccType;
  int64_t pos = mmioTell(file);
  for (;;) {
    // This also ends the search when a last odd chunk lacks its pad byte and pos lands one past
    // end.
    if (pos < 0 || end - pos < 8) return MMIOERR_CHUNKNOTFOUND;
    unsigned char header[12];
    if (mmioSeek(file, pos, MMIO_SEEK_SET) != pos || mmioRead(file, header, 8) != 8)
      return MMIOERR_CHUNKNOTFOUND;
    const FOURCC id = Le32(header);
    const uint32_t size = Le32(header + 4);
    // Summed in 64 bits so that a size near 0xFFFFFFFF cannot wrap and seem to fit.
    const int64_t dataEnd = pos + 8 + static_cast<int64_t>(size);
    const bool fits = dataEnd <= end;
    const bool container = IsContainer(id);
    FOURCC type = 0;
    // The type word must lie within both the chunk's declared size and the bytes its parent holds.
    const bool hasType = container && size >= 4 && end - (pos + 8) >= 4;
    if (hasType) {
      if (mmioRead(file, header + 8, 4) != 4) return MMIOERR_CHUNKNOTFOUND;
      type = Le32(header + 8);
    }
    bool match;
    if (flags & MMIO_FINDCHUNK) {
      match = id == wantId;
    } else if (flags & MMIO_FINDRIFF) {
      match = id == FOURCC_RIFF && hasType && type == wantType;
    } else if (flags & MMIO_FINDLIST) {
      match = id == FOURCC_LIST && hasType && type == wantType;
    } else {
      // Without a find flag the next chunk is taken, whatever its id.
      match = true;
    }
    if (match) {
      if (!fits || (container && !hasType)) {
        mmioSeek(file, pos, MMIO_SEEK_SET);
        return MMIOERR_CANNOTREAD;
      }
      ck->ckid = id;
      ck->cksize = size;
      ck->fccType = type;
      ck->dwDataOffset = pos + 8;
      ck->dwFlags = 0;
      // Inside a container the position is past the type word, at the first child's header, ready
      // for a nested descend with ck as parent.
      mmioSeek(file, pos + (container ? 12 : 8), MMIO_SEEK_SET);
      return 0;
    }
    if (!fits) {
      // The rest of the parent cannot be walked past a chunk that overruns it.
      mmioSeek(file, pos, MMIO_SEEK_SET);
      return MMIOERR_CHUNKNOTFOUND;
    }
    // Chunks start at even distances, with the pad byte left out of the size: size 5 at pos 12
    // ends at 25, and the next header is at 26.
    pos = dataEnd + (size & 1);
  }
}

// For a dirty chunk the current position marks the end of its data, so call this right after the
// last write, inner chunks before outer ones.
int mmioAscend(HMMIO file, MMCKINFO* ck, uint32_t) {
  if (!file || !ck) return MMIOERR_CANNOTSEEK;
  if (ck->dwFlags & MMIO_DIRTY) {
    const int64_t pos = mmioTell(file);
    const int64_t size = pos - ck->dwDataOffset;
    if (size < 0) return MMIOERR_CANNOTSEEK;
    if (size > 0xFFFFFFFFLL) return MMIOERR_CANNOTEXPAND;
    // The pad goes in before the size is patched, while the position is still at the end of the
    // data.
    if (size & 1) {
      const unsigned char pad = 0;
      if (mmioWrite(file, &pad, 1) != 1) return MMIOERR_CANNOTWRITE;
    }
    if (static_cast<uint32_t>(size) != ck->cksize) {
      unsigned char word[4];
      PutLe32(word, static_cast<uint32_t>(size));
      // The size field is the four bytes just before the data.
      if (mmioSeek(file, ck->dwDataOffset - 4, MMIO_SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
      if (mmioWrite(file, word, 4) != 4) return MMIOERR_CANNOTWRITE;
    }
    ck->cksize = static_cast<uint32_t>(size);
    // Once clean, a further ascend uses the stored size instead of measuring from wherever the
    // file then stands.
    ck->dwFlags &= ~MMIO_DIRTY;
  } else if ((ck->cksize & 1) && mmioWritable(file) &&
             MioIsCreatedChunk(file, ck->dwDataOffset) &&
             mmioLength(file) == ck->dwDataOffset + static_cast<int64_t>(ck->cksize)) {
    // A chunk written here whose size the caller fixed itself: the file still
    // ends right before its pad byte, so give it one.
    const unsigned char pad = 0;
    if (mmioSeek(file, ck->dwDataOffset + ck->cksize, MMIO_SEEK_SET) < 0)
      return MMIOERR_CANNOTSEEK;
    if (mmioWrite(file, &pad, 1) != 1) return MMIOERR_CANNOTWRITE;
  }
  const int64_t after = ck->dwDataOffset + static_cast<int64_t>(ck->cksize) + (ck->cksize & 1);
  if (mmioSeek(file, after, MMIO_SEEK_SET) != after) return MMIOERR_CANNOTSEEK;
  return 0;
}

int mmioCreateChunk(HMMIO file, MMCKINFO* ck, uint32_t flags) {
  if (!file || !ck) return MMIOERR_CANNOTWRITE;
  const int64_t pos = mmioTell(file);
  if (flags & MMIO_CREATERIFF) {
    ck->ckid = FOURCC_RIFF;
  } else if (flags & MMIO_CREATELIST) {
    ck->ckid = FOURCC_LIST;
  }
  const bool container = (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
  unsigned char header[12];
  PutLe32(header, ck->ckid);
  // A provisional size; mmioAscend rewrites it if the data written turns out to differ.
  PutLe32(header + 4, ck->cksize);
  PutLe32(header + 8, ck->fccType);
  const int64_t length = container ? 12 : 8;
  if (mmioWrite(file, header, length) != length) return MMIOERR_CANNOTWRITE;
  if (!container) ck->fccType = 0;
  // For a container this is the type word, so an empty list measures 4 bytes, not 0.
  ck->dwDataOffset = pos + 8;
  ck->dwFlags = MMIO_DIRTY;
  MioNoteCreatedChunk(file, ck->dwDataOffset);
  return 0;
}
