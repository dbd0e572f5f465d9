#pragma once
// The CD work's layer over the recorder functions: one recorder object that
// goes closed -> open -> ready -> writing -> open -> closed, the drive table
// (loaded once per run), the I/O settings of section "DeviceIO" in our
// profile, and the choice of a recorder. Every failure of the recorder is
// shown by its error printer and leaves an object that Close() takes back.
// ui thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/cd/recorder.h"

class CdStatusBar;

class CCDRecorder {
 public:
  CCDRecorder() = default;
  ~CCDRecorder() { Close(); }
  CCDRecorder(const CCDRecorder&) = delete;
  CCDRecorder& operator=(const CCDRecorder&) = delete;

  // Opens the recorder mapped to the letter; false when it did not open.
  bool Open(CdStatusBar* bar, char letter);
  void Close();
  // Ready to write (disc-at-once, or writing without it allowed).
  bool ReOpen(CdStatusBar* bar);
  // The layout handed over; the recorder's version of it, or false.
  bool SetSession(const CDLayout& layout, CDLayout* back);
  int64_t Write(const uint8_t* data, size_t n);
  int64_t Seek(uint64_t n);
  bool CloseTrack();
  bool Finalise();
  // Leaves the writing state; the open flag.
  bool EndWrite();
  // The disc's tracks (null on failure), the configuration (cached; null on
  // failure).
  const std::vector<CdDiscTrack>* GetToc();
  const CdDevConf* GetConf();
  bool Selftest();
  bool SetSpeed(uint32_t speedFactor, bool simulate);

  bool IsOpen() const { return open_; }
  bool Ready() const { return ready_; }
  bool Writing() const { return writing_; }
  CdHandle Handle() const { return handle_; }
  const CdDriveEntry* Entry() const { return entry_ ? &entry_.value() : nullptr; }
  int TrackCount() const { return trackCount_; }

 private:
  bool OpenDevice(CdStatusBar* bar);
  void Print(int type = 2) { DevPrintErrorMessage(handle_, type); }

  bool open_ = false;
  CdHandle handle_ = -1;
  std::optional<CdDriveEntry> entry_;
  std::optional<CdDevConf> conf_;
  std::optional<std::vector<CdDiscTrack>> toc_;
  int trackCount_ = 0;
  bool ready_ = false;
  bool writing_ = false;
  bool taoAllowed_ = false;
};

// The drive table, loaded at the first call of a run: null when the recorder
// functions refused (their error shown).
const std::vector<CdDriveEntry>* GetCdDeviceList(CdStatusBar* bar);
// The I/O settings from the profile, written back, and handed to the recorder.
void SetCdIOParams();
// letter -1: the first entry; another letter: its entry; 0: the only one, or
// the user's choice among several (8028 when there is none). Null when none.
const CdDriveEntry* ChooseRecorder(CdStatusBar* bar, char letter);
// Forgets the drive table (tests).
void ResetCdDeviceList();
