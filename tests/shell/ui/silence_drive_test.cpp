// Remove Silence and the whole-program Sampledata / 2 as a user meets them on
// the real main window: a stereo wave with a quiet stretch opened, all of it
// selected, Object > Remove Silence answered in its dialog (Cancel, then OK)
// marks the stretch with "S" and "E" and leaves the file's samples alone;
// Edit > Sampledata / 2 on a VIP playing a wave asks "Warning !" first and
// halves the wave with the VIP only after Continue; Tools > Remove unused
// Samples on it likewise packs the played stretch to the wave's front and
// then asks where to save the VIP.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

// The 16-bit values of a wave file's "data" chunk.
std::vector<int16_t> WaveValues(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      std::vector<int16_t> out(std::min<size_t>(size, bytes.size() - at - 8) / 2);
      std::memcpy(out.data(), bytes.data() + at + 8, out.size() * 2);
      return out;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

std::vector<int16_t> TrackValues(SampleInfo* t, int32_t count) {
  std::vector<int16_t> out(count);
  VPointer* vp = CreateVPointer(t, 0, VP_READ, 2, "TEST", __LINE__, 0);
  ReadSamples(vp, out.data(), count);
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

std::vector<std::string> Cursors(ProjektInfo* p) {
  std::vector<std::string> out;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
    out.push_back(std::string(c->ple_Name) + "@" + std::to_string(c->ple_StartSample));
  return out;
}

void Activate(CTev4App& app, ProjektInfo* p) {
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  app.Frame()->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();
  ASSERT_EQ(app.Frame()->ActiveChild(), window);
}

TEST(SilenceDriveTest, RemoveSilenceMarksTheQuietStretchOfAWave) {
  RunningProgram program("silence_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  User user;
  // A square wave of +-8000 with frames 10000 to 15999 silent.
  const int32_t frames = 30000;
  auto frame = [](int32_t i) {
    const int16_t v = i >= 10000 && i < 16000 ? 0 : (i / 50 % 2 ? 8000 : -8000);
    return std::pair<int16_t, int16_t>{v, static_cast<int16_t>(-v)};
  };
  const std::string wave = WriteStereoWave16(program.Home().Work() + "quiet.wav", frames, frame);
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(app, p));
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  ASSERT_TRUE(app.Frame()->QueryCommandState(33209).Enabled());

  user.presses = {"Cancel", "OK"};
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33209));  // Object > Remove Silence, Cancel
  EXPECT_TRUE(Cursors(p).empty());
  const int changes = p->pi_Changes;
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33209));  // and OK
  EXPECT_EQ(user.questions, (std::vector<std::string>{"Dialog", "Dialog"}));
  // The scan's blocks of 1000 values start behind the first value: the
  // stretch is marked from the end of its first quiet block (value 21001,
  // frame 10500) to the end of the first loud block after it (value 32001).
  EXPECT_EQ(Cursors(p), (std::vector<std::string>{"S@10500", "E@16000"}));
  EXPECT_EQ(p->pi_Changes, changes + 1);

  // The samples are only marked, never changed: the track and the file.
  std::vector<int16_t> expected(2 * frames);
  for (int32_t i = 0; i < frames; ++i) std::tie(expected[2 * i], expected[2 * i + 1]) = frame(i);
  EXPECT_EQ(TrackValues(GetTrack(p, 0), 2 * frames), expected);
  ASSERT_TRUE(app.Frame()->ExecuteCommand(57603));  // File > Save
  QApplication::processEvents();
  EXPECT_EQ(WaveValues(wave), expected);
  EXPECT_TRUE(user.unexpected.empty());
}

using Frame = std::pair<int16_t, int16_t>;

// A running program with a stereo VIP whose first track plays a wave of
// `frames` frames as one object, the VIP's window active.
class VipOfAWave : public ::testing::Test {
 protected:
  void Open(const char* tag, int32_t frames, const std::function<Frame(int32_t)>& frame) {
    program = std::make_unique<RunningProgram>(tag);
    ASSERT_TRUE(program->Started());
    const std::string wave = WriteStereoWave16(program->Home().Work() + "take.wav", frames, frame);
    ASSERT_FALSE(wave.empty());
    vip = CreateNewVIP(4, 2);
    ASSERT_NE(vip, nullptr);
    source = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip);
    ASSERT_NE(source, nullptr);
    ASSERT_NO_FATAL_FAILURE(Activate(program->App(), vip));
    object = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->ple_EndPosition - object->ple_Position, frames);
  }
  bool Run(int id) { return program->App().Frame()->ExecuteCommand(id); }
  bool Enabled(int id) { return program->App().Frame()->QueryCommandState(id).Enabled(); }

  std::unique_ptr<RunningProgram> program;
  ProjektInfo* vip = nullptr;
  ProjektInfo* source = nullptr;
  PlayListEntry* object = nullptr;
  User user;
};

const std::string kWarning =
    "This operation changes all physical projects and needs a long time!\n\n Undo is not available after this "
    "operation.";

TEST_F(VipOfAWave, SampledataHalfRunsOnlyAfterTheWarning) {
  const int32_t frames = 20000;
  auto frame = [](int32_t i) {
    return Frame{static_cast<int16_t>(i % 1000 * 7), static_cast<int16_t>(-(i % 333) * 11)};
  };
  ASSERT_NO_FATAL_FAILURE(Open("halve_vip_drive", frames, frame));
  const int32_t rate = GetProjektRate(vip);
  const int32_t vipLength = vip->pi_Size;
  ASSERT_TRUE(Enabled(32952));

  user.presses = {"Cancel"};
  ASSERT_TRUE(Run(32952));  // Edit > Sampledata / 2, Cancel
  EXPECT_EQ(user.questions, std::vector<std::string>{kWarning});
  EXPECT_EQ(source->pi_Size, frames);
  EXPECT_EQ(vip->pi_Size, vipLength);
  EXPECT_EQ(GetProjektRate(vip), rate);

  user.presses = {"Continue"};
  ASSERT_TRUE(Run(32952));
  EXPECT_EQ(user.questions, (std::vector<std::string>{kWarning, kWarning}));
  EXPECT_EQ(source->pi_Size, frames / 2);
  EXPECT_EQ(GetProjektRate(source), rate / 2);
  EXPECT_EQ(vip->pi_Size, vipLength / 2);
  EXPECT_EQ(GetProjektRate(vip), rate / 2);
  EXPECT_EQ(object->ple_EndPosition - object->ple_Position, frames / 2);
  EXPECT_EQ(object->ple_EndSample - object->ple_StartSample, frames / 2);
  // Each pair of frames became their average, channel by channel.
  std::vector<int16_t> expected(frames);
  for (int32_t k = 0; k < frames / 2; ++k) {
    const auto [l0, r0] = frame(2 * k);
    const auto [l1, r1] = frame(2 * k + 1);
    expected[2 * k] = static_cast<int16_t>((l0 + l1) / 2);
    expected[2 * k + 1] = static_cast<int16_t>((r0 + r1) / 2);
  }
  EXPECT_EQ(TrackValues(GetTrack(source, 0), frames), expected);
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(VipOfAWave, RemoveUnusedSamplesPacksTheWaveAfterTheWarningThenSavesTheVip) {
  const int32_t frames = 20000;
  auto frame = [](int32_t i) { return Frame{static_cast<int16_t>(i), static_cast<int16_t>(-i)}; };
  ASSERT_NO_FATAL_FAILURE(Open("unused_vip_drive", frames, frame));
  // The object plays frames 5000 to 8999 only.
  object->ple_StartSample = 5000;
  object->ple_EndSample = 9000;
  object->ple_EndPosition = object->ple_Position + 4000;
  ASSERT_TRUE(Enabled(33017));

  user.presses = {"Cancel"};
  ASSERT_TRUE(Run(33017));  // Tools > Remove unused Samples, Cancel
  EXPECT_EQ(user.questions, std::vector<std::string>{kWarning});
  EXPECT_EQ(source->pi_Size, frames);
  EXPECT_TRUE(user.dialogs.empty());

  user.presses = {"Continue"};
  const std::string saved = program->Home().Work() + "packed";
  user.names = {saved};
  ASSERT_TRUE(Run(33017));
  EXPECT_EQ(user.questions, (std::vector<std::string>{kWarning, kWarning}));
  EXPECT_EQ(source->pi_Size, 4000);
  EXPECT_EQ(object->ple_StartSample, 0);
  EXPECT_EQ(object->ple_EndSample, 4000);
  std::vector<int16_t> expected(2 * 4000);
  for (int32_t i = 0; i < 4000; ++i) std::tie(expected[2 * i], expected[2 * i + 1]) = frame(5000 + i);
  EXPECT_EQ(TrackValues(GetTrack(source, 0), 2 * 4000), expected);
  // Then the VIP is saved under the name the user chose.
  ASSERT_EQ(user.dialogs.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(saved + ".VIP"));
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
