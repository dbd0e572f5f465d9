#pragma once
// RIFF chunks on an HMMIO of platform/file, with the multimedia RIFF
// functions' conventions: descend into a chunk (or find one by id, or a RIFF
// or LIST by its form type), create a chunk, and ascend out of it, which fixes
// the size of a chunk that was created and written and adds its pad byte.
// Chunk headers are a four-character id and a 32-bit little-endian size; the
// data is padded to an even length. A chunk whose size runs past its parent's
// end (or the file's) is never entered, so no caller reads past the end.
// Any thread (one handle on one thread at a time).
#include <cstdint>
#include <string>

#include "platform/file/file.h"

using FOURCC = uint32_t;

// The four characters as they lie in the file, as a little-endian word.
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return static_cast<FOURCC>(static_cast<unsigned char>(a)) |
         static_cast<FOURCC>(static_cast<unsigned char>(b)) << 8 |
         static_cast<FOURCC>(static_cast<unsigned char>(c)) << 16 |
         static_cast<FOURCC>(static_cast<unsigned char>(d)) << 24;
}
// The four characters of a text (shorter texts are padded with blanks).
FOURCC mmioStringToFOURCC(const std::string& text);
// The four characters of a code, for messages and tests.
std::string FourccToString(FOURCC code);

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

// A chunk as the functions below keep it.
struct MMCKINFO {
  FOURCC ckid = 0;          // chunk id
  uint32_t cksize = 0;      // size of the data (for RIFF and LIST including the form type)
  FOURCC fccType = 0;       // form or list type of a RIFF or LIST chunk, else 0
  int64_t dwDataOffset = 0; // file position of the data (after the 8-byte header)
  uint32_t dwFlags = 0;     // MMIO_DIRTY while a created chunk's size is not yet fixed
};

// dwFlags: the chunk was created and its size is to be fixed on ascending.
constexpr uint32_t MMIO_DIRTY = 0x10000000;

// mmioDescend search flags.
constexpr uint32_t MMIO_FINDCHUNK = 0x0010;  // the chunk with ck->ckid
constexpr uint32_t MMIO_FINDRIFF = 0x0020;   // a "RIFF" chunk of form type ck->fccType
constexpr uint32_t MMIO_FINDLIST = 0x0040;   // a "LIST" chunk of list type ck->fccType
// mmioCreateChunk flags.
constexpr uint32_t MMIO_CREATERIFF = 0x0020;  // a "RIFF" chunk of form type ck->fccType
constexpr uint32_t MMIO_CREATELIST = 0x0040;  // a "LIST" chunk of list type ck->fccType

// Descends into a chunk. Without a search flag it takes the chunk that begins
// at the current position; with one it walks the chunks from there until it
// meets a match, staying inside parent (when given) or the file. On success
// ck is filled (dwFlags 0) and the position is at the chunk's data (after the
// form type of a RIFF or LIST chunk); 0 is given. Errors:
// MMIOERR_CHUNKNOTFOUND when no (complete) chunk header is left before the
// end, or no chunk matches; MMIOERR_CANNOTREAD when the chunk found claims
// more bytes than its parent or the file holds (the position is then at its
// header).
int mmioDescend(HMMIO file, MMCKINFO* ck, const MMCKINFO* parent, uint32_t flags);

// Ascends out of a chunk: for a chunk marked MMIO_DIRTY the size becomes the
// current position minus its data offset, a zero pad byte is written after
// odd-sized data and the size in the header is rewritten when it changed
// (MMIO_DIRTY is cleared). The position then moves past the chunk and its pad
// byte. 0, or MMIOERR_CANNOTWRITE / MMIOERR_CANNOTSEEK /
// MMIOERR_CANNOTEXPAND (data of 4 GiB or more).
int mmioAscend(HMMIO file, MMCKINFO* ck, uint32_t flags = 0);

// Creates a chunk at the current position: writes the id (for MMIO_CREATERIFF
// "RIFF", MMIO_CREATELIST "LIST", then the form type ck->fccType) and
// ck->cksize; ck->dwDataOffset is set and ck->dwFlags becomes MMIO_DIRTY.
// 0, or MMIOERR_CANNOTWRITE.
int mmioCreateChunk(HMMIO file, MMCKINFO* ck, uint32_t flags);
