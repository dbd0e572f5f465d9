#pragma once
// Whether an HD track's overview file (level 1, raw values) may stand for the
// track's file as it is now. The modification date cannot tell: a wave put
// back from a backup with its old date (`cp -p`), or an overview rewrite cut
// short at its full size, both look current. So behind the overview's values
// the program keeps a stamp of the track file it was computed from: its size,
// its dates, its file number and a digest of its header and of blocks spread
// over its whole length. Where the file system dates every change with a
// status change time that no program can set back, the dates vouch and an
// open reads nothing of the track; elsewhere the digest is taken again.
// Readers that know no stamp see a file longer than its values and compute
// the overview again. ui thread.
#include <cstdint>
#include <string>

struct SampleInfo;

// Bytes of the stamp behind the values.
constexpr int64_t kOverviewStampBytes = 56;

// True when overviewPath holds exactly dataBytes of values followed by a
// stamp that matches trackPath as it is now.
bool OverviewFileCurrent(const std::string& trackPath, const std::string& overviewPath, int64_t dataBytes);

// After the program's last writes of a track file and its overview file: the
// values are synced, then the stamp of the track file as it is now is written
// behind them and synced. With the level-1 sample when it is still open, so
// that its next change takes the stamp away first. False when the stamp could
// not be written (the overview is then computed at the next opening).
bool MarkOverviewFileCurrent(const std::string& trackPath, const std::string& overviewPath, int64_t dataBytes,
                             SampleInfo* openLevel1 = nullptr);

// A level-1 sample about to change: a stamp behind its values goes first, so
// that a crash during the change never leaves values trusted that no longer
// match. Costs a test when the file has no stamp.
void DropOverviewStamp(SampleInfo* level1);
// A level-1 sample opened on a stamped file of dataBytes values.
void NoteOverviewStamped(SampleInfo* level1, int64_t dataBytes);
