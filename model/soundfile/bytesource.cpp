/*
 * Implements the file-backed byte sources on top of the platform's file calls; a read seeks to its
 * own offset first, so where an earlier read left the file does not matter.
 */
#include "model/soundfile/bytesource.h"

#include "platform/file/file.h"

int64_t MioSource::Size() { return mmioLength(file_); }

int64_t MioSource::ReadAt(int64_t offset, void* buffer, int64_t n) {
  if (offset < 0 || n < 0 || mmioSeek(file_, offset, MMIO_SEEK_SET) != offset) return -1;
  return mmioRead(file_, buffer, n);
}

int64_t DosSource::Size() {
  int64_t size = -1;
  return DosSeekEnd(handle_, 0, &size) == 0 ? size : -1;
}

int64_t DosSource::ReadAt(int64_t offset, void* buffer, int64_t n) {
  int64_t position = -1, read = 0;
  // A seek that reports success but lands elsewhere counts as a failed read.
  if (offset < 0 || n < 0 || DosSeekSet(handle_, offset, &position) != 0 || position != offset)
    return -1;
  return DosReadFile(handle_, buffer, n, &read) == 0 ? read : -1;
}
