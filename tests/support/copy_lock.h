#pragma once
// The lock a running copy of the program holds on a file it may write (an
// open-file-description write lock on a descriptor open for writing), taken
// with system calls only, so that a forked child may take it between its fork
// and its end. The descriptor, or -1 when the lock could not be had.
#include <fcntl.h>
#include <unistd.h>

inline int LockAsAnotherCopy(const char* path) {
  const int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
