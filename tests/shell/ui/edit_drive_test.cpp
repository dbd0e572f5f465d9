// Editing a VIP as a user does it: the whole program started with its real
// main window and Qt services, a recording opened into a VIP, then Edit > Cut
// and Edit > Paste of a range and Edit > Undo through the main window's
// command routing; a command that does not apply to a VIP is greyed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/store/sample.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Spans(SampleInfo* t) {
  std::vector<std::string> out;
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
    out.push_back(std::to_string(o->ple_Position) + "-" + std::to_string(o->ple_EndPosition));
  return out;
}

class EditDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("edit_drive");
    ASSERT_TRUE(program->Started());
    home = &program->Home();
    app = &program->App();
  }
  void TearDown() override { program.reset(); }
  std::unique_ptr<RunningProgram> program;
  const ProgramHome* home = nullptr;
  CTev4App* app = nullptr;
  User user;
};

TEST_F(EditDriveTest, CutAndPasteOfARangeOnAVipThenUndo) {
  const std::string wave = WriteStereoWave16(home->Work() + "take.wav", 20000, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 2000))};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* vip = CreateNewVIP(4, 2);  // a stereo VIP
  ASSERT_NE(vip, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  app->Frame()->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();
  ASSERT_EQ(app->Frame()->ActiveChild(), window);
  SampleInfo* track = GetTrack(vip, 0);
  ASSERT_EQ(Spans(track), (std::vector<std::string>{"0-20000"}));

  // A command of physical projects only is greyed on a VIP.
  EXPECT_FALSE(app->Frame()->QueryCommandState(32922).Enabled());
  EXPECT_TRUE(app->Frame()->QueryCommandState(57635).Enabled());

  vip->pi_RangeInfo.ri_Left = 5000;
  vip->pi_RangeInfo.ri_Right = 8000;
  vip->pi_RangeInfo.ri_StartChannel = 0;
  vip->pi_RangeInfo.ri_EndChannel = TrackCount(vip) - 1;
  const int32_t length = vip->pi_Size;
  ASSERT_TRUE(app->Frame()->ExecuteCommand(57635));  // Edit > Cut
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"0-5000", "5000-17000"}));
  EXPECT_EQ(vip->pi_Size, length - 3000);

  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 1000;
  ASSERT_TRUE(app->Frame()->ExecuteCommand(57637));  // Edit > Paste / Insert Clip
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"0-1000", "1000-4000", "4000-8000", "8000-20000"}));
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 4000);

  // Ctrl+Z is Edit > Undo: the cut state again.
  const int undo = app->Frame()->AcceleratorOf(
      std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier).get());
  ASSERT_EQ(undo, 32968);
  ASSERT_TRUE(app->Frame()->ExecuteCommand(undo));
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"0-5000", "5000-17000"}));
  window->View()->grab();
}

}  // namespace
