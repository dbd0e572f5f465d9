// The program started as a user starts it, with the real services and its
// default audio (PortAudio, no TESSAROVEN_AUDIO): the terminal it was started
// from shows nothing of what ALSA and JACK report while the devices are
// counted; that goes to the audio log. HOME's .asoundrc lists a card that is
// not there and JACK is asked for a server nobody runs, so both have
// something to say on any machine.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <sstream>
#include <string>

#include <alsa/asoundlib.h>
#include <unistd.h>

#include "model/state/state.h"
#include "platform/audio/audio.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/ui/app.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/shell/ui/qt_settings_folder.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "tests/support/stderr_capture.h"

namespace {

namespace fs = std::filesystem;

// An environment variable set (or unset) for one test, put back afterwards.
class EnvSetting {
 public:
  EnvSetting(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvSetting() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class QuietStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KeepQtSettingsForTheProcess();
    dir = fs::temp_directory_path() / ("tess_quiet_start_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    for (const char* sub : {"config", "data", "runtime", "home"}) fs::create_directories(dir / sub);
    fs::permissions(dir / "runtime", fs::perms::owner_all);  // as a runtime folder must be
    std::ofstream(dir / "home" / ".asoundrc")
        << "pcm.nocard {\n  type hw\n  card \"tess_no_such_card\"\n"
        << "  hint { show on description \"a card that is not there\" }\n}\n";
    env.emplace_back("HOME", (dir / "home").string());
    env.emplace_back("XDG_CONFIG_HOME", (dir / "config").string());
    env.emplace_back("XDG_DATA_HOME", (dir / "data").string());
    env.emplace_back("XDG_RUNTIME_DIR", (dir / "runtime").string());
    env.emplace_back("TESSAROVEN_AUDIO", std::nullopt);
    env.emplace_back("JACK_DEFAULT_SERVER", "tess_no_server_" + std::to_string(::getpid()));
    ShutdownAudio();
    // Another test of this binary may have started the sound system under
    // another HOME; ALSA would go on with the configuration it read then,
    // without this test's .asoundrc. A fresh process reads it afresh.
    snd_config_update_free_global();
    ResetMessageQueue();
    ResetAllState();
    service::ResetAll();
  }
  void TearDown() override {
    ShutdownAudio();
    ResetAllState();
    service::ResetAll();
    ResetMessageQueue();
    env.clear();
    fs::remove_all(dir);
  }

  fs::path dir;
  std::list<EnvSetting> env;
};

TEST_F(QuietStartTest, StartingOnPortAudioPrintsNothingOfAlsaOrJackOnTheTerminal) {
  StderrCapture capture(dir / "stderr.txt");
  InstallProgramServices();
  {
    CTev4App app;
    const auto recordDialogCloser = CancelStartRecordDialog();
    ASSERT_TRUE(app.InitInstance({"-e"}));
    EXPECT_EQ(SelectedAudioBackend(), AudioBackendKind::PortAudio);
    EXPECT_TRUE(app.Frame()->isVisible());
    EXPECT_TRUE(app.Frame()->close());
    app.ExitInstance();
  }
  const std::string printed = capture.Release();

  // Qt may have its say; ALSA and JACK may not.
  std::string fromSoundSystem;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"alsa", "jack", "connect to server"})
      if (lower.find(word) != std::string::npos) {
        fromSoundSystem += line + "\n";
        break;
      }
  }
  EXPECT_EQ(fromSoundSystem, "");
  // The devices were counted: what ALSA said of the missing card is kept.
  std::ifstream log(AudioLogPath());
  std::ostringstream kept;
  kept << log.rdbuf();
  EXPECT_NE(kept.str().find("tess_no_such_card"), std::string::npos) << kept.str();
}

}  // namespace
