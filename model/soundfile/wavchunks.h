#pragma once
// Wave files: the metadata chunks ("cue ", LIST "adtl" with "labl" and
// "ltxt", "smpl", LIST "INFO", "muma") read from a byte source, the writing
// of a project as a wave file with those chunks, and the message for wave
// files that are not PCM. ui thread.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "model/project/wavmetadata.h"

class ByteSource;
struct MioFile;
struct MMCKINFO;

// The INFO texts in the order the project keeps them (pi_InfoTexts).
extern const char* const kInfoIds[kInfoTexts];  // "INAM", "ICMT", ...
constexpr int kMaxMetaText = 400;   // bytes read of one label or INFO text

// One chunk's worth of metadata, in file order: the reader applies them in
// this order, so a label only names a cue point that came before it.
struct WaveMetaItem {
  enum Kind { Cue, Info, Label, LabelledText, Muma, Loop } kind = Cue;
  uint32_t cueId = 0;
  int64_t first = 0;    // Cue: position; Ltxt: sample length; Loop: start
  int64_t second = 0;   // Loop: end
  int infoIndex = 0;    // Info: index into kInfoIds
  std::string text;     // Info, Label
  std::array<uint8_t, kMumaBytes> muma{};
  int mumaBytes = 0;    // bytes of muma the file held
};

struct WaveMetadata {
  bool isWave = false;  // false when the file has no RIFF "WAVE" chunk
  std::vector<WaveMetaItem> items;
};

// Reads the metadata chunks of a RIFF "WAVE" file. Counts are bounded by the
// bytes their chunk holds; a chunk cut short is taken as far as it goes.
WaveMetadata ParseWaveMetadata(ByteSource& file);

// Applies the metadata to a project in file order: cue points become cursors,
// labels name them, labelled texts become ranges, the last loop the
// selection, INFO texts and "muma" the project's texts and colours. Every
// position is kept inside the project.
void ApplyWaveMetadata(ProjektInfo* projekt, const WaveMetadata& meta);
// Reads and applies the metadata of an open wave file; 0 when it has no RIFF
// "WAVE" chunk, else 1.
int ReadWaveMetadata(ProjektInfo* projekt, MioFile* file, const std::string& path);

PlayListEntry* FindCursorByCueId(ProjektInfo* projekt, uint32_t cueId);
PlayListEntry* FindRangeByCueId(ProjektInfo* projekt, uint32_t cueId);

// Writes the project as a wave file at path: 1 written, 0 failure. The file
// is written beside the target under a temporary name and takes the target's
// name only when all of it was written; a target that is one of the project's
// own files is refused.
int WriteWaveFile(const std::string& path, ProjektInfo* projekt);
// The RIFF "WAVE" form at the file's position: "fmt ", "data", metadata.
int WriteWaveChunks(ProjektInfo* projekt, MioFile* file, const std::string& path);
int WriteWaveMetadata(ProjektInfo* projekt, MioFile* file, const std::string& path);
// A chunk of the id holding the text and its zero; 0 for an empty text or
// when a chunk operation failed.
int WriteInfoString(const std::string& text, uint32_t chunkId, MioFile* file);
// Ascends out of a chunk, fixing the size of one that was created.
int AscendFixSize(MioFile* file, MMCKINFO* chunk, uint32_t flags);
int64_t GetFilePos(MioFile* file);
// The dump mode of a project's "data" chunk, or 0 when none applies.
int WaveDumpMode(ProjektInfo* projekt);
// Writes a file made from the project (an export) through writer, which gets
// the open file and gives 1 or 0: the data goes to a temporary file beside the
// target, which takes the target's name only when everything was written (an
// existing target is replaced in one step and stays as it was on any failure).
// A target that is one of the project's own files is refused with a message.
// 1 written, 0 failure.
int WriteExportFile(const std::string& path, ProjektInfo* projekt,
                    const std::function<int(MioFile*)>& writer);
// True when path names a file the project reads its samples or overview from.
bool IsProjektFile(ProjektInfo* projekt, const std::string& path);

// The format name and maker of a wave format tag ("ADPCM\nMicrosoft
// Corporation"); an unknown tag by its number ("0x0063").
std::string WaveFormatText(uint32_t tag);
// Shows 61403 naming the format of the tag, and for the extensible record
// the coding of its sub-format tag (0 when the record holds none).
void ShowUnsupportedFormat(uint32_t tag, uint32_t subTag = 0);
