#pragma once
// Mix to File: while a VIP with PIF_MIXTOFILE plays on one card, what it
// plays is also appended to a target project, a new HD project of one
// interleaved stereo wave track made at each start (16-bit samples, or
// floats when the mix is held in floats), named by the settings
// "OutputDirectoryName" (empty: the home folder) and "OutputProjectName".
// ui thread.
#include <cstdint>
#include <string>

struct PlayUnit;
struct ProjektInfo;

bool IsMixToFileOn(const ProjektInfo* projekt);
// The path of the next target's project file from the two settings (its
// extension is the HD project's, whatever was typed).
std::string MixToFilePath();
// The path of the wave file that holds the next target's audio.
std::string MixToFileWavePath();
// At the set-up of a unit with a device: makes the target (pu_MixTarget)
// after closing the unit's last target and any open project of the new
// target's name. One of them that stays open is said and leaves this start
// without Mix to File (PIF_MIXTOFILE cleared). 0 when the target could not be
// made (the set-up fails).
int SetupMixToFile(PlayUnit* unit);
// Appends frames stereo frames (int16_t, or float when floats) to the
// target; nothing when there is none or its format differs. A buffer the
// target's file does not take is said once and ends Mix to File (the VIP's
// PIF_MIXTOFILE and the mixer's box are cleared; the target keeps what
// reached it).
void AppendMixToFile(PlayUnit* unit, const void* frames, int32_t count, bool floats);
// At the stop: the target's overview follows its samples and the VIP is the
// current project again.
void FinishMixToFile(PlayUnit* unit);
