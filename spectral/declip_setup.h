#pragma once
// Declipping setup files (".dcl"): INI text, section "Declipping", keys
// "Samples", "dB", "Smooth" and "Flags". What a file holds is taken as the
// dialog takes a typed value, so no file can give the engine a setting the
// dialog would refuse. ui thread.
#include <string>

#include "spectral/declip.h"

namespace spectral {

// The settings held to what the dialog allows: minimum clipped samples
// 0..30 (else 2), steady samples 1..18 (else 1), level -100..100 dB (else
// -0.1), flags bit 0 only.
DeclipSettings HeldDeclipSettings(DeclipSettings settings);

// Writes the four keys; 1 when every write went through, else 0.
int SaveDeclipSetup(const std::string& path, const DeclipSettings& settings);
// Reads the four keys (a missing key gives its default: 3, -0.1, 1, 1),
// held as above.
DeclipSettings LoadDeclipSetup(const std::string& path);

}  // namespace spectral
