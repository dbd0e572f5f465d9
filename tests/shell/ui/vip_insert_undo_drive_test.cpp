// Waves opened into the VIP the program starts with (File > Open Project >
// Wave with the VIP's window active) and taken back with Edit > Undo, on the
// real main window from a fresh home: the first insertion can be undone, and
// an undone insertion holds nothing of its wave, which opens again as before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include <memory>
#include <string>

#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr int kOpenWave = 32983;
constexpr int kUndo = 32968;

class VipInsertUndoDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("vip_insert_undo", true);
    user.acceptOpenButton = true;
    StartProgramRun();
    app = std::make_unique<CTev4App>();
    const auto recordDialogCloser = CancelStartRecordDialog();
    ASSERT_TRUE(app->InitInstance({"-e"}));
    vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
    ASSERT_NE(vip, nullptr);
  }
  void TearDown() override {
    QuitProgram(app);
    home.reset();
  }

  std::string Wave(const std::string& name, int16_t level) {
    return WriteStereoWave16(home->Work() + name, 8820, [level](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 2 ? level : -level), level};
    });
  }

  // A command given in the VIP's window, as the user clicks into it first.
  void InVip(int command) {
    CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
    ASSERT_NE(window, nullptr);
    window->mdiArea()->setActiveSubWindow(window);
    QApplication::processEvents();
    ASSERT_TRUE(app->Frame()->ExecuteCommand(command)) << command;
    QApplication::processEvents();
  }
  void Insert(const std::string& wave) {
    user.names.push_back(wave);
    InVip(kOpenWave);
  }

  int Objects() const {
    int n = 0;
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) n += t->si_Objects.count;
    return n;
  }
  // The open physical project of that name, or null.
  static ProjektInfo* Open(const std::string& name) {
    for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
      if (p->pi_Name == name) return p;
    return nullptr;
  }

  std::unique_ptr<ProgramHome> home;
  User user;
  std::unique_ptr<CTev4App> app;
  ProjektInfo* vip = nullptr;
};

TEST_F(VipInsertUndoDriveTest, AnUndoneInsertionHoldsNothingOfItsWave) {
  const std::string a = Wave("a.wav", 1000), b = Wave("b.wav", 2000);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());

  // The first insertion after the start is undone like any other, and its
  // wave, opened for it alone, goes with it.
  Insert(a);
  ASSERT_EQ(Objects(), 1);
  ASSERT_NE(Open("a.HDP"), nullptr);
  InVip(kUndo);
  EXPECT_EQ(Objects(), 0);
  EXPECT_EQ(Open("a.HDP"), nullptr);

  // It opens into the VIP again; a second wave's insertion undone leaves the
  // first as it was.
  Insert(a);
  Insert(b);
  ASSERT_EQ(Objects(), 2);
  InVip(kUndo);
  EXPECT_EQ(Objects(), 1);
  EXPECT_EQ(Open("b.HDP"), nullptr);
  ASSERT_NE(Open("a.HDP"), nullptr);
  EXPECT_TRUE(IsProjektUsed(Open("a.HDP")));
  Insert(b);
  EXPECT_EQ(Objects(), 2);

  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
  EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
  EXPECT_EQ(user.dialogs.size(), 4u);
}

}  // namespace
