// A destructive edit as a user makes it on the real main window: a stereo
// wave opened, all of it selected, Effects > Invert Phase > Both channels
// and then Right channel, File > Save, and the wave file read back; PgUp
// moves the selection to a zero crossing; Fade In/Out is offered through the
// effects' dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QTest>
#include <chrono>
#include <cstring>
#include <thread>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/vpointer.h"
#include "res/menus.h"
#include "shell/long_action.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

// The 16-bit values of a wave file's "data" chunk.
std::vector<int16_t> WaveData(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      out.resize(n);
      std::memcpy(out.data(), bytes.data() + at + 8, n * 2);
      return out;
    }
    at += 8 + size + (size & 1);
  }
  return out;
}

TEST(SampleEditDriveTest, InvertPhaseOfAWaveIsSavedIntoTheFile) {
  RunningProgram program("sample_edit_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  const int32_t frames = 30000;
  auto frame = [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 3000 - 1500), static_cast<int16_t>(-(i % 2000))};
  };
  const std::string wave = WriteStereoWave16(program.Home().Work() + "take.wav", frames, frame);
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  app.Frame()->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();

  EXPECT_TRUE(app.Frame()->QueryCommandState(32872).Enabled());  // Fade In/Out: through the effects' dialog
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  ASSERT_TRUE(app.Frame()->ExecuteCommand(32870));  // Invert Phase > Both channels
  p->pi_RangeInfo.ri_Left = 100;
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33265));  // Invert Phase > Right channel
  ASSERT_TRUE(app.Frame()->ExecuteCommand(57603));  // File > Save
  QApplication::processEvents();

  // PgUp moves the selection's start to the next zero crossing of the left
  // channel (1500, 1499, ... after the inversion: the first value below 0).
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = 5000;
  const int pageUp = app.Frame()->AcceleratorOf(
      std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier).get());
  ASSERT_EQ(pageUp, 32877);
  ASSERT_TRUE(app.Frame()->ExecuteCommand(pageUp));
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 1501);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 5000);

  const std::vector<int16_t> data = WaveData(wave);
  ASSERT_EQ(data.size(), size_t{2 * frames});
  for (int32_t i = 0; i < frames; ++i) {
    const auto [l, r] = frame(i);
    ASSERT_EQ(data[2 * i], -l) << i;
    ASSERT_EQ(data[2 * i + 1], i < 100 ? -r : r) << i;
  }
}

TEST(SampleEditDriveTest, TheAbortKeyStopsAmplitudeTimesTwoAfterTheQuestion) {
  RunningProgram program("sample_edit_abort");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  User user;
  // Many runs of values long.
  const int32_t frames = 300000;
  const std::string wave = WriteStereoWave16(program.Home().Work() + "long.wav", frames,
                                             [](int32_t) { return std::pair<int16_t, int16_t>{100, -100}; });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  app.Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  // No undo copy: the operation starts at once.
  TheSettings.UndoFlags = 0;
  // The user has given CD > AbortAction the key F12.
  app.Frame()->Accelerators().insert(app.Frame()->Accelerators().begin(), AccelEntry{FVIRTKEY, 0x7B, 33196});
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  // F12 is pressed while Amplitude * 2 runs; the question is answered Cancel.
  user.presses.push_back("Cancel");
  QCoreApplication::postEvent(app.Frame(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier));
  // The event loop has been kept waiting long enough that the operation lets
  // it in at its first look, after its first run of values.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  ASSERT_TRUE(app.Frame()->ExecuteCommand(32869));
  EXPECT_EQ(user.questions, (std::vector<std::string>{"Abort?"}));
  EXPECT_EQ(ActionBusy, 0);
  EXPECT_EQ(ContinueAction, 0);
  // The start is doubled, the end was never reached.
  std::vector<int16_t> first(2), last(2);
  VPointer* vp = CreateVPointer(GetTrack(p, 0), 0, VP_READ, 2, "TEST", __LINE__, 0);
  ReadSamples(vp, first.data(), 2);
  MovePointer(vp, 2 * frames - 2);
  ReadSamples(vp, last.data(), 2);
  FreeVPointer(vp, "TEST", __LINE__);
  EXPECT_EQ(first, (std::vector<int16_t>{200, -200}));
  EXPECT_EQ(last, (std::vector<int16_t>{100, -100}));
}

}  // namespace
