#pragma once
// What a file on the disk was when the program last read or wrote it, so that
// a save can tell when another program changed it meanwhile. Any thread.
#include <cstdint>
#include <string>

struct FileStamp {
  bool present = false;  // the file was there
  uint64_t device = 0;
  uint64_t inode = 0;    // a file replaced by a rename has a new one
  int64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The file at path now (a link's target); not present when it cannot be examined.
FileStamp StampOf(const std::string& path);
// The file open on fd (a held lock's descriptor): the file that was read,
// whatever its name names meanwhile.
FileStamp StampOfFd(int fd);

// Before a file that the program read or wrote as `known` is replaced: true
// when it is still so (or was never known, or is gone), else the user's
// answer to 62882, which says that another program changed it.
bool MayReplaceChangedFile(const std::string& path, const FileStamp& known);
