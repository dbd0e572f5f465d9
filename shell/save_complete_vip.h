#pragma once
// File > Save complete VIP to...: a VIP and every physical project it plays
// gathered in one folder, so that the set can be moved or archived as a
// whole. RAM projects are saved there, HD projects copied there (the VIP's
// objects follow the copies), then the VIP and its comment file are written
// there. ui thread.
#include <string>

struct ProjektInfo;

// The command: the folder chosen (and created when the user agrees), then
// SaveVIPToDirectory.
int SaveCompleteVIP(ProjektInfo* vip);
// 1 when everything went into the folder; 0 when refused, cancelled at the
// space question, the VIP could not be saved, or a project had to be left
// out (the VIP is saved all the same, still playing the originals of those
// left out, which a message names).
int SaveVIPToDirectory(ProjektInfo* vip, const std::string& directory);
// 0 when both name the same folder, however reached (a trailing "/", a
// symbolic link, ".."); else -1 or 1 by their canonical forms.
int ComparePaths(const std::string& a, const std::string& b);
