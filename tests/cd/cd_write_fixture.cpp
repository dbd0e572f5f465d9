/*
 * Runs a CD write against an image recorder instead of hardware, with scripted answers in place of
 * dialogs. SetUp points environment variables into the test's folder and installs the dialog,
 * status and results doubles by address, so a test can still change their answers afterwards. Each
 * Run... dialog double first logs its number in `ran`, then returns the preset answer or a cancel.
 * The remaining helpers make input files and read back what a write left behind.
 */
#include "tests/cd/cd_write_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cd/messages.h"
#include "cd/toc.h"
#include "cd/toc_stream.h"
#include "model/base/settings.h"
#include "platform/cd/image.h"

void CdWriteTest::SetUp() {
  TocTest::SetUp();
  images = Path("images");
  // The recording log lives in the data folder: each test keeps its own, so
  // tests running side by side never share or remove another's log.
  if (const char* old = std::getenv("XDG_DATA_HOME")) dataHome_ = old;
  // The old value was copied into a string first, because setenv may invalidate the pointer that
  // getenv returned.
  setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
  setenv("TESSAROVEN_CD", "image", 1);
  setenv("TESSAROVEN_CD_IMAGES", images.c_str(), 1);
  ResetCdImage();
  Service<CdDialogs>::Install(&dialogs);
  Service<CdStatusWindows>::Install(&windows);
  Service<CdResultsWindow>::Install(&results);
  RecordingOptions o;
  o.recorder = true;
  o.speed = 4;
  dialogs.recording = o;
  // 88200 sample frames are 2 s at 44100 per second; a write can change this global setting, so
  // each test starts from the same value.
  TheSettings.StartPauseSamples = 88200;
  std::remove(cd::CdLogPath().c_str());
}

void CdWriteTest::TearDown() {
  ResetCdImage();
  unsetenv("TESSAROVEN_CD");
  unsetenv("TESSAROVEN_CD_IMAGES");
  // Must come before XDG_DATA_HOME is restored, or the path could lead to the user's own log.
  std::remove(cd::CdLogPath().c_str());
  if (dataHome_) setenv("XDG_DATA_HOME", dataHome_->c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  TocTest::TearDown();
}

std::string CdWriteTest::SealToc(const std::string& name, const std::string& body, int startIndex,
                                 const std::string& catalog) {
  std::string text = std::string(kTocFirstLine) + "\r\n" + kTocSecondLine + "\r\nSTARTINDEX " +
                     std::to_string(startIndex) + "\r\n";
  if (!catalog.empty()) text += "CATALOG " + catalog + "\r\n";
  text += body;
  MemoryTocSink sink;
  CTOCStream s(sink);
  s.Write(text);
  s.Close();
  // The bytes are taken only after the stream is closed; the file itself is flushed when f is
  // destroyed on return.
  std::ofstream f(Path(name), std::ios::binary);
  f.write(reinterpret_cast<const char*>(sink.bytes.data()), static_cast<std::streamsize>(sink.bytes.size()));
  return Path(name);
}

std::string CdWriteTest::MakeAudio(const std::string& name, uint32_t frames, int seed) {
  // Four bytes per frame: 220500 frames give 882000 bytes, exactly 375 sectors of 2352. The ull
  // keeps the product from wrapping at 32 bits.
  std::string data(frames * 4ull, '\0');
  uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(seed + 1);
  for (char& c : data) {
    x = x * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a generator repeat after very few steps.
    c = static_cast<char>(x >> 24);
  }
  std::ofstream f(Path(name), std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  return Path(name);
}

std::string CdWriteTest::Image(int k, const char* ext) const { return CdImagePath(k, ext); }

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string CdWriteTest::ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string CdWriteTest::Log() const { return ReadAll(cd::CdLogPath()); }

std::vector<std::string> CdWriteTest::BoxTexts() const {
  std::vector<std::string> out;
  for (const ScriptedUi::Shown& s : ui->shown)
    if (s.kind != ScriptedUi::Shown::Status) out.push_back(s.text);
  return out;
}

bool CdWriteTest::Boxed(const std::string& part) const {
  for (const std::string& t : BoxTexts())
    if (t.find(part) != std::string::npos) return true;
  return false;
}

std::string CdWriteTest::Run(const std::string& command) {
  std::string out;
  // In "cd x && tool" the appended redirection covers only the last command. The exit status is
  // dropped, so callers judge by the text.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool CdWriteTest::Dialogs::RunMakeCd(MakeCdChoice& c, const MakeCdButtons& b) {
  ran.push_back("199");
  // Runs before the answer is looked up, so the hook may still set or clear makeCd.
  if (pressInMakeCd) pressInMakeCd(b);
  if (!makeCd) return false;
  c = *makeCd;
  return true;
}
std::optional<int> CdWriteTest::Dialogs::RunStartOffset(int frames) {
  ran.push_back("1666:" + std::to_string(frames));
  return startOffset;
}
std::optional<std::string> CdWriteTest::Dialogs::RunExternalCdProgram(const std::string& path) {
  ran.push_back("1674:" + path);
  return program;
}
bool CdWriteTest::Dialogs::RunCdDiscOptions(CdDiscFields& f) {
  ran.push_back("301");
  if (!disc) return false;
  f = *disc;
  return true;
}
bool CdWriteTest::Dialogs::RunRecordingOptions(RecordingOptions& o) {
  ran.push_back("107");
  offered = o;
  // The count includes the showing just logged: with cancelRecordingAt 2, the first is accepted,
  // the second cancelled and a third accepted again. 0 never matches.
  if (!recording || std::count(ran.begin(), ran.end(), "107") == cancelRecordingAt) return false;
  o = *recording;
  return true;
}
int CdWriteTest::Dialogs::RunSelectCdDrive(const std::vector<CdDriveEntry>& t) {
  ran.push_back("109");
  table = t;
  return select;
}
void CdWriteTest::Dialogs::RunRecorderInfo(const CdDevConf*) { ran.push_back("1020"); }
void CdWriteTest::Dialogs::RunDiscInfo(const DiscInfoTexts& t) {
  ran.push_back("1019");
  discInfo = t;
}
void CdWriteTest::Dialogs::RunTocText(const std::string& text) {
  ran.push_back("1553");
  tocText = text;
}

void CdWriteTest::Dialogs::RunDriveList(CDriveListRules& r) {
  ran.push_back("1671");
  if (onDriveList) onDriveList(r);
}
bool CdWriteTest::Dialogs::RunDriveConfig(CDriveListRules& r, CdDriveInfo& d) {
  ran.push_back("1670");
  if (!config) return false;
  r.ApplyConfig(d, *config);
  return true;
}
void CdWriteTest::Dialogs::RunTrackList(CTrackListRules& r) {
  ran.push_back("1672");
  // The hook needs a list that is already initialised.
  r.Init();
  if (onTrackList) onTrackList(r);
}

namespace {
class RecordingCopyWindow final : public CdCopyWindow {
 public:
  RecordingCopyWindow(std::vector<std::string>* events, int cancelAfter) : events_(events), left_(cancelAfter) {}
  void Show(const std::string& title) override { events_->push_back("show " + title); }
  void SetProgress(int percent, const std::string& text) override {
    // Intermediate percentages are dropped, so the events don't depend on how often progress is
    // reported.
    if (percent == 100) events_->push_back("progress " + text);
  }
  void SetLamp(int, bool) override {}
  void AddReport(const std::string& line) override { events_->push_back("report " + line); }
  void Hide() override { events_->push_back("hide"); }
  void Pump() override {
    // Starting from 3, the third pump cancels; starting from 0, none does.
    if (left_ > 0 && --left_ == 0) cancelled_ = true;
  }
  bool Cancelled() const override { return cancelled_; }

 private:
  std::vector<std::string>* events_;
  int left_;
  bool cancelled_ = false;
};
}  // namespace

// Each window starts its own countdown, but all append to the same copyEvents, which outlives
// them.
CdCopyWindow* CdWriteTest::Dialogs::CreateCopyWindow() { return new RecordingCopyWindow(&copyEvents, cancelCopyAfter); }
