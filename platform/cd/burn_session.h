#pragma once
// The libburn session of a layout, and the comparison of two sessions: the
// one our backend builds and the one libburn reads from a CUE sheet.
#include <functional>
#include <string>
#include <sys/types.h>

#include "platform/cd/recorder.h"

namespace burn {
struct burn_disc;
struct burn_track;
}  // namespace burn

// One SAO session: the start number, the disc's title as the CD-TEXT TITLE
// of block 0 in ISO-8859-1 (libburn writes it into the lead-in), per track
// its audio mode with the copy, SCMS and pre-emphasis bits, its source of
// the exact size (the pause fed as zeros ahead of the audio, except the 150
// sectors libburn writes itself before track 1), index 0/1 and the
// subindexes, the ISRC. attach gives track i its source; null when libburn
// refused.
burn::burn_disc* BuildBurnDisc(const CDLayout& layout,
                               const std::function<bool(int, burn::burn_track*, off_t)>& attach);
// "start=1 tracks=3 [text="title" charset=0 packs=N]; 1 audio=... sectors=...;
// ..." of our session for a layout, and of libburn's session read from a CUE
// file ("" when it refused); the text part, with libburn's count of the
// lead-in's CD-TEXT packs, only when the session has a title.
std::string BurnSessionOfLayout(const CDLayout& layout);
std::string BurnSessionOfCue(const std::string& cuePath);
