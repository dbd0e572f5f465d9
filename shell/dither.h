#pragma once
// Dithering of the engine's float-to-16-bit conversion: the noise table made
// from the mode and depth settings, and the rules of the "Dithering Options"
// dialog (its depth text, its mode buttons). ui thread.
#include <string>

#include "engine/dither.h"

// Dither modes ("DitherFlags").
constexpr int DITHER_NONE = 1;
constexpr int DITHER_RECTANGULAR = 2;
constexpr int DITHER_TRIANGULAR = 3;

// Fills table[0..3999] for mode and depth (bits) with the C library's rand:
// mode 1 zeros, 2 one value per entry, 3 the mean of two; any other mode
// leaves the table as it was. The noise stays within ±2^(depth-1) steps.
void FillDitherTable(int mode, float depth, float* table);

// The depth typed into the dialog: at most its first 9 characters, read as
// atof reads them in the "C" locale (anything else gives 0), then held to
// 0..16; a NaN becomes 0.
float ParseDitherDepth(const std::string& text);
// The depth as the dialog shows it ("0.50").
std::string DitherDepthText(float depth);

// The dialog's OK: depth from the text, mode from the first ticked button
// (1, 2, 3; none ticked keeps it), then the table is made again.
struct DitherChoice {
  std::string depthText;
  bool ticked[3] = {false, false, false};  // 324, 325, 327
};
void ApplyDitherChoice(const DitherChoice& choice);

// Installs MakeDitherTable for the shell's start-up and the dialog.
void InstallDither();
