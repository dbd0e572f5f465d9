#pragma once
// The CD area's dialogs as its core reaches them: Make CD, the start offset,
// the outside CD program, CD Disc Options, Recording Options, Select CD
// Drive, the recorder's and the disc's information, the TOC text, and the
// drive list and track list of CD reading. The window library installs them
// (InstallCdDialogs); until then every dialog answers Cancel and nothing is
// shown. ui thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cd/recorder.h"
#include "platform/sys/service.h"

struct ProjektInfo;
class CDriveListRules;
class CTrackListRules;
struct CdDriveInfo;

// The window of one track's extraction ("Copying Audio Data...", 1669): a
// modeless window with a progress bar, three lamps, a report list and
// Cancel; its events are taken by Pump.
class CdCopyWindow {
 public:
  virtual ~CdCopyWindow() = default;
  virtual void Show(const std::string& title) = 0;
  virtual void SetProgress(int percent, const std::string& text) = 0;
  // 1034 reading, 1035 writing, 1036 synchronisation.
  virtual void SetLamp(int id, bool on) = 0;
  virtual void AddReport(const std::string& line) = 0;
  virtual void Hide() = 0;
  // One waiting event of the thread, Cancel among them.
  virtual void Pump() = 0;
  virtual bool Cancelled() const = 0;
};

// Make CD (199): the mode (0 on the fly, 1 original files, 2 one new file),
// the outside program, the sealed (Unicode) TOC; Show TOC and Print TOC are
// run by the dialog's buttons.
struct MakeCdChoice {
  int mode = 0;
  bool external = false;
  bool sealed = true;
};
struct MakeCdButtons {
  bool physical = false;  // mode 2 greyed
  std::function<void()> showToc;
  std::function<void()> printToc;
};

// Recording Options (107): what the dialog starts with and gives back.
struct RecordingOptions {
  bool recorder = false;        // Write enabled
  bool simulateEnabled = false;
  uint32_t allowed = 0;         // speed mask the radios follow
  uint32_t speed = 0;           // 1, 2, 4, 6 (another: no radio)
  bool simulate = false;
  int copies = 1;
};

// Compact Disc Information (1019): the texts of its fields.
struct DiscInfoTexts {
  std::string title, type, tracks, sessions, state, freeSpace, freeLeft;
};

// CD Disc Options (301): the project's fields as the dialog edits them.
struct CdDiscFields {
  std::string title;    // up to 127 characters
  std::string catalog;  // up to 15 characters
  int32_t firstTrack = 1;
};

struct DefaultCdDialogs;
struct CdDialogs {
  static constexpr const char* kArea = "cd dialogs";
  static constexpr const char* kName = "CdDialogs";
  using Default = DefaultCdDialogs;
  virtual ~CdDialogs() = default;
  virtual bool RunMakeCd(MakeCdChoice& choice, const MakeCdButtons& buttons) = 0;
  // CD frames 0..3000, or nothing on Cancel.
  virtual std::optional<int> RunStartOffset(int frames) = 0;
  // The program's path, or nothing on Cancel.
  virtual std::optional<std::string> RunExternalCdProgram(const std::string& path) = 0;
  virtual bool RunCdDiscOptions(CdDiscFields& fields) = 0;
  virtual bool RunRecordingOptions(RecordingOptions& options) = 0;
  // The chosen entry, -1 for none.
  virtual int RunSelectCdDrive(const std::vector<CdDriveEntry>& table) = 0;
  virtual void RunRecorderInfo(const CdDevConf* conf) = 0;
  virtual void RunDiscInfo(const DiscInfoTexts& texts) = 0;
  virtual void RunTocText(const std::string& text) = 0;
  // CD reading: the drive list (1671), one drive's configuration (1670: the
  // values typed, applied by CDriveListRules::ApplyConfig), the track list
  // (1672) and the window of an extraction (null when none can be made).
  virtual void RunDriveList(CDriveListRules& rules) = 0;
  virtual bool RunDriveConfig(CDriveListRules& rules, CdDriveInfo& record) = 0;
  virtual void RunTrackList(CTrackListRules& rules) = 0;
  virtual CdCopyWindow* CreateCopyWindow() = 0;
};

struct DefaultCdDialogs final : CdDialogs {
  bool RunMakeCd(MakeCdChoice&, const MakeCdButtons&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  std::optional<int> RunStartOffset(int) override {
    TESS_DEFAULT_REACHED();
    return std::nullopt;
  }
  std::optional<std::string> RunExternalCdProgram(const std::string&) override {
    TESS_DEFAULT_REACHED();
    return std::nullopt;
  }
  bool RunCdDiscOptions(CdDiscFields&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunRecordingOptions(RecordingOptions&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  int RunSelectCdDrive(const std::vector<CdDriveEntry>&) override {
    TESS_DEFAULT_REACHED();
    return -1;
  }
  void RunRecorderInfo(const CdDevConf*) override { TESS_DEFAULT_REACHED(); }
  void RunDiscInfo(const DiscInfoTexts&) override { TESS_DEFAULT_REACHED(); }
  void RunTocText(const std::string&) override { TESS_DEFAULT_REACHED(); }
  void RunDriveList(CDriveListRules&) override { TESS_DEFAULT_REACHED(); }
  bool RunDriveConfig(CDriveListRules&, CdDriveInfo&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void RunTrackList(CTrackListRules&) override { TESS_DEFAULT_REACHED(); }
  CdCopyWindow* CreateCopyWindow() override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
};

inline bool RunMakeCdDialog(MakeCdChoice& c, const MakeCdButtons& b) { return Service<CdDialogs>::Get().RunMakeCd(c, b); }
inline std::optional<int> RunStartOffsetDialog(int frames) { return Service<CdDialogs>::Get().RunStartOffset(frames); }
inline std::optional<std::string> RunExternalCdProgramDialog(const std::string& path) {
  return Service<CdDialogs>::Get().RunExternalCdProgram(path);
}
inline bool RunCdDiscOptionsDialog(CdDiscFields& f) { return Service<CdDialogs>::Get().RunCdDiscOptions(f); }
inline bool RunRecordingOptionsDialog(RecordingOptions& o) { return Service<CdDialogs>::Get().RunRecordingOptions(o); }
inline int RunSelectCdDrive(const std::vector<CdDriveEntry>& t) { return Service<CdDialogs>::Get().RunSelectCdDrive(t); }
inline void RunRecorderInfoDialog(const CdDevConf* c) { Service<CdDialogs>::Get().RunRecorderInfo(c); }
inline void RunDiscInfoDialog(const DiscInfoTexts& t) { Service<CdDialogs>::Get().RunDiscInfo(t); }
inline void RunTocTextDialog(const std::string& text) { Service<CdDialogs>::Get().RunTocText(text); }
inline void RunDriveListDialog(CDriveListRules& r) { Service<CdDialogs>::Get().RunDriveList(r); }
inline bool RunDriveConfigDialog(CDriveListRules& r, CdDriveInfo& d) { return Service<CdDialogs>::Get().RunDriveConfig(r, d); }
inline void RunTrackListDialog(CTrackListRules& r) { Service<CdDialogs>::Get().RunTrackList(r); }
inline CdCopyWindow* CreateCdCopyWindow() { return Service<CdDialogs>::Get().CreateCopyWindow(); }
