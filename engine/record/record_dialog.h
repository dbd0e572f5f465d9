#pragma once
// The rules of the "Record Parameter" dialog without its window: what each
// control shows and whether it is enabled, what the buttons and radios do to
// the settings, the record targets and record unit 0, the disk time, and the
// input monitoring. The window (engine/ui) mirrors Controls() after every
// action and paints the meters through the MeterFill it hands over. ui thread.
#include <cstdint>
#include <map>
#include <string>

#include "engine/level_meter.h"

struct ProjektInfo;

// Control ids of dialog 102.
enum RecordDialogControl : int {
  RD_RECORD = 3,
  RD_STOP = 4,
  RD_MONITOR_PLAIN = 5,
  RD_MONO = 108,
  RD_STEREO_LR = 251,
  RD_STEREO_IN1 = 118,
  RD_RATE_FIRST = 110,  // 110..115: 48, 44.1, 32, 22.05, 16, 11.025 kHz
  RD_HD = 120,
  RD_RAM = 117,
  RD_16BIT = 325,
  RD_FLOAT = 327,
  RD_WAVEFORMAT = 125,
  RD_PRELOAD = 126,
  RD_RESAMPLE = 319,
  RD_PLAYWHILE = 227,
  RD_CREATEVIP = 228,
  RD_VIPPATH = 229,
  RD_VIPNEW = 230,
  RD_RECORDPATH = 232,
  RD_RECORDNEW = 233,
  RD_OFFSET = 247,
  RD_DISKTIME = 225,
  RD_RATEFIELD = 285,
  RD_RECORDTIME = 146,
  RD_MARKCURSOR = 144,
  RD_RESETPEAKS = 236,
  RD_CAPABILITIES = 208,
  RD_MEDIA = 185,
  RD_OSCI = 235,
  RD_MONITOR = 324,
  RD_DEVICES = 159,
  RD_GRAPHIC = 186,
};

constexpr int32_t kRecordRates[6] = {48000, 44100, 32000, 22050, 16000, 11025};

struct DialogControl {
  bool checked = false;
  bool enabled = true;
  std::string text;
};

// "<mount>: mm:ss:ff" of the time that fits into freeBytes at rate: half a
// sample a byte, halved for the stereo modes and again for float; minutes not
// limited to two digits, frames at SmpteFrameRate.
std::string FormatRecordTimeLeft(const std::string& mount, int64_t freeBytes, int32_t rate, int mode,
                                 bool isFloat);
// The mount point of the file system that holds path (the nearest existing
// folder up the path); "/" when nothing can be asked.
std::string MountPointOf(const std::string& path);

class RecordParameterRules {
 public:
  // The dialog built for a project or for none: rate, mode and flags from the
  // settings; the storage waits for InitDialog.
  explicit RecordParameterRules(ProjektInfo* projekt);
  ~RecordParameterRules();
  RecordParameterRules(const RecordParameterRules&) = delete;
  RecordParameterRules& operator=(const RecordParameterRules&) = delete;

  // What the dialog shows when it first appears.
  void InitDialog();

  DialogControl& Control(int id) { return controls_[id]; }
  const std::map<int, DialogControl>& Controls() const { return controls_; }
  // The window paints the meters through this (none: nothing is painted).
  void SetMeterFill(MeterFill* fill) { fill_ = fill; }
  MeterFill& Fill();
  // The window shows the controls anew after a change the recorder made.
  void SetChangedHook(void (*hook)(void*), void* context) {
    changed_ = hook;
    changedContext_ = context;
  }
  void Changed() {
    if (changed_) changed_(changedContext_);
  }

  // --- controls
  void OnMode(int mode);
  void OnRate(int index);
  void OnStorage(int storage);
  void OnFormat(bool isFloat);
  void OnCheck(int id, bool on);
  void OnDevice(int index);
  void OnOffsetText(const std::string& text) { controls_[RD_OFFSET].text = text; }
  void OnRecord();
  void OnStopButton();
  // Gives the left and top edges to remember; the window then closes.
  void OnOK(int32_t left, int32_t top);
  void OnCancel();
  void OnMonitor(bool checkMark);
  void OnTimer();
  void OnMarkCursor();
  void OnResetPeaks();
  void OnNewRecordFile();
  void OnNewVipFile();

  // --- the dialog's functions the recorder and the synchronisation call
  void StopRecording();
  void StartInputMonitor();
  void StopInputMonitor();
  void SuspendInputMonitor();
  int StartSyncedRecording();
  void ShowRecordTimeLeft();
  // The record file chosen (ChooseRecordFile's work after the file dialog).
  void ChooseRecordFile();

  ProjektInfo* m_Projekt = nullptr;
  int m_RateIndex = 1;
  int32_t m_Rate = 44100;
  int m_Mode = 0;
  int m_Storage = -1;
  unsigned m_PlayWhileRecord = 0;
  unsigned m_WaveFormat = 0;
  unsigned m_Preload = 0;
  unsigned m_Resample = 0;
  int32_t nextMarkCaption = 1;  // the number "Mark Cursor" shows next
  bool monitorTimerStarted = false;

 private:
  void SetRateAndModeFromProjekt(ProjektInfo* p);
  void CheckMode(int mode);
  void CheckRate(int index);
  void CheckStorage(int storage);
  void EnableGroups(bool enable);  // the unchecked radios of mode, rate, storage and format
  void ShowRecordPath();
  void ShowVipPath();
  std::string RecordDirectory() const;
  void StartMonitorUnit();
  void RestartMonitorIfWanted(bool wasMonitoring);

  std::map<int, DialogControl> controls_;
  MeterFill* fill_ = nullptr;
  void (*changed_)(void*) = nullptr;
  void* changedContext_ = nullptr;
};

// For a VIP: record unit 0 appends to the open project named after the first
// armed track's record file (its mode and storage), none when none is open.
void FindRecordProjektOfVip(ProjektInfo* projekt);

// The dialog's opening rules: the VIP record modes go off; nothing while a
// record dialog is open or playback runs; a VIP without armed tracks gets
// 61385. Otherwise the project gets the record mark 1 and true comes back.
bool MayOpenRecordDialog(ProjektInfo* projekt);
// After the dialog closed: the record mode ends.
void RecordDialogClosed();

// The open dialog's rules (null when none runs).
RecordParameterRules* OpenRecordDialog();
void SetOpenRecordDialog(RecordParameterRules* rules);

// The window of the dialog, installed by engine/ui; without it the dialog
// cannot open.
using RecordDialogFn = void (*)(ProjektInfo* projekt);
void SetRecordDialogHook(RecordDialogFn fn);
// RunRecordParameterDialog: the opening rules, then the window.
void OpenRecordParameterDialog(ProjektInfo* projekt);
