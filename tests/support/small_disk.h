#pragma once
// A real small file system for the tests of a full disk: a tmpfs of a few
// megabytes mounted on a folder, so that the system itself refuses the write
// that needs a block it has no more of (a hole of a sparse file included),
// and files made read-only by remounting it. Mounting needs the superuser;
// where it is not allowed, Why() names the reason and the test skips.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class SmallDisk {
 public:
  // Mounts a tmpfs of `bytes` on the folder `dir` (made if missing).
  SmallDisk(const std::string& dir, int64_t bytes) : dir_(dir) {
    if (::geteuid() != 0) {
      why_ = "mounting a small file system needs the superuser";
      return;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tessaroven-test", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_ = std::string("tmpfs could not be mounted: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  // The folder with a trailing slash.
  std::string Dir() const { return dir_ + "/"; }

  int64_t FreeBytes() const {
    struct statvfs st {};
    if (::statvfs(dir_.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
  }

  // A file of other data that leaves `left` bytes free (to a block).
  bool FillLeaving(int64_t left) {
    const int64_t fill = FreeBytes() - left;
    if (fill <= 0) return fill == 0;
    std::ofstream out(Dir() + "filler", std::ios::binary);
    const std::vector<char> chunk(65536, 'x');
    for (int64_t done = 0; done < fill && out;) {
      const auto n = static_cast<std::streamsize>(std::min<int64_t>(fill - done, static_cast<int64_t>(chunk.size())));
      out.write(chunk.data(), n);
      done += n;
    }
    out.close();
    return static_cast<bool>(out);
  }

  // The file system remounted read-only (true) or writable again.
  bool ReadOnly(bool on) {
    return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | (on ? MS_RDONLY : 0), nullptr) == 0;
  }

 private:
  std::string dir_;
  std::string why_;
  bool mounted_ = false;
};
