#pragma once
// The image recorder: one recorder (or as many as the faults ask for) with a
// blank 80-minute disc at every open, writing disc-at-once into
// disc-<k>.bin (16-bit little-endian audio from LBA 0: the first 150 sectors
// of track 1's pause are not stored) and disc-<k>.cue beside it, both
// appearing only when the disc is complete. A simulated write stores nothing.
// Faults for the tests. ui thread.
#include <cstdint>
#include <string>

#include "platform/cd/recorder.h"

enum class CdImageDisc { Blank, None, Closed, Appendable };

struct CdImageFaults {
  int recorders = 1;
  uint32_t caps = 0x2 | 0x4 | 0x8 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000;
  uint32_t speedMask = 0xFFFF;  // 1X..16X
  int64_t freeFrames = -1;      // -1: the blank disc's
  CdImageDisc disc = CdImageDisc::Blank;
  int failingOpens = 0;         // opens that fail before one succeeds
  int64_t failWriteAfter = -1;  // the write that would pass this many bytes fails
  bool selftestFails = false;
};

// The faults the next opens and writes follow.
CdImageFaults& CdImageTestFaults();
// Faults back to none, no recorder open.
void ResetCdImage();
// The folder of the images.
std::string CdImageFolder();
// The image files of disc k ("disc-<k>.bin", ".cue") and the last k written
// (0 for none).
std::string CdImagePath(int k, const char* extension);
int CdImageLastDisc();
// Removes what writes that died left in the folder: a BIN whose CUE never
// came and the temporaries of discs up to the last one. Every write starts
// with it.
void RemoveUnfinishedCdImages();
// The layout the last session was written with (after the Red Book rules).
const CDLayout& CdImageLastLayout();
