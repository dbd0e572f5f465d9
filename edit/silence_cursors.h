#pragma once
// Set Cursors on Silence (Range > Cursors on Silence...): numbered cursors
// where the sound starts again after every silence longer than a minimum
// time, found on the first track's overview. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;

// Scans the selection of the project's first track: a run of overview values
// at most `level` (absolute) longer than minSamples track values, followed by
// a louder one, gives a cursor named prefix + number at the first value above
// the level. Refuses a selection shorter than one overview value with "No
// range marked!"; a first track without an overview gets nothing. The number
// of cursors made.
int ScanSilenceCursors(ProjektInfo* projekt, int32_t level, int32_t minSamples, int32_t firstNumber,
                       const std::string& prefix);

// Dialog 1550. The threshold and minimum time are remembered between uses
// (from -30 dB and 100 ms at program start); start number and prefix are not.
class CSilenceCursors {
 public:
  explicit CSilenceCursors(ProjektInfo* projekt);
  int Threshold() const { return threshold_; }
  int MinTime() const { return minTime_; }
  int StartNumber() const { return startNumber_; }
  const std::string& Prefix() const { return prefix_; }
  // -60..0 dB; the selection's bounds show the level.
  void SetThreshold(int dB);
  // 1..2000 ms (0 becomes 1).
  void SetMinTime(int ms);
  void SetStartNumber(int n) { startNumber_ = n; }
  void SetPrefix(const std::string& prefix) { prefix_ = prefix; }
  // Delete all Cursors and Delete matching Cursors: from the selection start
  // to the project's end (matching: the name holds the prefix, at most 12
  // characters of it).
  void DeleteAllCursors();
  void DeleteMatchingCursors();
  // OK: remembers threshold and time, then scans a 16-bit first track.
  void Ok();
  // The level the threshold stands for on the first track (0 without one).
  int32_t ThresholdLevel() const;

 private:
  ProjektInfo* projekt_;
  int threshold_;
  int minTime_;
  int startNumber_ = 0;
  std::string prefix_;
};
