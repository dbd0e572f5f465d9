/*
 * Keeps the record dialog's state in a map of controls, in TheSettings and in record unit 0, so
 * that a window only has to mirror it. InitDialog fills the controls from the settings and then
 * lets the project's kind override them; the On... handlers change control, setting and member
 * together. Recording and input monitoring share unit 0, so a start of recording first stops the
 * monitor and notes in MonitorWanted that it may come back. Stopping, closing and changing the
 * device all pass through StopRecording. TheRecordUiState points to the open dialog, which
 * registers itself when constructed.
 */
#include "engine/record/record_dialog.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/record/recordunit.h"
#include "engine/record/session.h"
#include "engine/record/takes.h"
#include "engine/record/record_tracks.h"
#include "engine/record/record_ui_state.h"
#include "engine/services/video.h"
#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "res/text.h"
#include "view/formats.h"

namespace {

// The sync flag word's input bits: SMPTE/MTC in, MIDI clock in.
constexpr uint32_t kSyncInputArmed = 0x3;

// Stands in when the window has handed over no painter, so the meter code can call it without a
// null test.
struct NoFill final : MeterFill {
  void Fill(int32_t, int32_t, int32_t, int32_t, uint32_t) override {}
};

void SetFlag(uint32_t bit, bool on) {
  if (on) TheSettings.Flags |= bit;
  else TheSettings.Flags &= ~bit;
}

// Gives -1 for a rate outside the table, which the caller takes as "no radio fits".
int RateIndexOf(int32_t rate) {
  for (int i = 0; i < 6; i++)
    if (kRecordRates[i] == rate) return i;
  return -1;
}

// Sums the objects of all tracks; InitDialog uses a total of zero to tell that a VIP has nothing
// to play along.
int CountObjects(ProjektInfo* vip) {
  int n = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) n += t->si_Objects.count;
  return n;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The number the offset field holds: its digits, in order.
int32_t DigitsOf(const std::string& text) {
  // Other characters are skipped, so grouping marks do no harm: "1.234" gives 1234. The sum is 64
  // bits wide and is checked after each digit, so a long entry ends at INT32_MAX instead of
  // overflowing.
  int64_t v = 0;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) {
      v = v * 10 + (c - '0');
      if (v > INT32_MAX) return INT32_MAX;
    }
  return static_cast<int32_t>(v);
}

void Status(int pane, const std::string& text) { Ui().ShowStatusText(pane, text); }

}  // namespace

std::string FormatRecordTimeLeft(const std::string& mount, int64_t freeBytes, int32_t rate, int mode, bool isFloat) {
  // Example: 88,200,000 free bytes at 44100 give 44,100,000 samples in mono, 1000 seconds, shown
  // as 16:40:00. A stereo mode makes it 08:20:00, and float on top of that 04:10:00.
  double f = static_cast<double>(freeBytes) * 0.5;
  if (mode != 0) f *= 0.5;
  if (isFloat) f *= 0.5;
  // A rate of zero or less gives a time of zero instead of a division by zero.
  const int64_t ms = rate > 0 ? static_cast<int64_t>(f * 1000.0 / rate) : 0;
  char buf[64];
  // The last field scales the leftover milliseconds to frames: at 25 frames a second, 500 ms show
  // as 12.
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>((ms % 1000) * SmpteFrameRate / 1000));
  return mount + ": " + buf;
}

std::string MountPointOf(const std::string& path) {
  std::error_code ec;
  // The record folder may not exist yet, so the path is made absolute and shortened until
  // something exists that stat can ask.
  std::filesystem::path p = std::filesystem::absolute(path.empty() ? "/" : path, ec);
  while (!p.empty() && !std::filesystem::exists(p, ec) && p != p.root_path()) p = p.parent_path();
  struct stat st {};
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return "/";
  // Up the folders while the device stays the same.
  for (;;) {
    const std::filesystem::path up = p.parent_path();
    struct stat su {};
    // The root is its own parent, which ends the climb there; elsewhere a change of device number
    // means that p is the mount point.
    if (up == p || ::stat(up.c_str(), &su) != 0 || su.st_dev != st.st_dev) break;
    p = up;
  }
  return p.string();
}

// Has to run after the VIP's mono or RAM flags change, because the lookup depends on both;
// otherwise unit 0 would keep the target of the old mode or storage. With no armed track, track 0
// is used.
void FindRecordProjektOfVip(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return;
  SampleInfo* first = FirstArmedTrack(p);
  const int t = first ? first->si_TrackIndex : 0;
  const uint32_t storage = GetRecordStorage(p) ? MEM_RAM : MEM_HD;
  RecordUnits[0].ru_Projekt = FindRecordProjektByName(p, t, storage, GetRecordMode(p) != 0);
}

// ---- opening

bool MayOpenRecordDialog(ProjektInfo* p) {
  // Happens before the checks, so the modes are off even when the dialog is refused.
  TheSettings.Flags &= ~FLAGS_VIP_RECORD_MODES;
  if (TheRecordUiState.openDialog || IsPlaying) return false;
  // No project at all is allowed; only a VIP needs an armed track.
  if (p && p->pi_Kind == PROJEKT_VIRTUAL && !FirstArmedTrack(p)) {
    MessageBoxId(61385, 0);
    return false;
  }
  if (p) {
    p->pi_RecordMark = 1;
    CopyVideoLinkFromProjekt(p);
  }
  return true;
}

void RecordDialogClosed() {
  RecordModeFlag = 0;
  TheRecordUiState.openDialog = nullptr;
}

RecordParameterRules* OpenRecordDialog() { return TheRecordUiState.openDialog; }
void SetOpenRecordDialog(RecordParameterRules* rules) { TheRecordUiState.openDialog = rules; }
void SetRecordDialogHook(RecordDialogFn fn) { TheRecordUiState.dialogHook = fn; }

// The rules run first and already mark the project; without an installed hook nothing more
// happens.
void OpenRecordParameterDialog(ProjektInfo* p) {
  if (!MayOpenRecordDialog(p)) return;
  if (TheRecordUiState.dialogHook) TheRecordUiState.dialogHook(p);
}

// ---- construction and first showing

RecordParameterRules::RecordParameterRules(ProjektInfo* projekt) : m_Projekt(projekt) {
  m_RateIndex = TheSettings.RecordRate;
  // An index outside the table falls back to 1, 44100 Hz, so that later lookups in kRecordRates
  // stay in range.
  if (m_RateIndex < 0 || m_RateIndex > 5) {
    m_RateIndex = 1;
    m_Rate = 44100;
  } else {
    m_Rate = kRecordRates[m_RateIndex];
  }
  m_Mode = std::clamp(static_cast<int>(TheSettings.RecordMono), 0, 2);
  m_WaveFormat = (TheSettings.Flags & FLAGS_RECORD_WAVEFORMAT) ? 1 : 0;
  m_Resample = (TheSettings.Flags & FLAGS_RECORD_RESAMPLE) ? 1 : 0;
  // Playing along needs a project, so without one the setting is ignored here.
  m_PlayWhileRecord = projekt && (TheSettings.Flags & FLAGS_PLAY_WHILE_RECORD) ? 1 : 0;
  // Neither storage yet; until InitDialog sets it, RecordDirectory answers with the hard disk
  // folder.
  m_Storage = -1;
  m_Preload = 0;
  // A new dialog starts from idle: the global recording and monitoring states and the count of
  // kept takes are reset.
  IsRecording = 0;
  IsMonitoring = 0;
  KeptTakes = 0;
  TheRecordUiState.openDialog = this;
}

RecordParameterRules::~RecordParameterRules() {
  // Only its own registration is withdrawn; if another dialog has been registered since, that
  // pointer stays.
  if (TheRecordUiState.openDialog == this) TheRecordUiState.openDialog = nullptr;
}

MeterFill& RecordParameterRules::Fill() {
  static NoFill none;
  return fill_ ? *fill_ : none;
}

std::string RecordParameterRules::RecordDirectory() const {
  return m_Storage == 1 ? TheSettings.RamDirectory : TheSettings.HDDirectory;
}

// Sets the member and the three radios together, so exactly one is checked for modes 0 to 2.
void RecordParameterRules::CheckMode(int mode) {
  m_Mode = mode;
  controls_[RD_MONO].checked = mode == 0;
  controls_[RD_STEREO_LR].checked = mode == 1;
  controls_[RD_STEREO_IN1].checked = mode == 2;
}

// Changes the radios only, not m_RateIndex or m_Rate; -1 unchecks all six.
void RecordParameterRules::CheckRate(int index) {
  for (int i = 0; i < 6; i++) controls_[RD_RATE_FIRST + i].checked = i == index;
}

void RecordParameterRules::CheckStorage(int storage) {
  m_Storage = storage;
  controls_[RD_HD].checked = storage == 0;
  controls_[RD_RAM].checked = storage == 1;
}

// Call it after the radios are checked: disabling spares whatever is checked at that moment, so
// the current choice stays readable while the alternatives are locked.
void RecordParameterRules::EnableGroups(bool enable) {
  static constexpr int kGroups[] = {RD_MONO, RD_STEREO_LR, RD_STEREO_IN1, RD_RATE_FIRST, RD_RATE_FIRST + 1,
                                    RD_RATE_FIRST + 2, RD_RATE_FIRST + 3, RD_RATE_FIRST + 4, RD_RATE_FIRST + 5,
                                    RD_HD, RD_RAM, RD_16BIT, RD_FLOAT};
  // The checked radio stays enabled either way.
  for (int id : kGroups) {
    DialogControl& c = controls_[id];
    if (!c.checked) c.enabled = enable;
  }
}

void RecordParameterRules::ShowRecordPath() {
  controls_[RD_RECORDPATH].text = JoinPath(RecordDirectory(), RecordName);
}

void RecordParameterRules::ShowVipPath() {
  controls_[RD_VIPPATH].text = JoinPath(TheSettings.VipDirectory, RecordVipName);
}

// Takes over the project's rate even if the table lacks it. With 96000, for example, m_Rate is
// 96000, no rate radio is checked, and m_RateIndex keeps its earlier value, which is also what
// OnOK stores.
void RecordParameterRules::SetRateAndModeFromProjekt(ProjektInfo* p) {
  CheckRate(-1);
  m_Rate = p->pi_Rate;
  const int index = RateIndexOf(m_Rate);
  if (index >= 0) {
    m_RateIndex = index;
    CheckRate(index);
  }
  if (p->pi_Kind == PROJEKT_PHYSICAL) {
    SampleInfo* first = GetTrack(p, 0);
    // Only a physical project dictates the sample format; its first track decides, and 24 bits
    // select float. A VIP leaves the format setting alone.
    const bool is24 = first && first->si_Bits == 24;
    SetFlag(FLAGS_RECORD_FLOAT, is24);
    controls_[RD_FLOAT].checked = is24;
    controls_[RD_16BIT].checked = !is24;
  }
  int mode = 0;
  // A physical project of two tracks is the left/right pair, mode 1; otherwise the stereo bit
  // selects mode 2, and what remains is mono.
  if (TrackCount(p) == 2 && p->pi_Kind == PROJEKT_PHYSICAL) mode = 1;
  else if (p->pi_Mode & MEM_STEREO) mode = 2;
  CheckMode(mode);
}

void RecordParameterRules::InitDialog() {
  ProjektInfo* p = m_Projekt;
  RecordModeFlag = 1;
  monitorTimerStarted = false;
  // Comes first because the folders, the file extension and the target lookup below all depend on
  // m_Storage.
  CheckStorage(GetRecordStorage(p));
  // Device list.
  int inputs = 0;
  std::string names;
  // The list ends at the first device without a name, so inputs is also the limit for a valid
  // RecordDevice.
  for (; inputs < kRecordUnitCount; inputs++) {
    const char* n = RecordDeviceName(inputs);
    if (!n) break;
    names += std::string(n) + "\n";
  }
  controls_[RD_DEVICES].text = names;
  controls_[RD_DEVICES].checked = TheSettings.RecordDevice >= 0 && TheSettings.RecordDevice < inputs;
  // Format and flags.
  const bool isFloat = TheSettings.Flags & FLAGS_RECORD_FLOAT;
  controls_[RD_FLOAT].checked = isFloat;
  controls_[RD_16BIT].checked = !isFloat;
  controls_[RD_PRELOAD].checked = TheSettings.Flags & FLAGS_RECORD_PRELOAD;
  m_Preload = controls_[RD_PRELOAD].checked;
  // Recording into a VIP always creates an object in it, so the setting is switched on whatever it
  // was.
  if (p && p->pi_Kind == PROJEKT_VIRTUAL) TheSettings.Flags |= FLAGS_CREATE_VIP_OBJECT;
  const bool vipObject = TheSettings.Flags & FLAGS_CREATE_VIP_OBJECT;
  controls_[RD_CREATEVIP].checked = vipObject;
  controls_[RD_VIPPATH].enabled = vipObject;
  controls_[RD_VIPNEW].enabled = vipObject;
  controls_[RD_WAVEFORMAT].checked = m_WaveFormat;
  controls_[RD_RESAMPLE].checked = m_Resample;
  controls_[RD_RESAMPLE].enabled = m_Rate != 44100;
  controls_[RD_PLAYWHILE].checked = m_PlayWhileRecord;
  controls_[RD_MONITOR].checked = false;
  controls_[RD_MARKCURSOR].text = "Mark Cursor 1";
  CheckRate(m_RateIndex);
  CheckMode(m_Mode);
  // Targets closed meanwhile are forgotten.
  RecordUnit& u0 = RecordUnits[0];
  // The pointer is only compared with the list of open projects, not followed, since a closed
  // project's memory may be gone. The default name replaces that of the lost target.
  if (u0.ru_Projekt && !IsProjektListed(u0.ru_Projekt)) {
    u0.ru_Projekt = nullptr;
    RecordName = "NEW1.HDP";
  }
  if (u0.ru_Vip && !IsProjektListed(u0.ru_Vip)) {
    u0.ru_Vip = nullptr;
    RecordVipName = "NEW.VIP";
  }
  if (p && p->pi_Kind == PROJEKT_PHYSICAL) {
    // The recording appends to it: its rate, mode, storage and format hold.
    u0.ru_Projekt = p;
    if (m_Storage == 1) TheSettings.RamDirectory = p->pi_Directory;
    else TheSettings.HDDirectory = p->pi_Directory;
    RecordName = p->pi_Name;
    SetRateAndModeFromProjekt(p);
    EnableGroups(false);
  } else if (p && p->pi_Kind == PROJEKT_VIRTUAL) {
    SetRateAndModeFromProjekt(p);
    // An empty VIP has nothing to play during the recording, so the option goes off in the
    // setting, the member and the control.
    if (CountObjects(p) == 0) {
      TheSettings.Flags &= ~FLAGS_PLAY_WHILE_RECORD;
      m_PlayWhileRecord = 0;
      controls_[RD_PLAYWHILE].checked = false;
      controls_[RD_PLAYWHILE].enabled = false;
    }
    u0.ru_Vip = p;
    TheSettings.VipDirectory = p->pi_Directory;
    RecordVipName = p->pi_Name;
    SampleInfo* first = FirstArmedTrack(p);
    const int t = first ? first->si_TrackIndex : 0;
    const int mode = GetRecordMode(p);
    const uint32_t storage = m_Storage == 1 ? MEM_RAM : MEM_HD;
    // An open project that matches track, storage and mode is continued under its own name;
    // otherwise unit 0 has no target and a new file name is made for the track.
    u0.ru_Projekt = FindRecordProjektByName(p, t, storage, mode != 0);
    RecordName =
        u0.ru_Projekt ? u0.ru_Projekt->pi_Name : MakeRecordFileName(p, t, storage, mode != 0);
    // Replaces the mode that SetRateAndModeFromProjekt derived from the VIP: here the record mode
    // of the tracks counts.
    CheckMode(mode);
    SampleInfo* track0 = GetTrack(p, 0);
    // With a single-channel first track, mode 2 is locked, and of mono and left/right the one not
    // in use as well. Otherwise only left/right is locked.
    if (track0 && track0->si_Channels == 1) {
      controls_[RD_STEREO_IN1].enabled = false;
      if (mode == 0) controls_[RD_STEREO_LR].enabled = false;
      if (mode == 1) controls_[RD_MONO].enabled = false;
    } else if (track0) {
      controls_[RD_STEREO_LR].enabled = false;
    }
  } else {
    TheSettings.Flags &= ~FLAGS_PLAY_WHILE_RECORD;
    m_PlayWhileRecord = 0;
    controls_[RD_PLAYWHILE].checked = false;
    controls_[RD_PLAYWHILE].enabled = false;
  }
  // Follows the branches above, since each may have replaced RecordName; the path shown next then
  // has the extension of the storage.
  if (m_Storage == 1) SetExtRAP(RecordName, true);
  else SetExtHDP(RecordName, true);
  ShowRecordPath();
  ShowVipPath();
  controls_[RD_OFFSET].text = FormatGroupedNumber(TheSettings.RecordWhilePlayOffset);
  // Last, because the time depends on the rate, mode and format settled above.
  ShowRecordTimeLeft();
}

void RecordParameterRules::ShowRecordTimeLeft() {
  const std::string dir = TheSettings.HDDirectory.empty() ? "/" : TheSettings.HDDirectory;
  // Measures the hard disk folder whatever storage is chosen. A negative answer leaves the old
  // time standing, but the rate field is still updated.
  const int64_t free = GetDiskFreeBytes(dir.c_str());
  if (free >= 0)
    controls_[RD_DISKTIME].text = FormatRecordTimeLeft(MountPointOf(dir), free, m_Rate, m_Mode,
                                                       TheSettings.Flags & FLAGS_RECORD_FLOAT);
  controls_[RD_RATEFIELD].text = std::to_string(m_Rate);
}

// ---- controls

void RecordParameterRules::OnMode(int mode) {
  if (mode < 0 || mode > 2) return;
  CheckMode(mode);
  ShowRecordTimeLeft();
  // Mode 1 leaves the VIP's track flags and unit 0's target as they are. Modes 0 and 2 set or
  // clear the mono flags, after which the target is looked up again.
  if (mode != 1 && m_Projekt && m_Projekt->pi_Kind == PROJEKT_VIRTUAL) {
    SetRecordMonoFlags(m_Projekt, mode == 0);
    FindRecordProjektOfVip(m_Projekt);
  }
}

void RecordParameterRules::OnRate(int index) {
  if (index < 0 || index > 5) return;
  m_RateIndex = index;
  m_Rate = kRecordRates[index];
  CheckRate(index);
  ShowRecordTimeLeft();
  // 44.1 kHz needs no conversion.
  controls_[RD_RESAMPLE].enabled = index != 1;
}

void RecordParameterRules::OnStorage(int storage) {
  if (storage != 0 && storage != 1) return;
  CheckStorage(storage);
  // The extension is changed before the path is shown, since ShowRecordPath builds its text from
  // RecordName.
  if (storage == 1) SetExtRAP(RecordName, true);
  else SetExtHDP(RecordName, true);
  ShowRecordPath();
  if (m_Projekt && m_Projekt->pi_Kind == PROJEKT_VIRTUAL) {
    SetRecordRamFlags(m_Projekt, storage == 1);
    FindRecordProjektOfVip(m_Projekt);
  }
}

void RecordParameterRules::OnFormat(bool isFloat) {
  SetFlag(FLAGS_RECORD_FLOAT, isFloat);
  controls_[RD_FLOAT].checked = isFloat;
  controls_[RD_16BIT].checked = !isFloat;
  ShowRecordTimeLeft();
}

// An id without a case keeps only its check mark. The others must change the setting too, because
// the settings are what the next dialog starts from.
void RecordParameterRules::OnCheck(int id, bool on) {
  controls_[id].checked = on;
  switch (id) {
    case RD_WAVEFORMAT: SetFlag(FLAGS_RECORD_WAVEFORMAT, on); m_WaveFormat = on; break;
    case RD_RESAMPLE: SetFlag(FLAGS_RECORD_RESAMPLE, on); m_Resample = on; break;
    case RD_PLAYWHILE: SetFlag(FLAGS_PLAY_WHILE_RECORD, on); m_PlayWhileRecord = on; break;
    case RD_PRELOAD: SetFlag(FLAGS_RECORD_PRELOAD, on); m_Preload = on; break;
    case RD_CREATEVIP:
      SetFlag(FLAGS_CREATE_VIP_OBJECT, on);
      controls_[RD_VIPPATH].enabled = on;
      controls_[RD_VIPNEW].enabled = on;
      break;
    default: break;
  }
}

void RecordParameterRules::OnDevice(int index) {
  // Whatever uses the old device ends before the index changes. StopRecording clears IsMonitoring,
  // so StopInputMonitor then takes its other branch and drops the monitoring wish.
  StopRecording();
  StopInputMonitor();
  TheSettings.RecordDevice = index;
}

void RecordParameterRules::OnRecord() {
  RecordUnits[0].ru_DialogProjekt = m_Projekt;
  // With a sync input armed and a project present, nothing starts here: the dialog only notes that
  // it waits, and StartSyncedRecording does the actual start. StopRecording ends the wait.
  if ((TheSettings.SyncFlags & kSyncInputArmed) && m_Projekt) {
    TheRecordUiState.waitingForSync = 1;
    Status(0, "Waiting for Sync...");
    ClosePlayUnits();
    return;
  }
  if (IsRecording) return;
  controls_[RD_MONITOR].enabled = false;
  ClosePlayUnits();
  // Monitoring occupies unit 0, which the recording needs. The wish is kept in MonitorWanted so
  // that the stop button can bring the monitor back.
  if (IsMonitoring) {
    StopMonitorUnit0();
    IsMonitoring = 0;
    MonitorWanted = 1;
  }
  Status(0, ResTextNoArg(61229));
  // The block length for the meters is 4096 for RAM recording and the configured buffer for the
  // hard disk.
  ResetRecordMeters(1, m_Storage == 1 ? 4096 : TheSettings.RecordBuffer, Fill());
  SingleRecordSetup setup;
  setup.projekt = m_Projekt;
  setup.rate = m_Rate;
  setup.mode = m_Mode;
  setup.storage = m_Storage;
  setup.waveFormat = m_WaveFormat;
  setup.callback = PlayCallbackWindow();
  if (!StartSingleRecording(setup)) {
    // Idle again: unit 0 closed, monitoring may be asked for anew.
    controls_[RD_MONITOR].enabled = true;
    Status(0, "");
    return;
  }
  // Read after the start, so that the caption number agrees with unit 0's own count.
  nextMarkCaption = RecordUnits[0].ru_NextMarkNumber;
}

// The start used once the sync arrives. Unlike OnRecord it neither closes the play units, which
// OnRecord did when the wait began, nor resets the meters. Gives 1 if a recording already runs,
// otherwise the result of the start.
int RecordParameterRules::StartSyncedRecording() {
  if (IsRecording) return 1;
  if (IsMonitoring) {
    StopMonitorUnit0();
    IsMonitoring = 0;
    MonitorWanted = 1;
  }
  RecordUnits[0].ru_DialogProjekt = m_Projekt;
  ShowRecordTimeLeft();
  Status(0, ResTextNoArg(61229));
  SingleRecordSetup setup;
  setup.projekt = m_Projekt;
  setup.rate = m_Rate;
  setup.mode = m_Mode;
  setup.storage = m_Storage;
  setup.waveFormat = m_WaveFormat;
  setup.callback = PlayCallbackWindow();
  setup.synced = true;
  return StartSingleRecording(setup);
}

void RecordParameterRules::StopRecording() {
  // Read before the recording ends, so that the setting already holds what the field shows when
  // EndSingleRecording runs.
  TheSettings.RecordWhilePlayOffset = DigitsOf(controls_[RD_OFFSET].text);
  TheRecordUiState.waitingForSync = 0;
  if (IsMonitoring) {
    StopMonitorUnit0();
    IsMonitoring = 0;
  }
  // The unit's own state is asked as well, so a unit still recording is ended even when the global
  // flag is off.
  if (IsRecording || RecordUnits[0].ru_State == RU_STATE_RECORDING) EndSingleRecording();
  Status(0, "");
}

// IsMonitoring is set only on success; callers read it afterwards to learn whether the monitor
// runs.
void RecordParameterRules::StartMonitorUnit() {
  if (StartMonitorUnit0(m_Rate, PlayCallbackWindow())) IsMonitoring = 1;
}

void RecordParameterRules::RestartMonitorIfWanted(bool wasMonitoring) {
  // If the monitor itself was running, the stop was meant for it and it stays off. After a
  // recording, wasMonitoring is false and MonitorWanted may still be 1 from the start, so the
  // monitor resumes.
  if (!wasMonitoring && MonitorWanted && !IsMonitoring && !IsRecording) {
    ClosePlayUnits();
    StartMonitorUnit();
  }
}

void RecordParameterRules::OnStopButton() {
  // Must be read before StopRecording, which clears IsMonitoring.
  const bool wasMonitoring = IsMonitoring;
  StopRecording();
  RestartMonitorIfWanted(wasMonitoring);
  ShowRecordTimeLeft();
  controls_[RD_MONITOR].enabled = true;
}

void RecordParameterRules::StartInputMonitor() {
  ResetRecordMeters(1, 1024, Fill());
  // Starts only on a standing wish, so a call after StopInputMonitor resumes the monitor just when
  // it ran before. The meters are reset in either case.
  if (IsMonitoring || IsRecording || !MonitorWanted) return;
  ClosePlayUnits();
  StartMonitorUnit();
  controls_[RD_MONITOR].checked = IsMonitoring;
}

// Stops and remembers. A running monitor leaves MonitorWanted at 1, an idle one sets it to 0, so
// the StartInputMonitor that follows restores the earlier state. A second call in a row therefore
// erases the wish.
void RecordParameterRules::StopInputMonitor() {
  ResetRecordMeters(0, 1024, Fill());
  if (IsMonitoring) {
    StopMonitorUnit0();
    IsMonitoring = 0;
    MonitorWanted = 1;
  } else {
    MonitorWanted = 0;
  }
  controls_[RD_MONITOR].checked = false;
}

// Differs from StopInputMonitor in two ways: an idle monitor leaves MonitorWanted unchanged, and
// the check mark stays, so repeated calls do no harm.
void RecordParameterRules::SuspendInputMonitor() {
  ResetRecordMeters(0, 1024, Fill());
  if (IsMonitoring) {
    StopMonitorUnit0();
    IsMonitoring = 0;
    MonitorWanted = 1;
  }
}

// A toggle, ignored during a recording. Switching off here also clears the wish, so nothing
// restarts the monitor later; switching on records the wish only if the unit really started.
void RecordParameterRules::OnMonitor(bool checkMark) {
  if (IsRecording) return;
  if (IsMonitoring) {
    StopMonitorUnit0();
    IsMonitoring = 0;
    MonitorWanted = 0;
    controls_[RD_MONITOR].checked = false;
    return;
  }
  ResetRecordMeters(1, 1024, Fill());
  ClosePlayUnits();
  StartMonitorUnit();
  if (IsMonitoring) MonitorWanted = 1;
  if (checkMark) controls_[RD_MONITOR].checked = IsMonitoring;
}

void RecordParameterRules::OnTimer() {
  // Only the first tick after InitDialog does anything; later ones must not restart a monitor that
  // was switched off meanwhile.
  if (monitorTimerStarted) return;
  monitorTimerStarted = true;
  StartInputMonitor();
}

void RecordParameterRules::OnOK(int32_t left, int32_t top) {
  ResetRecordMeters(0, 1024, Fill());
  // The recording ends first, while the rate, mode and storage it was started with are still
  // untouched.
  StopRecording();
  static constexpr int kReleased[] = {RD_MONO, RD_STEREO_LR, RD_STEREO_IN1, RD_RATE_FIRST, RD_RATE_FIRST + 1,
                                      RD_RATE_FIRST + 2, RD_RATE_FIRST + 3, RD_RATE_FIRST + 4, RD_RATE_FIRST + 5,
                                      RD_HD, RD_RAM, RD_PLAYWHILE};
  for (int id : kReleased)
    controls_[id].enabled = true;
  // Taken from the radios: left/right gives 1, the other stereo mode 2, anything else 0, the same
  // numbers as m_Mode.
  TheSettings.RecordMono = controls_[RD_STEREO_LR].checked ? 1 : controls_[RD_STEREO_IN1].checked ? 2 : 0;
  TheRecordUiState.dialogLeft = left;
  TheRecordUiState.dialogTop = top;
  TheRecordUiState.dialogPlaced = 1;
  // Holds the storage number, so 0 means hard disk and 1 means RAM.
  TheSettings.RecordHD = m_Storage;
  TheSettings.RecordRate = m_RateIndex;
  SpaceToggleState = 0;
  if (TheSettings.Flags & FLAGS_RECORD_RESAMPLE) {
    RecordSpeedFactor = 1.0;
    PlaySpeed = 1.0;
  }
}

void RecordParameterRules::OnCancel() {
  StopRecording();
  // Playback after the dialog runs at normal speed, however it closed.
  if (TheSettings.Flags & FLAGS_RECORD_RESAMPLE) {
    RecordSpeedFactor = 1.0;
    PlaySpeed = 1.0;
  }
}

void RecordParameterRules::OnMarkCursor() {
  if (!IsRecording) return;
  RecordUnit& u = RecordUnits[0];
  // The marker gets the current number and the caption the following one: with 3, the marker is
  // "3" and the button shows 4. Record project and VIP receive the same name and position.
  const std::string name = std::to_string(u.ru_NextMarkNumber);
  u.ru_NextMarkNumber++;
  // At the recorded length, which the project reaches only with the take.
  if (u.ru_Projekt) MarkWhileRecording(u.ru_Projekt, u.ru_Size, name);
  if (u.ru_Vip) MarkWhileRecording(u.ru_Vip, u.ru_Size, name);
  nextMarkCaption = u.ru_NextMarkNumber;
  controls_[RD_MARKCURSOR].text = FillText(ResText(61227), {static_cast<int64_t>(nextMarkCaption)});
}

void RecordParameterRules::OnResetPeaks() {
  // The held peaks are cleared by hand before the meters are reset with the block length of the
  // current activity.
  for (LevelMeter& m : RecordMeters) m.lm_PeakHold = 0;
  ResetRecordMeters(1, IsMonitoring ? 4096 : TheSettings.RecordBuffer, Fill());
}

void RecordParameterRules::ChooseRecordFile() {
  FileDialogRequest request;
  request.save = true;
  request.fileMustExist = false;
  request.title = ResTextNoArg(61292);
  request.initialPath = JoinPath(RecordDirectory(), RecordName);
  request.filter = ResTextNoArg(m_Storage == 1 ? 61263 : 61262);
  const auto chosen = Ui().ChooseFile(request);
  // Cancelling leaves the name, folders and target unchanged.
  if (!chosen) return;
  std::string path = chosen->path;
  // The extension is settled before the path is split, so that RecordName and the path field
  // agree.
  if (m_Storage == 1) SetExtRAP(path, true);
  else SetExtHDP(path, true);
  const std::filesystem::path fp(path);
  std::string dir = fp.parent_path().string();
  // The folder is stored with a closing slash: "/rec/take" gives "/rec/".
  if (!dir.empty() && dir.back() != '/') dir += "/";
  if (m_Storage == 1) TheSettings.RamDirectory = dir;
  else TheSettings.HDDirectory = dir;
  RecordName = fp.filename().string();
  controls_[RD_RECORDPATH].text = path;
  // A newly chosen file is a new target, so unit 0 must no longer append to the earlier project.
  RecordUnits[0].ru_Projekt = nullptr;
  // Needs m_Projekt, so it stands before the line that may drop it.
  SetRecordNameOfTrack(m_Projekt, RecordName);
  // A physical project was itself the target and no longer is, so the dialog goes on without one.
  // Its rate, mode and format stop being binding, which is why the groups are released below.
  if (m_Projekt && m_Projekt->pi_Kind == PROJEKT_PHYSICAL) m_Projekt = nullptr;
  ShowRecordTimeLeft();
  EnableGroups(true);
}

void RecordParameterRules::OnNewRecordFile() {
  // The monitor rests while the file dialog is open; the start afterwards also runs on cancel and
  // resumes it only if it ran before.
  StopInputMonitor();
  ChooseRecordFile();
  StartInputMonitor();
}

void RecordParameterRules::OnNewVipFile() {
  StopInputMonitor();
  FileDialogRequest request;
  request.save = true;
  request.fileMustExist = false;
  request.title = ResTextNoArg(61292);
  request.initialPath = JoinPath(TheSettings.VipDirectory, RecordVipName);
  request.filter = ResTextNoArg(61264);
  if (const auto chosen = Ui().ChooseFile(request)) {
    std::string path = chosen->path;
    SetExtVIP(path, false);
    const std::filesystem::path fp(path);
    std::string dir = fp.parent_path().string();
    if (!dir.empty() && dir.back() != '/') dir += "/";
    TheSettings.VipDirectory = dir;
    RecordVipName = fp.filename().string();
    controls_[RD_VIPPATH].text = path;
    // The new VIP replaces the old one as the place for the object, so both unit 0 and the dialog
    // let go of the earlier VIP and its restrictions on the radios end.
    RecordUnits[0].ru_Vip = nullptr;
    if (m_Projekt && m_Projekt->pi_Kind == PROJEKT_VIRTUAL) m_Projekt = nullptr;
    EnableGroups(true);
  }
  StartInputMonitor();
}
