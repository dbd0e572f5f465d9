#pragma once
// A HOME for PortAudio tests on a machine without a sound card: its .asoundrc
// gives ALSA a "nullout" device that takes data as fast as it comes and a
// "filetap" device that also writes what it took to <home>/tap.raw. ALSA reads
// $HOME/.asoundrc once, when PortAudio starts, and keeps it: one HOME per
// process, made in SetUpTestSuite.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline std::filesystem::path MakeAlsaTestHome(const std::string& tag) {
  namespace fs = std::filesystem;
  fs::path home = fs::temp_directory_path() / (tag + "_" + std::to_string(::getpid()));
  fs::create_directories(home);
  std::ofstream(home / ".asoundrc")
      << "pcm.nullout {\n  type null\n  hint { show on description \"null output for tests\" }\n}\n"
      << "pcm.filetap {\n  type file\n  slave { pcm \"nullout\" }\n  file \"" << (home / "tap.raw").string()
      << "\"\n  format \"raw\"\n  hint { show on description \"file tap for tests\" }\n}\n";
  setenv("HOME", home.c_str(), 1);
  setenv("TESSAROVEN_AUDIO", "portaudio", 1);
  return home;
}
