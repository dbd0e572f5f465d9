/*
 * Reads and writes the echo settings as INI files, turns a tempo into a delay and lays out the
 * echo train as vertical lines. Loading and saving by button share one file dialog, where an empty
 * path means Cancel and ends the call early.
 */
#include "effects/echo_setup.h"

#include <algorithm>
#include <filesystem>

#include "platform/file/file.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr const char* kSection = "ECHO";
constexpr int kSetupTitle = 203;
constexpr int kCannotOpen = 61223;
constexpr const char* kSetupFilter = "(*.ech)|*.ech|(*.*)|*.*||";

// The file dialog over the data folder; the path chosen, empty on Cancel.
std::string ChooseEchoSetup() {
  std::string dir = DataDirectory();
  // The dialog starts where the files are kept, even before the first one.
  EnsureDirectory(dir);
  std::string name = "*.ech";
  if (!ChooseFileFilter(kSetupTitle, dir, &name, kSetupFilter)) return {};
  // The result is taken from the global FileDialogPath, not from name.
  return FileDialogPath;
}

}  // namespace

EchoSetup LoadEchoSetup(const std::string& path, bool withRecord) {
  EchoSetup s;
  s.delayMs = std::clamp(GetPrivateProfileInt(kSection, "Delay", 250, path), 0, kEchoDelayMax);
  s.decayPercent = std::clamp(GetPrivateProfileInt(kSection, "Decay", 0, path), 0, kEchoDecayMax);
  const int32_t mode = GetPrivateProfileInt(kSection, "Feedback", 1, path);
  s.mode = withRecord && mode >= 0 && mode <= 3 ? mode : kEchoModeFeedback;
  return s;
}

bool SaveEchoSetup(const std::string& path, const EchoSetup& s) {
  // The chain stops at the first key that fails, so keys before it may already be written when
  // this returns false.
  return WritePrivateProfileInt(kSection, "Delay", s.delayMs, path) &&
         WritePrivateProfileInt(kSection, "Decay", s.decayPercent, path) &&
         WritePrivateProfileInt(kSection, "Feedback", s.mode, path);
}

std::string EchoSetupName(const std::string& chosen) {
  return std::filesystem::path(chosen).replace_extension("ech").string();
}

std::optional<EchoSetup> ChooseAndLoadEchoSetup(bool withRecord) {
  const std::string path = ChooseEchoSetup();
  if (path.empty()) return std::nullopt;
  return LoadEchoSetup(path, withRecord);
}

bool ChooseAndSaveEchoSetup(const EchoSetup& setup) {
  const std::string chosen = ChooseEchoSetup();
  if (chosen.empty()) return false;
  const std::string path = EchoSetupName(chosen);
  if (SaveEchoSetup(path, setup)) return true;
  MessageBoxText(FillResText(kCannotOpen, {path}));
  return false;
}

int32_t EchoDelayFromBpm(double bpm) {
  // The negated test also turns NaN into 1; 120 bpm gives 500 ms.
  if (!(bpm >= 1.0)) bpm = 1.0;
  return static_cast<int32_t>(60000.0 / bpm);
}

std::vector<EchoLine> EchoDiagram(int32_t delayMs, int32_t decayPercent, int mode) {
  std::vector<EchoLine> lines;
  const int64_t delay = std::max<int32_t>(delayMs, 1);
  const int64_t decay = std::clamp(decayPercent, 0, kEchoDecayMax);
  if (mode == 0 || mode == 1 || mode == 2) {
    lines.push_back({40, 50});
    lines.push_back({41, 50});
  }
  // 250 ms steps 10 px, but 10 ms would truncate to 0 and the loop below would never move x, hence
  // the floor of 1.
  const int64_t step = std::max<int64_t>(delay * 40 / 1000, 1);
  int64_t level = decay * 50 / 100;
  int64_t x = 40 + step;
  if (mode == 0 || mode == 3) {
    if (x < 440) lines.push_back({static_cast<int>(x), static_cast<int>(level)});
    return lines;
  }
  constexpr double kTaps[5] = {0.9, 0.6, 0.4, 0.8, 0.2};
  while (x < 440 && level > 0) {
    lines.push_back({static_cast<int>(x), static_cast<int>(level)});
    // The taps run leftwards in fifths of a step: at 1000 ms the echo at x 80 adds lines at 80,
    // 72, 64, 56 and 48.
    if (mode == 2)
      for (int i = 0; i < 5; ++i)
        lines.push_back({static_cast<int>(x - i * (delay * 40 / 5000)), static_cast<int>(kTaps[i] * level)});
    // Below 100 % the integer division takes the level to 0 and ends the loop: 50 % gives 25, 12,
    // 6, 3, 1, 0. From 100 % up it never falls, so only the right edge at x 440 stops the train.
    level = std::min<int64_t>(decay * level / 100, 100);
    x += step;
  }
  return lines;
}
