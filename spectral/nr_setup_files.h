#pragma once
// The noise reductions' setup files. ".nrd" (section "Denoising") holds the
// spectral noise reduction's parameters; the spectral subtraction's ".eff"
// shares that section and five of its keys, so either loads the other, the
// missing keys taking their defaults. The spectral noise reduction's own
// ".eff" holds its display and analysis settings in the ".fff" format plus
// the display's range, with a curve twin (the path followed by "x"). What a
// file holds is held to what the dialogs allow. ui thread.
#include <string>

namespace spectral {

// 1 when every key was written, else 0.
int SaveNRSetup(const std::string& path);
// A missing file or key gives the key's default; a precision code that is
// missing or has no frames gives the first opening's (3, real time 8).
void LoadNRSetup(const std::string& path);

int SaveDenoiseSetup(const std::string& path);
void LoadDenoiseSetup(const std::string& path);

// The twin first (the curves by Edit_Mode), then the keys. 1 done, else 0.
int SaveNREffSetup(const std::string& path);
// Keys over the current values; a Resolution other than 2048, 4096, 8192
// keeps the current one after a message naming file and key. The curve
// store is made for the Resolution read before the twin is read (a twin of
// another size: 61225, curves unchanged); the other arrays follow.
void LoadNREffSetup(const std::string& path);

}  // namespace spectral
