// Every test process gets a home of its own before anything else runs: a
// fresh temporary folder as HOME and the runtime folder, the XDG data, config
// and cache folders unset so that they fall under that home as on a user's
// desktop. Running the tests then never touches the home of whoever runs
// them (their audio log, profile, project folders and FFT wisdom), and a
// program the tests start afterwards still meets a first start. Linked as an
// object into every test program (tess_register_test), so that it runs even
// in the programs with a main of their own; fixtures that need another home
// (ProgramHome) set it over this one and put it back.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TestHome {
 public:
  TestHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tess-test-home-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("test home: mkdtemp");
      std::abort();
    }
    root_ = pattern;
    owner_ = getpid();
    // A child that drops to an unprivileged user may still need to pass
    // through to its own folders.
    chmod(root_.c_str(), 0755);
    const std::string home = root_ + "/home", runtime = root_ + "/runtime";
    if (mkdir(home.c_str(), 0755) != 0 || mkdir(runtime.c_str(), 0700) != 0) {
      std::perror("test home: mkdir");
      std::abort();
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
      unsetenv(name);
  }
  ~TestHome() {
    // A forked child that ends through exit() must not take its parent's home.
    if (getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  std::string root_;
  pid_t owner_ = 0;
};

// Made before main; nothing of ours reads these variables while statics are made.
const TestHome home;

}  // namespace
