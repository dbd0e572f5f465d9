// A VIP reopens on exactly the sources it was saved with, as a new user meets
// it: a wave and the HD project imported from it under the wave's name lie
// in one folder, the wave (opened in place, read-only beside the project of
// its name) becomes an object of NEW.VIP, and the VIP saved and opened again
// plays the wave, not the halved HD project. With the wave gone, the opening
// says so and plays nothing else.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/store/sample.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

ProjektInfo* WindowProjekt(CMainFrame* frame, const std::string& name) {
  for (CTevMDIChildWnd* w : frame->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Name == name) return w->Doc()->Projekt();
  return nullptr;
}

// The sources the VIP's objects play from.
std::vector<ProjektInfo*> Sources(ProjektInfo* vip) {
  std::vector<ProjektInfo*> out;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) out.push_back(o->ple_Projekt);
  return out;
}

std::string TrackFile(ProjektInfo* p) {
  SampleInfo* t = GetTrack(p, 0);
  return t && t->si_Extension ? t->si_Extension->se_Path : "";
}

// Every project window closed as the user closes it, then the VIP opened by
// File > Open Project > Virtual, as the program started with it opens it.
ProjektInfo* Reopen(CMainFrame* frame, User& user, const std::string& path) {
  // The VIPs first: a source in use stays open while a VIP plays from it.
  for (bool vips : {true, false})
    for (CTevMDIChildWnd* w : frame->ProjektWindows())
      if ((w->Doc()->Projekt()->pi_Kind == PROJEKT_VIRTUAL) == vips) {
        w->close();
        QApplication::processEvents();
      }
  EXPECT_TRUE(frame->ProjektWindows().empty());
  user.names = {path};
  frame->ExecuteCommand(32899);
  return WindowProjekt(frame, fs::path(path).filename().string());
}

TEST(VipSourcesDriveTest, AWaveObjectReopensOnTheWaveNotOnTheProjectOfItsName) {
  User user;
  user.failOnUnexpected = false;
  user.acceptOpenButton = true;  // the import dialog's
  user.presses = {"&Close"};     // the tip of the day
  RunningProgram program("vip_sources", ProgramStart::NewUser);
  ASSERT_TRUE(program.Started());
  CMainFrame* frame = program.App().Frame();
  const std::string home = (program.Home().Dir() / "home").string();
  ProjektInfo* vip = WindowProjekt(frame, "NEW.VIP");
  ASSERT_NE(vip, nullptr);

  // Noise at -40 dBFS in ~/music/song.wav.
  fs::create_directories(home + "/music");
  const int32_t frames = 20000;
  auto noise = [](int32_t i) {
    const auto v = [](uint32_t x) { return static_cast<int16_t>(static_cast<int>((x * 2654435761u) >> 22) % 655 - 327); };
    return std::pair{v(2 * i), v(2 * i + 1)};
  };
  const std::string wave = WriteStereoWave16(home + "/music/song.wav", frames, noise);
  ASSERT_FALSE(wave.empty());

  // Ctrl+I: the wave as the HD project ~/music/song.HDP, halved and saved,
  // its window closed.
  user.names = {wave, home + "/music/song.HDP"};
  user.presses = {"HD-Project"};
  ASSERT_TRUE(frame->ExecuteCommand(32803));
  ProjektInfo* hd = WindowProjekt(frame, "song.HDP");
  ASSERT_NE(hd, nullptr) << ::testing::PrintToString(user.seen);
  ASSERT_EQ(hd->pi_Size, frames);
  ASSERT_TRUE(fs::exists(home + "/music/song.HDP"));
  ActivateWindowOf(program, hd);
  hd->pi_RangeInfo.ri_Left = 0;
  hd->pi_RangeInfo.ri_Right = frames;
  ASSERT_TRUE(frame->ExecuteCommand(32868));  // Edit > Amplitude / 2
  ASSERT_TRUE(frame->ExecuteCommand(57603));  // Save Project
  CMainFrame::WindowOf(hd)->close();
  QApplication::processEvents();
  ASSERT_EQ(WindowProjekt(frame, "song.HDP"), nullptr);

  // W in NEW.VIP: the wave, opened read-only beside the project of its name,
  // becomes an object; the VIP saved where it stands.
  ActivateWindowOf(program, vip);
  const std::vector<int16_t> original = [&] {
    std::vector<int16_t> v;
    for (int32_t i = 0; i < frames; ++i) {
      const auto [l, r] = noise(i);
      v.push_back(l);
      v.push_back(r);
    }
    return v;
  }();
  user.names = {wave};
  const size_t said = user.messages.size();
  ASSERT_TRUE(frame->ExecuteCommand(32983));
  ASSERT_GT(user.messages.size(), said) << "the read-only notice";
  std::vector<ProjektInfo*> sources = Sources(vip);
  ASSERT_EQ(sources.size(), 1u) << ::testing::PrintToString(user.seen);
  ASSERT_EQ(TrackFile(sources[0]), wave);
  const std::string vipPath = home + "/Tessaroven/VIP/NEW.VIP";
  ActivateWindowOf(program, vip);
  user.names = {vipPath};  // the name the save dialog of a new VIP asks for
  ASSERT_TRUE(frame->ExecuteCommand(57603));
  ASSERT_TRUE(fs::exists(vipPath)) << ::testing::PrintToString(user.seen);

  // Opened again: the object plays the wave, and nothing is said but the
  // wave's read-only notice.
  const size_t before = user.messages.size();
  vip = Reopen(frame, user, vipPath);
  ASSERT_NE(vip, nullptr) << ::testing::PrintToString(user.seen);
  sources = Sources(vip);
  ASSERT_EQ(sources.size(), 1u) << ::testing::PrintToString(user.seen);
  EXPECT_EQ(TrackFile(sources[0]), wave);
  EXPECT_EQ(StereoFrames(sources[0], 0, frames), original);
  for (size_t k = before; k < user.messages.size(); ++k) {
    EXPECT_EQ(user.messages[k].find("missing"), std::string::npos) << user.messages[k];
    EXPECT_EQ(user.messages[k].find("changed"), std::string::npos) << user.messages[k];
  }

  // The wave gone: the opening names it as missing and, the search skipped,
  // no object plays the HD project of its name.
  fs::rename(wave, home + "/music/elsewhere.wav");
  const size_t missingFrom = user.messages.size();
  user.presses = {"Skip"};
  vip = Reopen(frame, user, vipPath);
  ASSERT_NE(vip, nullptr) << ::testing::PrintToString(user.seen);
  bool named = false;
  for (size_t k = missingFrom; k < user.messages.size(); ++k)
    named = named || (user.messages[k].find(wave) != std::string::npos &&
                      user.messages[k].find("missing") != std::string::npos);
  EXPECT_TRUE(named) << ::testing::PrintToString(user.messages);
  EXPECT_TRUE(Sources(vip).empty());
  EXPECT_EQ(FindProjekt("song.HDP", 1), nullptr);
}

}  // namespace
