// Effects > Draw Filter/ Spectrum... as a user meets it on the real main
// window: a stereo wave of 1 kHz and 8 kHz selected, dialog 226 showing the
// analysed spectrum, the Advanced Settings beside it, a stroke drawn over
// 6 - 10 kHz at -40 dB, a test played on the null device, and OK filtering
// the span into a copy behind the end and then in place; the settings and
// the curve kept for the next opening, the first opening of a run taking
// the defaults.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "engine/playunit.h"
#include "effects/source_files.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/store/vpointer.h"
#include "platform/sys/folders.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "spectral/curve_store.h"
#include "spectral/fft_filter_dialog.h"
#include "spectral/fft_filter_files.h"
#include "spectral/fft_filter_words.h"
#include "spectral/ui/fft_filter_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = 3 * kRate;

std::vector<int16_t> Channel(SampleInfo* t, int ch, int32_t from, int32_t count) {
  std::vector<int16_t> all(static_cast<size_t>(count) * 2);
  VPointer* vp = CreateVPointer(t, from * 2, VP_READ, 2, "TEST", __LINE__, 0);
  ReadSamples(vp, all.data(), count * 2);
  FreeVPointer(vp, "TEST", __LINE__);
  std::vector<int16_t> out(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) out[size_t(i)] = all[size_t(2 * i + ch)];
  return out;
}

// The level of one frequency by a plain DFT, in dB.
double LevelDb(const std::vector<int16_t>& v, double hz) {
  double re = 0, im = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double a = 2 * M_PI * hz * double(i) / kRate;
    re += v[i] * std::cos(a);
    im += v[i] * std::sin(a);
  }
  return 20 * std::log10(std::hypot(re, im) / double(v.size()));
}

void Mouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}


// Whether the plot's column x holds yellow above y.
bool YellowAbove(const QImage& image, int x, int y) {
  for (int dx = -2; dx <= 2; ++dx)
    for (int yy = CFFTFilterDlg::kPlotTop; yy < y; ++yy)
      if (image.pixelColor(x + dx, yy) == QColor(255, 255, 0)) return true;
  return false;
}

TEST(FFTFilterDriveTest, ADrawnCurveFiltersTheSpanAndIsKeptForTheNextOpening) {
  RunningProgram program("fft_filter_drive");
  ASSERT_TRUE(program.Started());
  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;  // the note on a copy into the wave is effects_drive_test's
  CTev4App& app = program.App();
  const std::string wave = WriteStereoWave16(program.Home().Work() + "tones.wav", kFrames, [](int32_t k) {
    const double v = 6000 * std::sin(2 * M_PI * 1000.0 * k / kRate) + 6000 * std::sin(2 * M_PI * 8000.0 * k / kRate);
    return std::pair<int16_t, int16_t>{static_cast<int16_t>(std::lround(v)), static_cast<int16_t>(std::lround(v))};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  app.Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  TheSettings.UndoFlags |= UNDO_RAM | UNDO_HD;
  TheSettings.RealtimeBuffer = 4096;
  const int32_t left = kRate / 2, right = left + 2 * kRate;
  p->pi_RangeInfo.ri_Left = left;
  p->pi_RangeInfo.ri_Right = right;
  ASSERT_TRUE(app.Frame()->QueryCommandState(226).Enabled());
  // A file from an earlier run: the first opening of this one does not read it.
  FFTFilterSettings earlier;
  earlier.Threshold = -50;
  earlier.Number_Figures = 1;
  ASSERT_TRUE(SaveFFTFilterKeys(FFTFilterFilePath(), earlier, 1.0f));

  User user;
  DialogSteps script;
  int opened = 0;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "226") return false;
    if (script.dialog != d) {
      ++opened;
      script.dialog = d;
      QObject::connect(d, &QObject::destroyed, [&script] { script.dialog = nullptr; });
    }
    return true;
  };
  // First opening: the defaults; the spectrum shown once the Advanced
  // Settings ask for all three curves.
  script.steps.push_back([](QDialog* d) {
    EXPECT_EQ(TheSettings.RealtimeBuffer, 8192);
    EXPECT_EQ(FFTSettings.Threshold, -120);
    EXPECT_EQ(FFTSettings.Number_Figures, 2);
    QTest::mouseClick(Control<QPushButton>(d, 1009), Qt::LeftButton);
    auto* dlg = dynamic_cast<CFFTFilterDlg*>(d);
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(dlg->advanced(), nullptr);
    QDialog* adv = dlg->advanced();
    EXPECT_TRUE(adv->isVisible());
    EXPECT_FALSE(Control<QPushButton>(d, 1)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(d, 1009)->isEnabled());
    Control<QRadioButton>(adv, 159)->click();  // Curve numbers 3
    QTest::mouseClick(Control<QPushButton>(adv, 1), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dlg->advanced(), nullptr);
    EXPECT_TRUE(Control<QPushButton>(d, 1)->isEnabled());
    // The yellow spectrum peaks at both tones' pixels, not between them.
    FFTDisplay& plot = dlg->rules().plot();
    plot.ComputeFrequencyMapping();
    const int x1 = static_cast<int>(std::lround(plot.PixelOfBin(1000.0 * 2048 / kRate)));
    const int x8 = static_cast<int>(std::lround(plot.PixelOfBin(8000.0 * 2048 / kRate)));
    const int x3 = static_cast<int>(std::lround(plot.PixelOfBin(3000.0 * 2048 / kRate)));
    const int high = CFFTFilterDlg::kPlotTop + (CFFTFilterDlg::kPlotBottom - CFFTFilterDlg::kPlotTop) / 4;
    EXPECT_TRUE(YellowAbove(dlg->backBuffer(), x1, high));
    EXPECT_TRUE(YellowAbove(dlg->backBuffer(), x8, high));
    EXPECT_FALSE(YellowAbove(dlg->backBuffer(), x3, high));
  });
  // A stroke over 6 - 10 kHz at -40 dB (Edit_Mode 2).
  script.steps.push_back([](QDialog* d) {
    auto* dlg = dynamic_cast<CFFTFilterDlg*>(d);
    FFTDisplay& plot = dlg->rules().plot();
    plot.ComputeFrequencyMapping();
    plot.ComputeFilterLevelMapping();
    const int a = static_cast<int>(std::floor(plot.PixelOfBin(6000.0 * 2048 / kRate)));
    const int b = static_cast<int>(std::ceil(plot.PixelOfBin(10000.0 * 2048 / kRate)));
    const int y = static_cast<int>(std::lround(plot.GainToY(0.01)));
    Mouse(d, QEvent::MouseButtonPress, a, y, Qt::LeftButton);
    for (int x = a; x <= b; x += 7) Mouse(d, QEvent::MouseMove, x, y, Qt::LeftButton);
    Mouse(d, QEvent::MouseMove, b, y, Qt::LeftButton);
    Mouse(d, QEvent::MouseButtonRelease, b, y, Qt::NoButton);
    EXPECT_NEAR(20 * std::log10(FFTStore.filterCurve[1][8000 * 2048 / kRate]), -40.0, 0.3);
    EXPECT_EQ(FFTStore.filterCurve[1][1000 * 2048 / kRate], 1.0f);
    // The test plays on the null device; OK waits for it to stop.
    QTest::mouseClick(Control<QPushButton>(d, 195), Qt::LeftButton);
    EXPECT_EQ(IsPlaying, 1);
    QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    QTest::mouseClick(Control<QPushButton>(d, 195), Qt::LeftButton);
    EXPECT_EQ(IsPlaying, 0);
    EXPECT_TRUE(Control<QCheckBox>(d, 302)->isChecked());
    QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
  });
  const std::vector<int16_t> before = Channel(GetTrack(p, 0), 0, 0, kFrames);
  ASSERT_TRUE(app.Frame()->ExecuteCommand(226));
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_EQ(TheSettings.RealtimeBuffer, 4096);
  // Into a copy behind the end, marked with the effect's cursor.
  ASSERT_EQ(p->pi_Size, kFrames + (right - left));
  bool marked = false;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
    if (std::string(c->ple_Name).rfind("FFT-Filt. ", 0) == 0 && c->ple_StartSample == kFrames) marked = true;
  EXPECT_TRUE(marked);
  EXPECT_EQ(Channel(GetTrack(p, 0), 0, 0, kFrames), before);
  for (int ch = 0; ch < 2; ++ch) {
    const std::vector<int16_t> in = Channel(GetTrack(p, 0), ch, left + kRate / 2, kRate);
    const std::vector<int16_t> out = Channel(GetTrack(p, 0), ch, kFrames + kRate / 2, kRate);
    EXPECT_NEAR(LevelDb(out, 8000) - LevelDb(in, 8000), -40.0, 1.0) << ch;
    EXPECT_NEAR(LevelDb(out, 1000) - LevelDb(in, 1000), 0.0, 0.1) << ch;
  }

  // The second opening: the first one's settings and curve; in place, and
  // Cancel keeps the curve for the third.
  script.steps.push_back([](QDialog* d) {
    EXPECT_EQ(FFTSettings.Number_Figures, 3);
    EXPECT_NEAR(20 * std::log10(FFTStore.filterCurve[1][8000 * 2048 / kRate]), -40.0, 0.3);
    Control<QCheckBox>(d, 302)->setChecked(false);
    QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
  });
  app.Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  p->pi_RangeInfo.ri_Left = left;
  p->pi_RangeInfo.ri_Right = right;
  const int32_t size = p->pi_Size;
  ASSERT_TRUE(app.Frame()->ExecuteCommand(226));
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(p->pi_Size, size);
  {
    const std::vector<int16_t> out = Channel(GetTrack(p, 0), 0, left + kRate / 2, kRate);
    const std::vector<int16_t> in(before.begin() + left + kRate / 2, before.begin() + left + kRate / 2 + kRate);
    EXPECT_NEAR(LevelDb(out, 8000) - LevelDb(in, 8000), -40.0, 1.0);
  }
  ASSERT_NE(GetUndoBackup(), nullptr);
  EXPECT_EQ(Channel(GetTrack(GetUndoBackup(), 0), 0, 0, right - left),
            std::vector<int16_t>(before.begin() + left, before.begin() + right));
  script.steps.push_back([](QDialog* d) {
    FFTStore.filterCurve[1][5] = 0.5f;
    QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
  });
  ASSERT_TRUE(app.Frame()->ExecuteCommand(226));
  script.steps.push_back([](QDialog* d) {
    EXPECT_EQ(FFTStore.filterCurve[1][5], 0.5f);
    QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
  });
  ASSERT_TRUE(app.Frame()->ExecuteCommand(226));
  EXPECT_EQ(opened, 4);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_TRUE(user.unexpected.empty());
}

// A low-pass drawn from 15 kHz out past the plot's right edge at -50 dB stops
// the top of the band as drawn: tones a few bins below the Nyquist frequency
// come out 50 dB down as the ones lower in the stop band, and 1 kHz passes.
TEST(FFTFilterDriveTest, ALowPassDrawnToTheRightEdgeStopsTheBandUpToTheNyquistFrequency) {
  RunningProgram program("fft_filter_lowpass_drive");
  ASSERT_TRUE(program.Started());
  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;
  CTev4App& app = program.App();
  const double tones[] = {1000.0, 18000.0, 21950.0, 22040.0};
  const std::string wave = WriteStereoWave16(program.Home().Work() + "top.wav", kFrames, [&tones](int32_t k) {
    double v = 0;
    for (double hz : tones) v += 4000 * std::sin(2 * M_PI * hz * k / kRate);
    const auto s = static_cast<int16_t>(std::lround(v));
    return std::pair<int16_t, int16_t>{s, s};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  app.Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  const int32_t left = kRate / 2, right = left + 2 * kRate;
  p->pi_RangeInfo.ri_Left = left;
  p->pi_RangeInfo.ri_Right = right;

  User user;
  DialogSteps script;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "226") return false;
    script.dialog = d;
    return true;
  };
  script.steps.push_back([](QDialog* d) {
    auto* dlg = dynamic_cast<CFFTFilterDlg*>(d);
    ASSERT_NE(dlg, nullptr);
    FFTDisplay& plot = dlg->rules().plot();
    plot.ComputeFrequencyMapping();
    plot.ComputeFilterLevelMapping();
    const int a = static_cast<int>(std::floor(plot.PixelOfBin(15000.0 * 2048 / kRate)));
    const int y = static_cast<int>(std::lround(plot.GainToY(std::pow(10.0, -50.0 / 20))));
    Mouse(d, QEvent::MouseButtonPress, a, y, Qt::LeftButton);
    for (int x = a; x < FFTDisplay::kRight; x += 7) Mouse(d, QEvent::MouseMove, x, y, Qt::LeftButton);
    Mouse(d, QEvent::MouseMove, FFTDisplay::kRight + 40, y, Qt::LeftButton);
    Mouse(d, QEvent::MouseButtonRelease, FFTDisplay::kRight + 40, y, Qt::NoButton);
    QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
  });
  ASSERT_TRUE(app.Frame()->ExecuteCommand(226));
  EXPECT_TRUE(script.steps.empty());
  EXPECT_TRUE(user.unexpected.empty());
  ASSERT_EQ(p->pi_Size, kFrames + (right - left));
  const std::vector<int16_t> in = Channel(GetTrack(p, 0), 0, left + kRate / 2, kRate);
  const std::vector<int16_t> out = Channel(GetTrack(p, 0), 0, kFrames + kRate / 2, kRate);
  EXPECT_NEAR(LevelDb(out, 1000) - LevelDb(in, 1000), 0.0, 0.1);
  for (double hz : {18000.0, 21950.0, 22040.0}) EXPECT_LT(LevelDb(out, hz) - LevelDb(in, hz), -45.0) << hz;
}

// A wave shorter than one analysis block: each analysis is refused with its
// message, and OK under Direct/Match says why it does not filter and keeps
// the dialog open; the wave file on disk is as it was.
TEST(FFTFilterDriveTest, MatchWithoutAnAnalysisRefusesOkAndLeavesTheFile) {
  RunningProgram program("fft_filter_short_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  constexpr int32_t kShort = 1400;
  const std::string wave = WriteStereoWave16(program.Home().Work() + "short.wav", kShort, [](int32_t k) {
    const auto v = static_cast<int16_t>((k * 97) % 12000 - 6000);
    return std::pair<int16_t, int16_t>{v, v};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  app.Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = kShort;
  const auto bytes = [&wave] {
    std::ifstream in(wave, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  const std::vector<int16_t> values = Channel(GetTrack(p, 0), 0, 0, kShort);

  User user;
  DialogSteps script;
  script.Drive(user, "226");
  bool stayed = false;
  script.steps.push_back([](QDialog* d) {
    Control<QRadioButton>(d, 345)->click();  // Edit-Mode Direct/Match
    Control<QCheckBox>(d, 302)->setChecked(false);
    QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
  });
  script.steps.push_back([&stayed](QDialog* d) {
    stayed = d->isVisible();
    QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
  });
  ASSERT_TRUE(app.Frame()->ExecuteCommand(226));
  EXPECT_TRUE(script.steps.empty());
  EXPECT_TRUE(stayed);
  const auto said = [&user](const std::string& text) {
    return std::count_if(user.messages.begin(), user.messages.end(),
                         [&text](const std::string& m) { return m.find(text) != std::string::npos; });
  };
  EXPECT_GE(said("not long enough"), 1);
  EXPECT_EQ(said("no spectrum could be analysed"), 1);
  EXPECT_EQ(Channel(GetTrack(p, 0), 0, 0, kShort), values);
  EXPECT_EQ(bytes(), before);
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
