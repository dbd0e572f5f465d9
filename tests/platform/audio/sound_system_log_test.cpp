// What ALSA and JACK report while PortAudio probes the devices reaches the
// program's audio log, and nothing of it the terminal the program was started
// from. The test's .asoundrc lists a card that is not there and JACK is asked
// for a server nobody runs, so both have something to say on any machine.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/audio/audio.h"
#include "tests/support/alsa_test_home.h"
#include "tests/support/stderr_capture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasLine(const std::string& text, const std::string& start, const std::string& naming) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0 && line.find(naming) != std::string::npos) return true;
  return false;
}

TEST(SoundSystemLogTest, ProbingPrintsNothingOnStderrAndKeepsWhatAlsaAndJackSaidInTheAudioLog) {
  const fs::path home = MakeAlsaTestHome("tess_pa_quiet");
  std::ofstream(home / ".asoundrc", std::ios::app)
      << "pcm.nocard {\n  type hw\n  card \"tess_no_such_card\"\n"
      << "  hint { show on description \"a card that is not there\" }\n}\n";
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("JACK_DEFAULT_SERVER", ("tess_no_server_" + std::to_string(::getpid())).c_str(), 1);

  StderrCapture capture(home / "stderr.txt");
  // The backend starts a second time after a change of the audio setting.
  for (int start = 0; start < 2; ++start) {
    waveOutGetNumDevs();
    ShutdownAudio();
  }
  EXPECT_EQ(capture.Release(), "");

  const std::string log = ReadAll(AudioLogPath());
  EXPECT_EQ(fs::path(AudioLogPath()).parent_path(), home / "data" / "tessaroven");
  EXPECT_TRUE(HasLine(log, "ALSA lib ", "tess_no_such_card")) << log;
  EXPECT_TRUE(HasLine(log, "JACK: ", "")) << log;
  fs::remove_all(home);
}

}  // namespace
