// A user whose takes lie deeper in their folders than the project file's
// folder field reaches (~/Music/Projects/<year>/<album>/<session>/..., here
// more than 200 characters below the temporary folder, through folders of one
// letter too), on the real main window: a take recorded there and exported
// there as a wave (both paths typed whole into the file dialog), a VIP that
// plays it saved elsewhere through Save Project as..., and that VIP saved
// complete into a second deep folder. In a fresh start both VIPs open on
// their sources; the fields older readers know hold what fits (the name; the
// folder, too long, is left empty rather than cut to another folder's name);
// a source gone missing is named by its whole path.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "platform/msg/msg.h"
#include "shell/app.h"
#include "shell/save_complete_vip.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecord = 32903, kExportWave = 33003, kSaveAs = 57604;

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of a fixed field `at` bytes into the first "file" chunk of a VIP's
// source list.
std::string SourceField(const std::vector<uint8_t>& file, size_t at, size_t width) {
  const std::string phys = "phys", chunk = "file";
  auto list = std::search(file.begin(), file.end(), phys.begin(), phys.end());
  auto record = std::search(list, file.end(), chunk.begin(), chunk.end());
  if (record == file.end() || static_cast<size_t>(file.end() - record) < 8 + at + width) return "<none>";
  const char* field = reinterpret_cast<const char*>(&*record) + 8 + at;
  return std::string(field, strnlen(field, width));
}

bool Holds(const std::vector<uint8_t>& file, const std::string& text) {
  return std::search(file.begin(), file.end(), text.begin(), text.end()) != file.end();
}

void Click(QWidget* d, const char* name) {
  auto* b = d->findChild<QPushButton*>(name);
  ASSERT_NE(b, nullptr) << name;
  QTest::mouseClick(b, Qt::LeftButton);
}

void CloseEverything(CTev4App& app) {
  for (CTevMDIChildWnd* w : app.Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
  EXPECT_TRUE(CloseAllProjekts());
  QApplication::processEvents();
}

// The folders live beside the program's homes, which go with each start.
struct Folders {
  fs::path root = fs::temp_directory_path() / ("tess_deep_" + std::to_string(::getpid()));
  Folders() { fs::remove_all(root); }
  ~Folders() { fs::remove_all(root); }
};

TEST(DeepFolderDriveTest, TakesVipsAndWavesInFoldersPastTheFieldSaveOpenAndAreNamedWhole) {
  Folders folders;
  const std::string album = "Music/Projects/2026/An album whose title runs on for quite a while/s/";
  const std::string below = album +
                            "Session of the fourteenth of December, recorded at home in the evening/k/"
                            "takes of the second verse and of the chorus that comes after it/";
  const std::string deep = folders.root.string() + "/" + below;
  const std::string set = folders.root.string() + "/" + album + "Everything gathered for the mastering engineer/v/";
  const std::string vipFolder = folders.root.string() + "/v/";
  ASSERT_GT(below.size(), 200u);
  for (const std::string& f : {deep, set, vipFolder}) fs::create_directories(f);

  std::string take;
  std::vector<int16_t> recorded;
  {
    auto program = std::make_unique<RunningProgram>("deep_folder");
    ASSERT_TRUE(program->Started());
    CMainFrame* frame = program->App().Frame();
    User user;
    CaptureNullAudioIn(program->Home());
    TheSettings.HDDirectory = deep;
    TheSettings.RecordBuffer = 4410;
    TheSettings.Flags &= ~(FLAGS_CREATE_VIP_OBJECT | FLAGS_RECORD_FLOAT | FLAGS_RECORD_RESAMPLE);
    TheSettings.RecordHD = 0;

    // File > Record...: a take into the deep folder.
    user.closeRecordDialog = false;
    DialogSteps steps;
    steps.Drive(user, "RecordParameterDialog");
    steps.steps.push_back([](QDialog* d) {
      Click(d, "c3");  // Record
      for (int t = 0; t < 500; t += 10) AdvanceSimulatedClockMs(10);
    });
    user.presses = {"Yes"};  // Recording OK?
    steps.steps.push_back([](QDialog* d) { Click(d, "c4"); });
    steps.steps.push_back([](QDialog* d) { Click(d, "OK"); });
    ASSERT_TRUE(frame->ExecuteCommand(kRecord));
    ASSERT_TRUE(steps.steps.empty()) << ::testing::PrintToString(user.seen);
    user.closeRecordDialog = true;
    ProjektInfo* hd = nullptr;
    for (CTevMDIChildWnd* w : frame->ProjektWindows())
      if (w->Doc()->Projekt()->pi_Directory == deep) hd = w->Doc()->Projekt();
    ASSERT_NE(hd, nullptr) << ::testing::PrintToString(user.seen);
    ASSERT_GT(hd->pi_Size, 0);
    take = hd->pi_Name;
    EXPECT_TRUE(fs::exists(deep + take));
    recorded = TrackValues(GetTrack(hd, 0));

    // File > Export Sample > Wave... into the deep folder.
    ActivateWindowOf(*program, hd);
    user.names = {deep + "take.wav"};
    ASSERT_TRUE(frame->ExecuteCommand(kExportWave));
    const std::vector<uint8_t> wave = Bytes(deep + "take.wav");
    ASSERT_GE(wave.size(), 44u + recorded.size() * 2);
    EXPECT_TRUE(std::equal(wave.begin(), wave.begin() + 4, "RIFF"));

    // A VIP playing the take, saved through Save Project as... elsewhere.
    ProjektInfo* vip = CreateNewVIP(1);
    ASSERT_NE(vip, nullptr);
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = hd;
    o->ple_Sample = LockSample(GetTrack(hd, 0));
    o->ple_Flags = 0;
    o->ple_StartSample = o->ple_Position = 0;
    o->ple_EndSample = o->ple_EndPosition = hd->pi_Size;
    o->ple_LoopStart = o->ple_LoopEnd = 0;
    InsertObjectSorted(o, GetTrack(vip, 0));
    ActivateWindowOf(*program, vip);
    user.names = {vipFolder + "DEEP.VIP"};
    ASSERT_TRUE(frame->ExecuteCommand(kSaveAs));
    ASSERT_TRUE(fs::exists(vipFolder + "DEEP.VIP")) << ::testing::PrintToString(user.seen);
    // The save named the take after the VIP, in its folder.
    EXPECT_EQ(hd->pi_Directory, deep);
    take = hd->pi_Name;
    EXPECT_TRUE(fs::exists(deep + take)) << take;

    // Saved complete into the second deep folder: the take goes with it.
    vip->pi_Name = "SET.VIP";
    user.presses = {"Change"};  // the VIP's objects follow the copy
    EXPECT_EQ(SaveVIPToDirectory(vip, set), 1) << ::testing::PrintToString(user.seen);
    EXPECT_TRUE(fs::exists(set + "SET.VIP"));
    EXPECT_TRUE(fs::exists(set + take));
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
    CloseEverything(program->App());
  }

  // What a reader of the fixed fields finds: the name, and no folder rather
  // than one cut short; the whole path is kept for this program.
  for (const std::string& file : {vipFolder + "DEEP.VIP", set + "SET.VIP"}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = Bytes(file);
    EXPECT_EQ(SourceField(bytes, 0, 130), "");
    EXPECT_EQ(SourceField(bytes, 130, 128), take);
    EXPECT_TRUE(Holds(bytes, file == set + "SET.VIP" ? set : deep));
  }

  // A fresh start opens each VIP on its source.
  auto program = std::make_unique<RunningProgram>("deep_folder_again");
  ASSERT_TRUE(program->Started());
  User user;
  for (const auto& [file, folder] : {std::pair{vipFolder + "DEEP.VIP", deep}, std::pair{set + "SET.VIP", set}}) {
    SCOPED_TRACE(file);
    ProjektInfo* vip = OpenDocumentFile(file);
    ASSERT_NE(vip, nullptr) << ::testing::PrintToString(user.seen);
    PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
    ASSERT_NE(o, nullptr) << ::testing::PrintToString(user.seen);
    ASSERT_NE(o->ple_Projekt, nullptr);
    EXPECT_EQ(o->ple_Projekt->pi_Directory, folder);
    EXPECT_EQ(o->ple_Projekt->pi_Name, take);
    EXPECT_EQ(TrackValues(GetTrack(o->ple_Projekt, 0)), recorded);
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    CloseEverything(program->App());
  }

  // The gathered take gone (its project and sample files): the message names
  // it and the VIP by their whole paths.
  const std::string stem = fs::path(take).stem().string();
  for (const auto& e : fs::directory_iterator(set))
    if (e.path().stem() == stem) fs::rename(e.path(), e.path().string() + ".moved");
  user.presses = {"Skip"};
  ASSERT_NE(OpenDocumentFile(set + "SET.VIP"), nullptr);
  ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.seen);
  EXPECT_NE(user.messages[0].find("\n" + set + stem + "."), std::string::npos) << user.messages[0];
  EXPECT_NE(user.messages[0].find(set + "SET.VIP\n"), std::string::npos) << user.messages[0];
  EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
  CloseEverything(program->App());
}

}  // namespace
