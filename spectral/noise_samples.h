#pragma once
// What both noise reductions (the spectral one and the subtraction) do alike
// before they run: an old preview closed first, the list of projects a noise
// sample may come from, a list entry found again, and the user's folder of
// setup files. ui thread.
#include <string>
#include <vector>

struct ProjektInfo;

namespace spectral {

// A preview left over (its dialog closed while it played) stopped and its
// window closed; false, told by message 61398, when it stays: the dialog
// does not open then.
bool CloseOldPreview();

// Project names compared as the list shows them, case aside.
bool SameName(const std::string& a, const std::string& b);

// The list of noise samples: the last chosen one (or " ") first, then every
// other project but the one being reduced; "Preview" and "Undo" never (a
// preview or an undo copy replaces them while in use), and with
// physicalOnly no arrangement.
std::vector<std::string> NoiseSampleEntries(ProjektInfo* projekt, const std::string& lastName, bool physicalOnly);

// The project an entry names; none for a blank entry or a replaced one.
ProjektInfo* FindNoiseSample(const std::string& entry);

// The user's own folder of setup files (the shipped one is read-only once
// installed), made when missing.
std::string UserSetupDirectory();

}  // namespace spectral
