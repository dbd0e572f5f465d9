#pragma once
// Folders of a test's own under the temporary folder ($TMPDIR, else /tmp),
// laid out so that removing the one folder removes everything the test made
// there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

// <prefix><pid>_<test name>. A parameterised test's name holds a '/': made
// '_', so that the folder is one level and not an inner one whose removal
// leaves the outer behind.
inline std::filesystem::path TestFolderPath(const std::string& prefix) {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" + name);
}

// A fresh folder <prefix>XXXXXX, removed with the object however the test
// ends (an ASSERT's early return, a fatal failure in SetUp).
class ScopedTempFolder {
 public:
  explicit ScopedTempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()))
      dir_ = pattern + "/";
    else
      ADD_FAILURE() << "no temporary folder for " << prefix;
  }
  ~ScopedTempFolder() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

  // The folder with a trailing '/' (empty when it could not be made).
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};
