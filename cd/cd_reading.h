#pragma once
// File > Load Audio CD Track(s): the drive list with its configuration and
// setup files, and the track list of one drive that plays, opens the tray and
// copies the selected tracks into one wave file, placed into the stereo VIP
// that plays as objects with CD track markers. The rules the dialogs run on,
// without windows. ui thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cd/reader.h"

class CdCopyWindow;

// The menu command: the drive list when the reading layer is there, else
// "ASPI not ready". 1.
int LoadAudioCDTracks();

// A library error code as its message box (other codes: nothing).
void ReportExtractError(int code);

// The values typed into the configuration dialog (1670).
struct DriveConfigValues {
  std::string name;
  int32_t hostAdapter = 0, target = 0, lun = 0, type = 0;
  int32_t sectorsPerRead = 27, syncSectors = 3, copyMode = 0;
};

class CDriveListRules {
 public:
  CDriveListRules();
  CdDriveTable& Table() { return table_; }
  // One line per drive.
  std::vector<std::string> Lines();
  // The buttons, with the selected line (-1 none).
  void TrackList(int selected);
  void Configure(int selected);
  void AddDrive();
  void Delete(int selected);
  void Reset();
  void SaveSetup();
  void LoadSetup();
  // OK of the configuration dialog: the values into the record, unless
  // there are fewer read sectors than twice the sync sectors (252).
  void ApplyConfig(CdDriveInfo& record, const DriveConfigValues& v);
  static DriveConfigValues ValuesOf(const CdDriveInfo& record);

 private:
  CdDriveTable table_;
};

class CTrackListRules {
 public:
  explicit CTrackListRules(const CdDriveInfo& drive);
  ~CTrackListRules();
  // Opening: the status text, the list, the 500 ms timer.
  void Init();
  const std::string& StatusText() const { return status_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  const std::string& Summary() const { return summary_; }
  // The selection changed: the summary; gives the bytes the audio needs.
  int64_t UpdateSelectionSummary(const std::vector<int>& selected);
  void Timer();
  void StopTimer();
  void Play(const std::vector<int>& selected);
  void Stop();
  void Pause();
  void Resume();
  void OpenTray();
  void CloseTray();
  // Copies the selected tracks into one wave file and places them in the
  // playing stereo VIP.
  void CopySelectedTracks(const std::vector<int>& selected);
  bool Busy() const { return busy_; }
  // Called when the list or the texts changed.
  std::function<void()> changed;

 private:
  void Fill();
  bool Stopped();
  void ArmTimer();
  CdDriveInfo drive_;
  CdDisc disc_;
  std::vector<CdTrackInfo> tracks_;
  std::vector<std::string> lines_;
  std::vector<int> selected_;
  std::string status_, summary_;
  bool busy_ = false;
  uint64_t timer_ = 0;
};

// The summary of audio frames: bytes = whole seconds x 176400, plus 1/128.
int64_t CdSummaryBytes(int64_t frames);
