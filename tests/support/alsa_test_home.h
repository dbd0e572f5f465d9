#pragma once
// A HOME for PortAudio tests on a machine without a sound card: its .asoundrc
// gives ALSA a "nullout" device that takes data as fast as it comes and a
// "filetap" device that also writes what it took to <home>/tap.raw. ALSA reads
// that file, and only that file, once, when PortAudio starts, and keeps it:
// one HOME per process, made in SetUpTestSuite.
//
// Only the test's devices are listed, not the machine's configuration: the
// tests then see the same devices everywhere, and no time goes to probing
// others. Probing a null device is dear under the sanitizers (each format
// asked about maps a buffer of hundreds of megabytes), so the devices a test
// looks for come first in the list, after the "default" PortAudio needs,
// which names a card that is not there and so is refused at once.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// first: further device definitions, listed before the standard ones.
inline std::filesystem::path MakeAlsaTestHome(const std::string& tag, const std::string& first = "") {
  namespace fs = std::filesystem;
  fs::path home = fs::temp_directory_path() / (tag + "_" + std::to_string(::getpid()));
  fs::create_directories(home);
  std::ofstream(home / ".asoundrc")
      << "pcm.default {\n  type hw\n  card 99\n}\n"
      << first
      << "pcm.filetap {\n  type file\n  slave { pcm \"nullout\" }\n  file \"" << (home / "tap.raw").string()
      << "\"\n  format \"raw\"\n  hint { show on description \"file tap for tests\" }\n}\n"
      << "pcm.nullout {\n  type null\n  hint { show on description \"null output for tests\" }\n}\n";
  setenv("HOME", home.c_str(), 1);
  setenv("ALSA_CONFIG_PATH", (home / ".asoundrc").c_str(), 1);
  setenv("TESSAROVEN_AUDIO", "portaudio", 1);
  return home;
}
