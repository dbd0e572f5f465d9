#pragma once
// A CD write without windows: the image recorder in a test's folder, status
// windows, dialogs and a results window that record what they were asked,
// and tables of contents sealed into files.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cd/cd_reading.h"
#include "cd/services/dialogs.h"
#include "cd/services/results_window.h"
#include "cd/services/status_window.h"
#include "tests/cd/toc_fixture.h"

class RecordingBar final : public CdStatusBar {
 public:
  // Called at each pump with the rules and whether the animation plays.
  using PumpHook = std::function<void(MsgBarRules&, bool)>;
  explicit RecordingBar(bool progress, std::vector<std::string>* lines, int* cancelAfter, PumpHook* onPump)
      : rules_(progress), lines_(lines), cancelAfter_(cancelAfter), onPump_(onPump) {}
  MsgBarRules& Rules() override { return rules_; }
  void Refresh() override {
    if (lines_->empty() || lines_->back() != rules_.LineText()) lines_->push_back(rules_.LineText());
  }
  void PumpCDWriteMessages() override {
    if (*cancelAfter_ > 0 && --*cancelAfter_ == 0) rules_.Cancel();
    if (*onPump_) (*onPump_)(rules_, animating_);
  }
  void StartAnimation() override { animating_ = true; }
  void StopAnimation() override { animating_ = false; }

 private:
  MsgBarRules rules_;
  bool animating_ = false;
  std::vector<std::string>* lines_;
  int* cancelAfter_;
  PumpHook* onPump_;
};

class CdWriteTest : public TocTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The text sealed into a ".TCX" file of the folder; its path.
  std::string SealToc(const std::string& name, const std::string& body, int startIndex = 1,
                      const std::string& catalog = "");
  // A raw 16-bit stereo file of `frames` frames, each file's bytes its own.
  std::string MakeAudio(const std::string& name, uint32_t frames, int seed);
  std::string Image(int k, const char* ext) const;
  std::string Log() const;
  // The texts of the boxes and questions shown, in order.
  std::vector<std::string> BoxTexts() const;
  bool Boxed(const std::string& part) const;
  static std::string ReadAll(const std::string& path);
  // A program's standard output, or nothing when it did not run.
  static std::string Run(const std::string& command);

 public:
  struct Dialogs final : CdDialogs {
    bool RunMakeCd(MakeCdChoice& c, const MakeCdButtons& b) override;
    std::optional<int> RunStartOffset(int frames) override;
    std::optional<std::string> RunExternalCdProgram(const std::string& path) override;
    bool RunCdDiscOptions(CdDiscFields& f) override;
    bool RunRecordingOptions(RecordingOptions& o) override;
    int RunSelectCdDrive(const std::vector<CdDriveEntry>& t) override;
    void RunRecorderInfo(const CdDevConf* c) override;
    void RunDiscInfo(const DiscInfoTexts& t) override;
    void RunTocText(const std::string& text) override;
    void RunDriveList(CDriveListRules& r) override;
    bool RunDriveConfig(CDriveListRules& r, CdDriveInfo& d) override;
    void RunTrackList(CTrackListRules& r) override;
    CdCopyWindow* CreateCopyWindow() override;
    std::vector<std::string> ran;
    std::function<void(CDriveListRules&)> onDriveList;
    std::function<void(CTrackListRules&)> onTrackList;
    std::optional<DriveConfigValues> config;  // typed into 1670; Cancel when unset
    int cancelCopyAfter = 0;                  // pumps before Cancel is pressed (0: never)
    std::vector<std::string> copyEvents;      // what the copy windows showed
    // Answers: Cancel where unset.
    std::optional<RecordingOptions> recording;
    int cancelRecordingAt = 0;  // the showing of 107 that is cancelled (1 the first; 0 none)
    std::optional<MakeCdChoice> makeCd;
    std::function<void(const MakeCdButtons&)> pressInMakeCd;
    std::optional<int> startOffset;
    std::optional<std::string> program;
    std::optional<CdDiscFields> disc;
    int select = -1;
    RecordingOptions offered;
    DiscInfoTexts discInfo;
    std::string tocText;
    std::vector<CdDriveEntry> table;
  };
  struct Windows final : CdStatusWindows {
    CdStatusBar* MsgBarCreate(bool p) override { return new RecordingBar(p, &lines, &cancelAfter, &onPump); }
    std::vector<std::string> lines;
    int cancelAfter = 0;
    RecordingBar::PumpHook onPump;  // what the user does at each pump
  };
  struct Results final : CdResultsWindow {
    bool CreateResultsWindow() override { return ++made, true; }
    void AddResultLine(int32_t, const std::string& t) override { lines.push_back(t); }
    void DestroyResultsWindow() override { ++destroyed; }
    std::vector<std::string> lines;
    int made = 0, destroyed = 0;
  };

 protected:
  Dialogs dialogs;
  Windows windows;
  Results results;
  std::string images;
  // The user's data folder as it was: the writes' log goes into the test's own.
  std::optional<std::string> dataHome_;
};
