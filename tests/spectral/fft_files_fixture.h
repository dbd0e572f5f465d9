#pragma once
// The spectral fixture with a data folder of its own, so that "fftfilt"
// and the setup files never reach the user's.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/spectral/spectral_fixture.h"

class FFTFilesTest : public SpectralTest {
 protected:
  void SetUp() override {
    SpectralTest::SetUp();
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("tess-fft-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir_);
    if (const char* old = std::getenv("XDG_DATA_HOME")) oldData_ = old, hadData_ = true;
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    if (hadData_)
      setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    SpectralTest::TearDown();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;

 private:
  std::string oldData_;
  bool hadData_ = false;
};
