#pragma once
// What the user is told before an effect writes into a file of theirs. A
// VIP's undo levels hold objects, never audio: a source it changes in place
// is named in a question first. A wave file opened in place holds its
// project's data itself, so a copy behind the project's end grows that file:
// a note says so once per file and program run, until the user turns it off
// (bit kCopyIntoWaveNoteOff of the settings word Flags2). ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

constexpr uint32_t kCopyIntoWaveNoteOff = 0x2;

// The file that holds a project's audio: the wave itself for one opened in
// place, else the project's own file.
std::string AudioFileOf(const ProjektInfo* p);
// Whether the project's audio lies in a wave file opened in place.
bool IsWaveOpenedInPlace(const ProjektInfo* p);

// The question before the sources of a VIP are processed in place: true when
// the user goes on (or there is nothing to ask about), false on Cancel.
bool MayChangeSourcesInPlace(const std::vector<ProjektInfo*>& sources);
// The note before a copy is appended to the project: nothing unless it is a
// wave opened in place, not told about yet in this run, with the note on.
// False when the user cancelled (nothing may be written then).
bool TellCopyGoesIntoWave(ProjektInfo* p);
