#pragma once
// The rules the room simulation's and the convolution's dialogs share with
// their setup files: presets and their matching, the impulse lists, and
// the ".rms" (section "Reverb") and ".cvl" (section "Convolution") files.
// What a file holds is held to the dialogs' ranges, so no file gives the
// engines a value a dialog would refuse. ui thread.
#include <cstdint>
#include <string>
#include <vector>

#include "effects/convolution.h"
#include "effects/room_sim.h"

struct ProjektInfo;

namespace effects {

// --- room simulation

// The settings held to the dialog's ranges (Db -40..20, Length 5..100,
// DrawMode 1..2, Quality 1..3, the others 0..100).
RoomSimSettings HeldRoomSimSettings(RoomSimSettings s);
// The preset a button sets (316, 317, 318, 325, 327, 328); false for others
// (326 sets nothing).
bool ApplyRoomSimPreset(int buttonId, RoomSimSettings& s);
// The preset among 2, 3, 4, 5 and 7 whose seven values all equal s; 0 none.
int MatchRoomSimPreset(const RoomSimSettings& s);
// The button of a preset number (0 for none).
int RoomSimPresetButton(int preset);

int SaveRoomSimSetup(const std::string& path, const RoomSimSettings& s);
// Missing keys: db -5, orig 50, the others 100, dBlinvslog 1, Quality 1;
// the preset matched.
RoomSimSettings LoadRoomSimSetup(const std::string& path);

// --- convolution

ConvolutionSettings HeldConvolutionSettings(ConvolutionSettings s);
bool ApplyConvolutionPreset(int buttonId, ConvolutionSettings& s);
// 2, 3, 4, 5 or 7 when the level, the dry share and the five hall values
// all match; 0 none.
int MatchConvolutionPreset(const ConvolutionSettings& s);
int ConvolutionPresetButton(int preset);

int SaveConvolutionSetup(const std::string& path, const ConvolutionSettings& s);
// Missing keys: db -10, orig 50. The hall values are kept from `base`.
ConvolutionSettings LoadConvolutionSetup(const std::string& path, ConvolutionSettings base = {});

// --- the impulse lists

// The entries: the project named `last` first when it is open and offered
// (else a blank " "), then the other open physical projects; never the
// dialog's own project nor the projects an effect run closes and makes anew
// ("Preview", "Undo"). With rapLast, the projects named "rev_..." come after
// the others.
std::vector<std::string> ImpulseEntries(ProjektInfo* projekt, const std::string& last, bool rapLast);
// The project of an entry, or null (blank, reserved or not open).
ProjektInfo* ImpulseOfEntry(const std::string& entry);

// Opens "RAP/rev_1.rap" .. "RAP/rev_50.rap" of the data folder that are not
// open yet; missing files are skipped without a word.
void OpenRoomImpulses(const std::string& dataFolder);

}  // namespace effects
