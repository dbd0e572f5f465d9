#pragma once
// Amplitude modulation: the span of a project multiplied by a second open
// physical project, the "Osci Sample", read as a looped gain curve whose
// signed values map to gains from 0 (negative full scale) to 1 (positive
// full scale). The dialog picks the modulator; the dispatcher runs the
// processor in place or into a copy, the preview into "Preview". ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct SampleInfo;

// The Create Copy bit of the effect in "UndoFunctionFlags".
constexpr uint32_t kAmpliModCopyBit = 0x80000;

// The name of the modulator chosen last (not saved with the settings).
const std::string& AmpliModSampleName();

// What the dialog shows and gives back: the entries of the "Osci Sample"
// list (a single blank entry " " stands for none), the one chosen, the
// Create Copy box.
struct AmpliModDialogRecord {
  ProjektInfo* projekt = nullptr;
  std::vector<std::string> entries;
  int selected = 0;
  bool createCopy = false;
};

// The list: the project named as the last modulator first (a blank entry
// when it is not open), then every other open physical project in list
// order. The dialog's own project, and the reserved projects an effect run
// closes and makes anew ("Preview", "Undo"), are never offered.
std::vector<std::string> AmpliModEntries(ProjektInfo* projekt);

// The entry chosen: its text is kept as the last modulator's name; a blank
// entry, a project no longer open, or one without sample data is refused
// with 208. Null when refused.
ProjektInfo* ChooseAmpliModulator(const std::string& entry);

// The dialog's Preview button: the entry chosen as on OK, then the preview
// of the effect with it (type 14 of the preview).
void PreviewAmpliMod(ProjektInfo* projekt, const std::string& entry);

// The dialog runner: the sources are checked (more than 8 bits, writable)
// before the dialog opens, so nothing is refused once a copy has grown;
// then dialog 1682. Gives the modulator, or null (cancelled, refused).
// On OK the Create Copy box is stored into its bit.
ProjektInfo* RunAmpliModDialog(ProjektInfo* projekt);

// Modulates frames [start, end) of every track of source into destination
// from frame target on. Track i of the source is paired with track i of the
// modulator, a source track beyond the modulator's tracks with its last one.
// 1 when done; 0 when refused (source of 8 bits: 61417; destination
// read-only: 61369; no modulator data: 208) or aborted.
int ApplyAmpliMod(ProjektInfo* source, ProjektInfo* destination, ProjektInfo* modulator, int32_t start,
                  int32_t end, int32_t target);

// One track: values [start, end) of source times the gains of the modulator
// track's values, read one by one from its start and looped, written into
// destination from value target on (clipped on integer tracks, a float
// track keeps its own scale). Source and destination have one width (the
// destination is the source or a project made like it). 1 when done, 0
// when aborted, a pointer could not be had or the widths differ.
int AmpliModTrack(SampleInfo* source, SampleInfo* destination, SampleInfo* modulator, int64_t start, int64_t end,
                  int64_t target);
