#pragma once
// Extract Audio from AVI: the audio of an AVI into a new HD project, whose
// tracks then go into the VIP as objects. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;

// 0 nothing done, 1 the job ran (whether or not it succeeded), 2 the AVI is
// not usable.
int ExtractAudioFromVideo(ProjektInfo* vip, const std::string& aviPath);
// The colour of the objects made from a file: from the letters of its name.
uint32_t ColorFromFileName(const std::string& path);
