#include "cd/cd_reading.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cd/markers.h"
#include "cd/services/dialogs.h"
#include "engine/record/takes.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/replace_commit.h"
#include "model/project/undo.h"
#include "model/project/vipinsert.h"
#include "model/services/views.h"
#include "model/soundfile/openfile.h"
#include "model/store/editmark.h"
#include "model/store/sample.h"
#include "model/projfile/openprojekt.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/msg/msg.h"
#include "platform/sys/folders.h"
#include "platform/sys/sys.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "res/text.h"
#include "shell/document.h"
#include "view/formats.h"

namespace {

namespace fs = std::filesystem;

struct ReadingState {
  int fileCounter = 0;  // appended to the default names of copies
};
ReadingState gReading;
void ResetReading() { gReading = {}; }
const bool kRegistered = RegisterStateReset(&ResetReading);

std::string Two(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%.2d", v);
  return b;
}

// The window of one track's extraction and what the extraction tells it.
class CCDExtract final : public CdExtractCallbacks {
 public:
  explicit CCDExtract(const std::string& title) : window_(CreateCdCopyWindow()), title_(title) {}
  ~CCDExtract() override { delete window_; }
  void Start() override {
    if (window_) window_->Show(title_);
  }
  void Progress(float percent) override {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g %%", static_cast<double>(percent));
    if (window_) window_->SetProgress(static_cast<int>(percent), text);
    Pump();
  }
  void Reading(bool on) override { Lamp(1034, on); }
  void Synchronising(bool on) override { Lamp(1036, on); }
  void Writing(bool on) override { Lamp(1035, on); }
  void SyncError() override { Report("Synchronisationsfehler"); }
  void ReRead(int32_t first, int32_t count) override {
    Report("Erneutes Lesen von " + std::to_string(count) + "Sektoren ab dem Sektor " + std::to_string(first));
  }
  void Skipped(int32_t first, int32_t count) override {
    Report(std::to_string(count) + "Sektoren ab dem Sektor " + std::to_string(first) + "ausgelassen");
  }
  void End() override {
    if (window_) window_->Hide();
  }
  bool Cancelled() override { return window_ && window_->Cancelled(); }

 private:
  void Lamp(int id, bool on) {
    if (window_) window_->SetLamp(id, on);
  }
  void Report(const std::string& line) {
    if (window_) window_->AddReport(line);
    Pump();
  }
  // One waiting message; Cancel reaches the copy from there.
  void Pump() {
    if (window_) window_->Pump();
  }
  CdCopyWindow* window_;
  std::string title_;
};

}  // namespace

int64_t CdSummaryBytes(int64_t frames) {
  const int64_t bytes = frames / 75 * 176400;
  return bytes + bytes / 128;
}

void ReportExtractError(int code) {
  static const struct {
    int code, id;
  } rows[] = {{1, 270},  {2, 271},  {3, 272},   {6, 273},   {8, 274},   {11, 275},  {12, 276},
              {14, 277}, {15, 278}, {256, 279}, {257, 280}, {258, 281}, {259, 282}, {260, 283}};
  for (const auto& r : rows)
    if (r.code == code) {
      MessageBoxId(r.id, MB_OK | MB_ICONSTOP);
      return;
    }
}

int LoadAudioCDTracks() {
  if (!CdReaderReady()) {
    MessageBoxText("ASPI not ready");
    return 1;
  }
  CDriveListRules rules;
  RunDriveListDialog(rules);
  return 1;
}

// ---- the drive list

CDriveListRules::CDriveListRules() { table_.Reset(); }

std::vector<std::string> CDriveListRules::Lines() {
  std::vector<std::string> out;
  for (int i = 0; i < table_.GetMaxDrives(); ++i) {
    const CdDriveInfo& d = table_.GetInfo(i);
    out.push_back(d.name + "\t" + Two(d.hostAdapter) + "\t" + Two(d.target) + "\t" + Two(d.lun) + "\t" +
                  CdDriveTypeName(d.type));
  }
  return out;
}

void CDriveListRules::TrackList(int selected) {
  if (table_.GetMaxDrives() == 0) return;
  CdDriveInfo d = table_.GetInfo(selected >= 0 && selected < table_.GetMaxDrives() ? selected : 0);
  if (d.sectorsPerRead == 0) d.sectorsPerRead = 27;
  CTrackListRules rules(d);
  RunTrackListDialog(rules);
  rules.StopTimer();
}

void CDriveListRules::Configure(int selected) {
  if (table_.GetMaxDrives() == 0) return;
  RunDriveConfigDialog(*this, table_.GetInfo(selected >= 0 && selected < table_.GetMaxDrives() ? selected : 0));
}

void CDriveListRules::AddDrive() {
  CdDriveInfo d;
  d.name = "<New Drive>";
  d.sectorsPerRead = 27;
  d.syncSectors = 3;
  // The dialog changes the record only when its values hold; the caller
  // sees OK either way and appends what the record is then.
  if (RunDriveConfigDialog(*this, d)) table_.AppendInfo(d);
}

void CDriveListRules::Delete(int selected) {
  if (table_.GetMaxDrives() == 0 || selected < 0) return;
  table_.DeleteInfo(selected);
}

void CDriveListRules::Reset() { table_.Reset(); }

namespace {
std::optional<std::string> SetupPath(bool save) {
  FileDialogRequest r;
  r.save = save;
  r.title = FillResText(203, {});
  r.filter = "Configuration Files (*.cfg)|*.cfg|All Files (*.*)|*.*";
  // The name box starts with the setup files' pattern, as the filter does.
  r.initialPath = (fs::path(ProgramDataDirectory()) / "*.cfg").string();
  r.fileMustExist = !save;
  const std::optional<FileDialogResult> chosen = Ui().ChooseFile(r);
  if (!chosen) return std::nullopt;
  return chosen->path;
}
}  // namespace

void CDriveListRules::SaveSetup() {
  std::optional<std::string> path = SetupPath(true);
  if (!path) return;
  if (fs::path(*path).extension().empty()) *path += ".cfg";
  if (!table_.Store(*path)) MessageBoxId(250, MB_OK | MB_ICONSTOP);
}

void CDriveListRules::LoadSetup() {
  const std::optional<std::string> path = SetupPath(false);
  if (!path) return;
  if (!table_.Read(*path)) MessageBoxId(251, MB_OK | MB_ICONSTOP);
}

DriveConfigValues CDriveListRules::ValuesOf(const CdDriveInfo& d) {
  return DriveConfigValues{d.name,           d.hostAdapter,     d.target,    d.lun, d.type,
                           d.sectorsPerRead ? d.sectorsPerRead : 27, d.syncSectors, d.copyMode};
}

void CDriveListRules::ApplyConfig(CdDriveInfo& d, const DriveConfigValues& v) {
  if (v.sectorsPerRead < 2 * v.syncSectors) {
    MessageBoxId(252, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  d.name = v.name.substr(0, 16);
  d.hostAdapter = std::clamp(v.hostAdapter, 0, 7);
  d.target = std::clamp(v.target, 0, 7);
  d.lun = std::clamp(v.lun, 0, 7);
  d.sectorsPerRead = std::clamp(v.sectorsPerRead, 3, 999);
  d.syncSectors = std::clamp(v.syncSectors, 1, 9);
  d.type = std::clamp(v.type, 0, kCdDriveTypes - 1);
  d.copyMode = std::clamp(v.copyMode, 0, 2);
}

// ---- the track list

namespace {

// "No CD inserted", and why when the image drive was given a file it cannot read.
std::string NoCdText(const CdDisc& disc) {
  std::string text = FillResText(260, {});
  std::string path;
  switch (disc.LastImageProblem(&path)) {
    case CdDisc::ImageProblem::Missing:
      return text + "\n" + FillResText(62764, {path});
    case CdDisc::ImageProblem::NotCueSheet:
      return text + "\n" + FillResText(62765, {path});
    case CdDisc::ImageProblem::None:
      break;
  }
  return text;
}

}  // namespace

CTrackListRules::CTrackListRules(const CdDriveInfo& drive) : drive_(drive), disc_(drive) {}

CTrackListRules::~CTrackListRules() { StopTimer(); }

void CTrackListRules::Init() {
  bool present = false;
  if (!disc_.Status(&present)) MessageBoxId(253, MB_OK | MB_ICONSTOP);
  disc_.MediaChanged();
  status_ = present ? FillResText(259, {}) : NoCdText(disc_);
  if (present) Fill();
  busy_ = false;
  StopTimer();
  ArmTimer();
  if (changed) changed();
}

// Every 500 ms of the queue's clock, until the dialog goes.
void CTrackListRules::ArmTimer() {
  timer_ = ScheduleAt(MsgClockNowNs() + 500000000, [this] {
    timer_ = 0;
    Timer();
    ArmTimer();
  });
}

void CTrackListRules::StopTimer() {
  if (timer_) CancelScheduled(timer_);
  timer_ = 0;
}

void CTrackListRules::Fill() {
  tracks_.clear();
  lines_.clear();
  const int n = disc_.ReadMaxTracks();
  for (int i = 1; i <= n; ++i) {
    CdTrackInfo t;
    t.number = static_cast<uint8_t>(i);
    if (!disc_.ReadTrackInfo(&t)) break;
    tracks_.push_back(t);
    lines_.push_back(Two(i) + "\t " + Two(t.start / 4500) + ":" + Two(t.start % 4500 / 75) + " \t" +
                     Two(t.length / 4500) + ":" + Two(t.length % 4500 / 75) + " \t" + (t.data ? "Data\t" : "Audio\t") +
                     (t.copyProtected ? "Yes\t" : "No\t"));
  }
  UpdateSelectionSummary(selected_);
}

int64_t CTrackListRules::UpdateSelectionSummary(const std::vector<int>& selected) {
  selected_ = selected;
  if (busy_) return 0;
  bool present = false;
  if (!disc_.Status(&present)) {
    MessageBoxId(253, MB_OK | MB_ICONSTOP);
    return 0;
  }
  if (!present) {
    summary_.clear();
    if (changed) changed();
    return 0;
  }
  int64_t count = 0, frames = 0;
  for (int i : selected)
    if (i >= 0 && i < static_cast<int>(tracks_.size()) && !tracks_[static_cast<size_t>(i)].data) {
      ++count;
      frames += tracks_[static_cast<size_t>(i)].length;
    }
  const int64_t bytes = CdSummaryBytes(frames);
  char minutes[24], seconds[16];
  std::snprintf(minutes, sizeof minutes, "%2ld", static_cast<long>(frames / 4500));
  std::snprintf(seconds, sizeof seconds, "%03d", static_cast<int>(frames % 4500 / 75));
  std::string text(ResText(268));
  auto put = [&](const char* what, const std::string& v) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, std::strlen(what), v);
  };
  put("%ld", std::to_string(count));
  put("%2ld", minutes);
  put("%03d", seconds);
  put("%s", FormatGroupedNumber(bytes));
  summary_ = text;
  if (changed) changed();
  return bytes;
}

void CTrackListRules::Timer() {
  if (busy_) return;
  bool present = false;
  if (!disc_.Status(&present)) return;
  if (!disc_.MediaChanged()) return;
  if (present) {
    status_ = FillResText(259, {});
    disc_.ReReadToc();
    Fill();
  } else {
    status_ = NoCdText(disc_);
    tracks_.clear();
    lines_.clear();
  }
  if (changed) changed();
}

void CTrackListRules::Play(const std::vector<int>& selected) {
  if (selected.empty()) {
    MessageBoxId(254, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  busy_ = true;
  const int i = selected.front();
  if (i >= 0 && i < static_cast<int>(tracks_.size())) {
    const CdTrackInfo& t = tracks_[static_cast<size_t>(i)];
    if (t.data)
      MessageBoxId(255, MB_OK | MB_ICONEXCLAMATION);
    else if (!disc_.Play(t.start, t.length))
      MessageBoxId(256, MB_OK | MB_ICONSTOP);
  }
  busy_ = false;
}

bool CTrackListRules::Stopped() {
  bool paused = false, playing = false;
  disc_.AudioStatus(&paused, &playing);
  if ((paused || playing) && !disc_.Stop()) {
    MessageBoxId(258, MB_OK | MB_ICONSTOP);
    return false;
  }
  return true;
}

void CTrackListRules::Stop() {
  busy_ = true;
  bool paused = false, playing = false;
  disc_.AudioStatus(&paused, &playing);
  if ((paused || playing) && !disc_.Stop()) MessageBoxId(258, MB_OK | MB_ICONSTOP);
  busy_ = false;
}

void CTrackListRules::Pause() {
  busy_ = true;
  bool paused = false, playing = false;
  disc_.AudioStatus(&paused, &playing);
  if (playing && !disc_.Pause()) MessageBoxId(258, MB_OK | MB_ICONSTOP);
  busy_ = false;
}

void CTrackListRules::Resume() {
  busy_ = true;
  bool paused = false, playing = false;
  disc_.AudioStatus(&paused, &playing);
  if (paused && !disc_.Resume()) MessageBoxText("Error while resuming!");
  busy_ = false;
}

void CTrackListRules::OpenTray() {
  busy_ = true;
  if (Stopped() && !disc_.OpenTray()) MessageBoxId(258, MB_OK | MB_ICONSTOP);
  busy_ = false;
}

void CTrackListRules::CloseTray() {
  busy_ = true;
  if (Stopped() && !disc_.CloseTray()) MessageBoxId(258, MB_OK | MB_ICONSTOP);
  busy_ = false;
}

namespace {

// The copy writes the wave the user named, and beside it its project file
// and overview (NAME.HDP, NAME.H0). A file another running copy holds stops
// the copy with one box naming that copy; a project file of another project
// under that name (an HD project with channel files of its own), and its
// overview, are replaced only when the user agrees to each by name.
bool MayTakeNames(const std::string& wave, const std::string& projektFile) {
  const WriteAccess access = MayWriteFileNow(wave);
  if (access.Held()) {
    MessageBoxText(HeldFileText(wave, access));
    return false;
  }
  std::error_code ec;
  if (!fs::exists(projektFile, ec) || IsWaveProjektFile(projektFile)) return true;
  std::string overview;
  MakeOverviewFileNameFromPath(projektFile, 0, overview);
  return MayReplaceFile(projektFile) && MayReplaceFile(overview);
}

}  // namespace

void CTrackListRules::CopySelectedTracks(const std::vector<int>& selected) {
  if (selected.empty()) {
    MessageBoxId(254, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  busy_ = true;
  struct NotBusy {
    bool& b;
    ~NotBusy() { b = false; }
  } notBusy{busy_};
  if (!Stopped()) return;
  // The default name: the playing project's and the counter.
  ProjektInfo* play = CurrentProjekt;
  const std::string base = play ? fs::path(play->pi_Name).stem().string() : std::string();
  FileDialogRequest r;
  r.save = true;
  r.title = FillResText(61276, {});
  r.filter = "Wave files (*.wav)|*.wav|All Files (*.*)|*.*";
  r.initialPath = (fs::path(TheSettings.HDDirectory) / (base + std::to_string(gReading.fileCounter) + ".WAV")).string();
  r.fileMustExist = false;
  const std::optional<FileDialogResult> chosen = Ui().ChooseFile(r);
  if (!chosen) return;
  fs::path path = chosen->path;
  TheSettings.HDDirectory = path.parent_path().string() + "/";
  NewProjekt hdp{};
  hdp.np_Name = path.stem().string() + ".HDP";
  hdp.np_Directory = path.parent_path().string() + "/";
  if (FindProjektByPath(&hdp)) {
    MessageBoxId(61235, MB_OK | MB_ICONSTOP);
    return;
  }
  busy_ = false;
  const int64_t needed = UpdateSelectionSummary(selected);
  busy_ = true;
  const int64_t free = FreeDiskBytes(path.parent_path().string());
  if (needed >= 1 && free >= 0 && free < needed + 1000) {
    // The folder where the text names a drive letter.
    std::string text(ResText(61407));
    if (const size_t at = text.find("%c:"); at != std::string::npos) text.replace(at, 3, path.parent_path().string());
    text = FillText(text, {FormatGroupedNumber(free), FormatGroupedNumber(needed)});
    if (AskQuestion(text, 61247, 61368) != 1) return;
  }
  // A wave extension the user typed stays as typed: forcing ".WAV" on "x.wav"
  // left two files beside each other where case matters.
  if (strcasecmp(path.extension().string().c_str(), ".wav") != 0) path.replace_extension(".WAV");
  std::string hdpPath = hdp.np_Directory + WaveProjektName(path.string());
  if (!MayTakeNames(path.string(), hdpPath)) return;
  // The wave, its overview and project file are written through temporaries
  // beside them, in a folder the next start may not know: a kill leaves
  // none of them behind after it. The wave's audio is whole once it has its
  // name; a kill while its markers are written into it leaves no mark that
  // would call its samples part old, part new.
  std::string overview;
  MakeOverviewFileNameFromPath(hdpPath, 0, overview);
  const std::string noteKey = "cd copy\t" + path.string();
  NoteNewFiles(noteKey, {UnfinishedEditMarkPath(hdpPath)}, {}, {path.string(), overview, hdpPath});
  struct Forget {
    const std::string& key;
    ~Forget() { ForgetWorkingFiles(key); }
  } forget{noteKey};
  std::vector<int32_t> frames(tracks_.size(), 0);
  {
    CdWaveWriter writer(path.string());
    // What a write that failed leaves: the file the name had, or nothing.
    const auto sayWriteFailed = [&] {
      if (!writer.FailureTold()) ShowWriteFailed(path.string(), writer.SystemError(), writer.ReplacesFile());
    };
    if (writer.LastError()) {
      sayWriteFailed();
      return;
    }
    for (size_t i = 0; i < tracks_.size(); ++i) {
      if (std::find(selected.begin(), selected.end(), static_cast<int>(i)) == selected.end()) continue;
      const CdTrackInfo& t = tracks_[i];
      if (t.data) {
        MessageBoxId(255, MB_OK | MB_ICONEXCLAMATION);
        break;
      }
      const uint64_t before = writer.DataBytes();
      CCDExtract extract(FillResText(269, {static_cast<long>(i + 1)}));
      const int code = CdExtract(disc_, drive_, writer, t.start, t.length, extract);
      if (code == kCdErrStart) {
        MessageBoxText("Error starting data copy!");
        break;
      }
      if (code) {
        // The file's own failure is told below, with its reason.
        if (!writer.LastError()) ReportExtractError(code);
        break;
      }
      frames[i] = static_cast<int32_t>((writer.DataBytes() - before) / 4);
    }
    // The wave's earlier project file describes the wave that was there (or
    // the user agreed to replace it): it goes before the new wave takes the
    // name, so that no moment has it describe the new one.
    if (std::any_of(frames.begin(), frames.end(), [](int32_t f) { return f != 0; })) RemoveFile(hdpPath, 0);
    if (!writer.Close()) {
      sayWriteFailed();
      return;
    }
  }
  busy_ = false;
  if (std::all_of(frames.begin(), frames.end(), [](int32_t f) { return f == 0; })) return;
  if (!play || play->pi_Kind != PROJEKT_VIRTUAL) return;
  ProjektInfo* w = OpenPhysProjektFile(path.string(), 0, 0x20, 1);
  SampleInfo* first = GetTrack(play, 0);
  if (!w || !first || first->si_Channels != 2) return;
  int32_t at = GetLastObjectEnd(play);
  if (at > 0) at += TheSettings.CDPauseInSamples;
  // One undo level for the whole copy: the markers' own levels wait.
  const uint32_t undo = TheSettings.UndoFlags;
  TheSettings.UndoFlags &= ~UNDO_VIP;
  int32_t s = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const int32_t f = frames[i];
    if (f <= 0) continue;
    const std::string name = std::to_string(i + 1) + ". CD-Track";
    if (IsStereoVIP(play)) {
      const RangeInfo saved = play->pi_RangeInfo;
      play->pi_RangeInfo.ri_Left = play->pi_RangeInfo.ri_Right = at;
      cd::SetCDMarker(play, cd::kCdTrack, name.c_str());
      play->pi_RangeInfo = saved;
    }
    EntryDescriptor d{s, s, 0, 0, name.c_str()};
    NewCursorEntry(w, &d);
    TheSampleBase->sb_ActivePhysProjekt = w;
    w->pi_CurrentRange = nullptr;
    w->pi_RangeInfo.ri_Left = s;
    w->pi_RangeInfo.ri_Right = std::min(s + f, w->pi_Size);
    s += f;
    InsertProjektObjects(play, at, 0, 0xC0C0C0, GetPaletteColor(2, static_cast<int>(i % 32)), 0, name.c_str());
    at += TheSettings.CDPauseInSamples + f;
  }
  TheSettings.UndoFlags = undo;
  CreateUndoProjekt(play);
  // The wave's window was drawn when it opened, before its track markers.
  RedrawProjekt(w);
  Ui().ActivateProjektWindow(play);
  UpdateHDProjektFile(w);
  ++gReading.fileCounter;
}
