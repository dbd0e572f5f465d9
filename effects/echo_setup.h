#pragma once
// The rules of the Echo / Delay dialog that need no window: its ranges, the
// BPM edit, the diagram of the echo train and the echo setup files (".ech",
// INI section "ECHO"). ui thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Dialog ranges: delay 0..10000 ms (the fader 0..2000), decay 0..200 %,
// modes 0 "1 Delay", 1 "Feedback", 2 "Multi Tap", 3 "Track Delay".
constexpr int32_t kEchoDelayMax = 10000;
constexpr int32_t kEchoDecayMax = 200;
constexpr int kEchoModeFeedback = 1;

struct EchoSetup {
  int32_t delayMs = 250;
  int32_t decayPercent = 0;
  int mode = kEchoModeFeedback;
};

// Reads a setup file; missing keys give 250, 0, 1; values are clamped to the
// dialog's ranges and a mode outside 0..3 reads as "Feedback". Without an
// echo record (Effects > Echo) the mode is always "Feedback".
EchoSetup LoadEchoSetup(const std::string& path, bool withRecord);
// Writes the three keys with "%d"; false when the file cannot be written.
bool SaveEchoSetup(const std::string& path, const EchoSetup& setup);
// The name with the extension "ech" (forced).
std::string EchoSetupName(const std::string& chosen);

// The Load and Save Setup buttons: the program's file dialog (title 203,
// "*.ech") in the data folder, where the other effects keep their setup
// files. Load: the setup of the file chosen, nothing on Cancel. Save: the
// name chosen with the extension "ech"; false on Cancel, or after 61223
// when the file cannot be written.
std::optional<EchoSetup> ChooseAndLoadEchoSetup(bool withRecord);
bool ChooseAndSaveEchoSetup(const EchoSetup& setup);

// The delay the BPM edit gives: 60000 / max(bpm, 1) ms, truncated.
int32_t EchoDelayFromBpm(double bpm);

// One vertical line of the diagram (x, from y to y - height), in the
// dialog's pixels: the box (40, 250)-(440, 350), one second 40 px, 0 dB 50 px.
struct EchoLine {
  int x, height;
};
// The lines of the echo train for delay (raised to 1), decay and mode; the
// step is at least one pixel so a short delay ends at the right edge.
std::vector<EchoLine> EchoDiagram(int32_t delayMs, int32_t decayPercent, int mode);
