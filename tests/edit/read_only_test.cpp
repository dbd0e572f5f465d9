// A read-only project keeps what the user stored: every command that changes
// sample data, objects or length refuses it with 61369 before anything
// changes, in RAM, on disk, as a wave file opened in place that the user may
// not write, and as the source a VIP plays; its files are byte for byte what
// they were, also after it is closed. With "grey unavailable commands" set, a
// read-only project on disk has these commands greyed. A wave in a folder
// the user may not write opens read-only, its overview in the program's data
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "edit/clip.h"
#include "edit/commands.h"
#include "edit/sample_commands.h"
#include "edit/services/sample_dialogs.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/openprojekt.h"
#include "model/store/pagecache.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"
#include "shell/commands.h"
#include "tests/edit/edit_fixture.h"
#include "tests/model/soundfile_tools.h"

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

// The files of the folder but the clip's, which is written as any project.
Files FilesIn(const std::string& dir) {
  Files files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string().rfind("Clip.", 0) != 0)
      files[e.path().string()] = soundfile_test::ReadAll(e.path());
  return files;
}

// A 16-bit stereo wave of the given frames, written field by field.
void WriteWave(const std::string& path, int32_t frames) {
  std::vector<uint8_t> b;
  const auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto u16 = [&b](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  const uint32_t data = static_cast<uint32_t>(frames) * 4;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  u32(36 + data);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(2);
  u32(8000);
  u32(32000);
  u16(4);
  u16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(data);
  for (int32_t i = 0; i < 2 * frames; ++i) u16(static_cast<uint16_t>((i * 37) % 20000 - 10000));
  soundfile_test::WriteAll(path, b);
}

void Fill(SampleInfo* t) {
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < t->si_Length; ++i) WriteSample(vp, static_cast<float>((i * 53) % 9000 - 4500));
  FreeVPointer(vp, "TEST", __LINE__);
}

// What a command could change: the length, every track's values and length,
// the selection and the markers.
std::vector<int64_t> State(ProjektInfo* p) {
  std::vector<int64_t> s{p->pi_Size, p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right,
                         p->pi_Cursors.count, p->pi_Ranges.count};
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    s.push_back(t->si_Length);
    VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
    for (int32_t i = 0; vp && i < t->si_Length; ++i) s.push_back(static_cast<int64_t>(ReadSample(vp)));
    if (vp) FreeVPointer(vp, "TEST", __LINE__);
  }
  return s;
}

// Dialogs that would let every command go on, and note that they were asked.
class GoAhead final : public EditEffectDialogs, public EditEchoDialog, public EditSilenceDialogs {
 public:
  int asked = 0;
  bool RunFadeDialog(FadeSettings& s) override {
    ++asked;
    s.startPercent = 0;
    s.endPercent = 100;
    return true;
  }
  bool RunEchoDialog(int32_t& delay, int32_t& decay) override {
    ++asked;
    delay = 1;
    decay = 50;
    return true;
  }
  int FadeChannel(SampleInfo*, int32_t, int32_t, const FadeSettings&, int, int) override { return 1; }
  bool RunRemoveSilenceDialog() override { return ++asked, true; }
  int RunWarningDialog() override { return ++asked, 1; }
};

enum Target { kRam, kHd, kWave };
const char* const kTargetNames[] = {"RAM", "HD", "wave in place"};

class ReadOnlyTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    Service<EditEffectDialogs>::Install(&dialogs);
    Service<EditEchoDialog>::Install(&dialogs);
    Service<EditSilenceDialogs>::Install(&dialogs);
  }

  ProjektInfo* Make(Target target) {
    const std::string dir = TempDir();
    ProjektInfo* p = nullptr;
    if (target == kWave) {
      // A wave the user may read but not write: it opens read-only itself.
      WriteWave(dir + "w.wav", 2000);
      ui->shown.clear();
      denied.denyWritesUnder = dir + "w.wav";
      SetFileInstrumentation(&denied);
      p = OpenPhysProjektFile(dir + "w.wav", 1, OPEN_SAMPLEFILE, 1);
      // It says so once, with the reason.
      EXPECT_EQ(ui->shown.size(), 1u);
      ui->shown.clear();
      if (!p || !(p->pi_Flags & PIF_READONLY)) return nullptr;
    } else {
      ProjektBuilder b(target == kHd ? "P.HDP" : "P.RAP");
      if (target == kHd) b.Hd();
      p = b.Stereo().Length(2000).Rate(8000).Folder(dir).Make();
      if (p) Fill(GetTrack(p, 0));
      if (p && target == kHd) {
        WriteAllPagesForPI(p);
        FreeAllPagesForSI(GetTrack(p, 0));
      }
    }
    if (!p) return nullptr;
    // A clip to paste, overwrite, mix and crossfade with.
    ProjektInfo* clip = NewClipProjekt(p, 100, 0);
    if (!clip) return nullptr;
    Fill(GetTrack(clip, 0));
    AddCursor(p, 700);
    p->pi_Flags |= PIF_READONLY;
    p->pi_RangeInfo.ri_Left = 500;
    p->pi_RangeInfo.ri_Right = 900;
    return p;
  }

  void TearDown() override {
    SetFileInstrumentation(nullptr);
    EditTest::TearDown();
  }

  GoAhead dialogs;
  FileInstrumentation denied;
};

// The commands of a physical project's window that change its data, objects
// or length; greyed: by the rule of a read-only HD project.
const struct {
  int id;
  const char* name;
  bool greyed;
} kPhysicalCommands[] = {
    {57635, "Cut", true},
    {32804, "Delete", false},
    {33133, "the delete key", false},
    {57637, "Paste", true},
    {32929, "Overwrite with Clip", true},
    {32922, "Mix with Clip", true},
    {32921, "Crossfade", false},
    {32967, "Build Physical Loop", true},
    {32807, "Insert Workspace", true},
    {32806, "Extract", true},
    {32867, "Set Zero", true},
    {32869, "Amplitude * 2", true},
    {32868, "Amplitude / 2", true},
    {32870, "Invert Phase both", true},
    {33264, "Invert Phase left", true},
    {33265, "Invert Phase right", true},
    {32871, "Revert", true},
    {33238, "differentiate", true},
    {32872, "Fade In/Out", true},
    {32919, "Echo", true},
    {32951, "Sampledata * 2", true},
    {32952, "Sampledata / 2", true},
    {33017, "Remove unused Samples", false},
    {33058, "Append Projects", false},
};

TEST_F(ReadOnlyTest, EveryChangingCommandRefusesAReadOnlyProjectAndLeavesItsFiles) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_RAM | UNDO_HD;
  for (Target target : {kRam, kHd, kWave}) {
    SCOPED_TRACE(kTargetNames[target]);
    ProjektInfo* p = Make(target);
    ASSERT_NE(p, nullptr);
    ProjektInfo* other = ProjektBuilder("O.RAP").Stereo().Length(300).Make();
    ASSERT_NE(other, nullptr);
    const Files files = FilesIn(TempDir());
    const std::vector<int64_t> before = State(p);
    CommandTable table{"document"};
    edit::FillEditCommands(p, table);
    edit::FillSampleCommands(p, table);
    for (const auto& c : kPhysicalCommands) {
      SCOPED_TRACE(c.name);
      TheSettings.Flags &= ~FLAGS_DISABLE_UNAVAILABLE;
      ui->shown.clear();
      EXPECT_TRUE(RouteCommand({&table}, c.id));
      // Appending completes when the next window is activated.
      if (c.id == 33058) CompletePendingAppend(other);
      EXPECT_EQ(ui->Ids(), std::vector<int>{61369});
      EXPECT_EQ(State(p), before);
      EXPECT_EQ(dialogs.asked, 0);
      TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
      if (target != kRam) {
        EXPECT_EQ(QueryCommand({&table}, c.id).Enabled(), !c.greyed);
      }
    }
    EXPECT_EQ(FilesIn(TempDir()), files);
    DeleteAllProjekts();
    source = nullptr;
    vip = nullptr;
    EXPECT_EQ(FilesIn(TempDir()), files) << "closed";
  }
}

// Sampledata / 2 and Remove unused Samples of a VIP change the projects it
// plays: a read-only one refuses them before the warning.
TEST_F(ReadOnlyTest, AVipWhoseSourceIsReadOnlyLeavesTheSourceAlone) {
  Place(0, 0, 5000, "a", 1000);
  source->pi_Flags |= PIF_READONLY;
  const std::vector<int64_t> before = State(source);
  const int32_t vipSize = vip->pi_Size;
  CommandTable table{"document"};
  edit::FillEditCommands(vip, table);
  edit::FillSampleCommands(vip, table);
  for (int id : {32952, 33017}) {
    SCOPED_TRACE(id);
    ui->shown.clear();
    EXPECT_TRUE(RouteCommand({&table}, id));
    EXPECT_EQ(ui->Ids(), std::vector<int>{61369});
    EXPECT_EQ(State(source), before);
    EXPECT_EQ(vip->pi_Size, vipSize);
    EXPECT_EQ(dialogs.asked, 0);
  }
}

// A wave whose folder may not be written opens read-only, said once with the
// folder and the reason: its values are read as the file holds them, its overview is computed into
// the program's data folder (and trusted at the next opening), nothing is
// made beside the wave, and closing it writes nothing there.
TEST_F(ReadOnlyTest, AWaveInAFolderThatMayNotBeWrittenOpensReadOnly) {
  const std::string dir = TempDir() + "music/";
  std::filesystem::create_directories(dir);
  const std::string data = TempDir() + "data";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  WriteWave(dir + "song.wav", 3000);
  const Files files = FilesIn(dir);
  denied.denyWritesUnder = dir;
  SetFileInstrumentation(&denied);
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    ProjektInfo* p = OpenPhysProjektFile(dir + "song.wav", 1, OPEN_SAMPLEFILE, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_NE(ui->shown[0].text.find(dir), std::string::npos) << ui->shown[0].text;
    EXPECT_NE(ui->shown[0].text.find(std::strerror(EACCES)), std::string::npos) << ui->shown[0].text;
    ui->shown.clear();
    EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
    SampleInfo* t = GetTrack(p, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->si_TrackFlags & TRK_READONLY);
    ASSERT_EQ(t->si_Length, 6000);
    VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
    ASSERT_NE(vp, nullptr);
    for (int32_t i = 0; i < 6000; ++i)
      ASSERT_EQ(static_cast<int>(ReadSample(vp)), static_cast<int16_t>((i * 37) % 20000 - 10000)) << i;
    FreeVPointer(vp, "TEST", __LINE__);
    // The overview: one file in the data folder, not empty.
    ASSERT_NE(t->si_Overview, nullptr);
    const std::string overview = t->si_Overview->si_Extension->se_Path;
    EXPECT_EQ(overview.rfind(data, 0), 0u) << overview;
    int32_t loudest = 0;
    VPointer* ov = CreateVPointer(t->si_Overview, 0, VP_READ, t->si_Overview->si_BytesPerSample, "TEST", __LINE__, 0);
    for (int32_t i = 0; ov && i < t->si_Overview->si_Length; ++i)
      loudest = std::max(loudest, static_cast<int32_t>(ReadSample(ov)));
    if (ov) FreeVPointer(ov, "TEST", __LINE__);
    EXPECT_GT(loudest, 5000);
    p->pi_RangeInfo.ri_Left = 10;
    p->pi_RangeInfo.ri_Right = 500;
    EXPECT_EQ(CutRangeToClip(p), 0);
    EXPECT_EQ(ui->Ids(), std::vector<int>{61369});
    ui->shown.clear();
    DeleteAllProjekts();
    source = nullptr;
    vip = nullptr;
    EXPECT_EQ(FilesIn(dir), files);
  }
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
