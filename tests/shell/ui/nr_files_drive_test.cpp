// Both noise reductions on waves other programs wrote (sox, ffmpeg): mono
// and stereo, 8 and 16 bits (the widths a wave opens in place with), 22.05
// to 96 kHz, LIST chunks, names with spaces and accents. Each wave holds a
// second of hiss and then a 1 kHz tone in the same hiss; the hiss is taken
// with Effects > Get Noise Sample and the tone's stretch reduced in place
// with OK (Effects > Noise Reduction... without smoothing, or Edit > Noise
// Reduction... at its defaults): the hiss about the tone loses three
// quarters of its power, the stretch before stays as it was. An 8-bit wave
// is refused with the message that names the conversion, and kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/session.h"
#include "model/store/vpointer.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

bool Shell(const std::string& cmd) { return std::system((cmd + " > /dev/null 2>&1").c_str()) == 0; }

struct Wave {
  const char* name;
  int rate, channels;
  const char* format;  // sox's output options, or ffmpeg's codec
  bool ffmpeg = false;
  bool eightBits = false;  // refused with its message: the reductions take 16 bits
};

// A second of hiss, then 1.5 s of a 1 kHz tone in hiss, as floats handed to
// sox to write in the wave's own format.
bool MakeWave(const std::string& folder, const Wave& w, std::string* path) {
  const std::string raw = folder + "hiss.f32";
  {
    std::ofstream out(raw, std::ios::binary);
    uint32_t s = 11;
    const int frames = w.rate * 5 / 2;
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < w.channels; ++c) {
        s = s * 1664525u + 1013904223u;
        const float hiss = (static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f) * 0.06f;
        const float tone = i >= w.rate ? 0.25f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / w.rate)) : 0.0f;
        const float v = hiss + tone;
        out.write(reinterpret_cast<const char*>(&v), 4);
      }
  }
  *path = folder + w.name;
  if (w.ffmpeg)
    return Shell("ffmpeg -y -f f32le -ar " + std::to_string(w.rate) + " -ac " + std::to_string(w.channels) + " -i '" +
                 raw + "' -c:a " + w.format + " '" + *path + "'");
  return Shell("sox -t f32 -r " + std::to_string(w.rate) + " -c " + std::to_string(w.channels) + " '" + raw + "' " +
               w.format + " '" + *path + "'");
}

std::vector<float> Values(ProjektInfo* p) {
  std::vector<float> out;
  for (int t = 0; t < static_cast<int>(p->pi_Tracks.count); ++t) {
    SampleInfo* s = GetTrack(p, t);
    VPointer* vp = CreateVPointer(s, 0, VP_READ, s->si_BytesPerSample, "TEST", __LINE__, 0);
    for (int32_t i = 0; i < s->si_Length; ++i) out.push_back(ReadSample(vp));
    FreeVPointer(vp, "TEST", __LINE__);
  }
  return out;
}

// The power left about the 1 kHz tone over frames [from, to) of every
// channel: the tone fitted per channel and taken away.
double Hiss(const std::vector<float>& v, int channels, int rate, int32_t from, int32_t to) {
  double left = 0;
  for (int c = 0; c < channels; ++c) {
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0, xx = 0;
    for (int32_t i = from; i < to; ++i) {
      const double x = v[size_t(i) * channels + c], a = std::sin(2 * M_PI * 1000.0 * i / rate),
                   b = std::cos(2 * M_PI * 1000.0 * i / rate);
      ss += a * a, sc += a * b, cc += b * b, xs += x * a, xc += x * b, xx += x * x;
    }
    const double det = ss * cc - sc * sc;
    const double ka = (xs * cc - xc * sc) / det, kb = (xc * ss - xs * sc) / det;
    left += xx - ka * xs - kb * xc;
  }
  return left;
}

class NRFilesDriveTest : public testing::TestWithParam<int> {};

TEST_P(NRFilesDriveTest, WavesOfAnotherProgramAreReducedByBothEngines) {
  if (!Shell("sox --version") || !Shell("ffmpeg -version")) GTEST_SKIP() << "sox or ffmpeg is missing";
  const int command = GetParam();  // 33309 Effects > Noise Reduction..., 33241 Edit > Noise Reduction...
  RunningProgram program(command == 33309 ? "nr_files_drive" : "denoise_files_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  TheSettings.UndoFlags |= UNDO_RAM | UNDO_HD;
  const Wave waves[] = {
      {"mono 22k.wav", 22050, 1, "-b 16 --comment 'hiss and a tone'"},
      {"stéréo à 96 kHz.wav", 96000, 2, "-b 16"},
      {"mono 48k ffmpeg.wav", 48000, 1, "pcm_u8", true, true},  // a LIST chunk
      {"mono 8-bit.wav", 44100, 1, "-b 8 -e unsigned-integer", false, true},
      {"stereo 16-bit.wav", 44100, 2, "-b 16"},
  };
  User user;
  DialogSteps script;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "200" && d->objectName() != "1557") return false;
    script.dialog = d;
    return true;
  };
  for (const Wave& w : waves) {
    SCOPED_TRACE(w.name);
    std::string path;
    ASSERT_TRUE(MakeWave(program.Home().Work(), w, &path));
    ProjektInfo* p = OpenProjektByName(path, 0, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->pi_Size, w.rate * 5 / 2);
    app.Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = w.rate;
    ASSERT_TRUE(app.Frame()->ExecuteCommand(33234));  // Effects > Get Noise Sample
    ASSERT_NE(GetNoiseSampleProjekt(), nullptr);
    app.Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    p->pi_RangeInfo.ri_Left = w.rate;
    p->pi_RangeInfo.ri_Right = p->pi_Size;
    const std::vector<float> before = Values(p);
    if (w.eightBits) {
      const size_t told = user.messages.size();
      ASSERT_TRUE(app.Frame()->ExecuteCommand(command));
      ASSERT_EQ(user.messages.size(), told + 1);
      EXPECT_TRUE(user.messages.back().starts_with("This function is only available with 16-bit-projects!"))
          << user.messages.back();
      EXPECT_EQ(Values(p), before);
      continue;
    }
    script.steps.push_back([command](QDialog* d) {
      if (command == 33309)  // no smoothing: frequency smoothing cuts tones
        for (int id : {256, 258, 259}) {
          QLineEdit* e = d->findChild<QLineEdit*>(QString::number(id));
          e->selectAll();
          QTest::keyClick(e, Qt::Key_Delete);
          QTest::keyClicks(e, "0");
        }
      d->findChild<QCheckBox*>("302")->setChecked(false);  // in place
      QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    ASSERT_TRUE(app.Frame()->ExecuteCommand(command));
    EXPECT_TRUE(script.steps.empty());
    const std::vector<float> after = Values(p);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < size_t(w.rate) * w.channels; i += 7) ASSERT_EQ(after[i], before[i]) << i;
    const int32_t from = w.rate + w.rate / 4, to = p->pi_Size - w.rate / 4;
    EXPECT_LT(Hiss(after, w.channels, w.rate, from, to), Hiss(before, w.channels, w.rate, from, to) / 4);
  }
  EXPECT_EQ(user.messages.size(), size_t{2});
  EXPECT_TRUE(user.unexpected.empty());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, NRFilesDriveTest, testing::Values(33309, 33241));

}  // namespace
