// The effect dialogs tried as a new user tries them, on the real main window
// from a fresh home: a bad value typed (out of range, "nan", nothing) is
// refused at OK with a message and the dialog stays; a short wave (under one
// analysis block) is processed or refused with a message, after an Escape
// that closed a menu; a float project and an 8-bit wave are processed or
// refused before any undo copy. After every refusal the wave on disk has the
// bytes it had.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/store/vpointer.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr int kEditUndo = 32968, kToFloat = 33263;
const char* const kSixteenBitsOnly = "This function is only available with 16-bit-projects!";

// FNV-1a of the file's bytes (0 for a file that cannot be read).
uint64_t Checksum(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  uint64_t h = 1469598103934665603ull;
  for (std::istreambuf_iterator<char> i(in), end; i != end; ++i) h = (h ^ static_cast<uint8_t>(*i)) * 1099511628211ull;
  return h;
}

// Every value of the project's first track, at its own scale.
std::vector<float> Values(ProjektInfo* p) {
  SampleInfo* s = GetTrack(p, 0);
  std::vector<float> out;
  VPointer* vp = CreateVPointer(s, 0, VP_READ, s->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < s->si_Length; ++i) out.push_back(ReadSample(vp));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

// An unsigned 8-bit stereo wave of `frames` frames.
std::string WriteStereoWave8(const std::string& path, int32_t frames) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  const auto u16 = [&out](uint16_t v) {
    out.put(static_cast<char>(v));
    out.put(static_cast<char>(v >> 8));
  };
  const uint32_t data = static_cast<uint32_t>(frames) * 2;
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 2);
  u16(2);
  u16(8);
  out.write("data", 4);
  u32(data);
  for (int32_t i = 0; i < 2 * frames; ++i) out.put(static_cast<char>(128 + (i * 7) % 100 - 50));
  return out ? path : std::string();
}

void Type(QDialog* d, const char* id, const char* text) {
  auto* e = d->findChild<QLineEdit*>(id);
  ASSERT_NE(e, nullptr) << id;
  e->setText(text);
  emit e->textEdited(text);
  emit e->editingFinished();
}

void Press(QDialog* d, const char* id) {
  auto* b = d->findChild<QPushButton*>(id);
  ASSERT_NE(b, nullptr) << id;
  b->click();
}

// A dialog of an effect and one of its number edits with a value out of
// its range.
struct Field {
  const char* effect;
  int command;
  const char* dialog;
  const char* edit;
  const char* outOfRange;
};

const Field kFields[] = {
    {"Normalize", 32873, "105", "127", "-5"},
    {"Resample, factor", 32918, "110", "163", "-2"},
    {"Echo, delay", 32919, "111", "177", "99999"},
    {"Echo, decay", 32919, "111", "183", "-5"},
    {"Simple Filter", 32936, "118", "208", "-100"},
    {"Tools > DSP > Fast Reverb, delay", 1562, "1562", "379", "-5"},
    {"Tools > DSP > Fast Reverb, feedback", 1562, "1562", "380", "inf"},
    {"Parametric Equalizer, level", 32998, "153", "1002", "99"},
    // Every band at 0 dB, as the dialog opens: the bad value still is said.
    {"Graphic Equalizer, frequency", 33005, "1538", "302", "-100"},
    {"Graphic Equalizer, Q", 33005, "1538", "1012", "-1"},
    {"Compressor / Expander", 33053, "169", "283", "900"},
    {"Convolution", 33276, "1558", "248", "99"},
    {"Room Simulation", 33277, "1560", "248", "99"},
};

class EffectsSweepDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("effects_sweep_drive");
    ASSERT_TRUE(program->Started());
    frame = program->App().Frame();
    // Convolution and room simulation take their impulse from another open
    // project.
    ASSERT_NE(OpenProjektByName(WriteStereoWave16(program->Home().Work() + "impulse.wav", 300, [](int32_t i) {
                return std::pair{static_cast<int16_t>(20000 - i * 60), static_cast<int16_t>(i * 60)};
              }), 0, 1),
              nullptr);
  }
  // The wave written and opened; its path in *path.
  ProjektInfo* OpenWave(const std::string& name, int32_t frames, std::string* path) {
    *path = WriteStereoWave16(program->Home().Work() + name, frames, [](int32_t i) {
      return std::pair{static_cast<int16_t>((i * 37) % 16000 - 8000), static_cast<int16_t>((i * 11) % 9000 - 4500)};
    });
    return path->empty() ? nullptr : OpenProjektByName(*path, 0, 1);
  }
  void Activate(ProjektInfo* p) {
    frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
  }

  std::unique_ptr<RunningProgram> program;
  CMainFrame* frame = nullptr;
};

// Each bad value is refused at OK with a message, the dialog staying open;
// Cancel then leaves the project and its wave as they were.
TEST_F(EffectsSweepDriveTest, ABadValueIsRefusedWithAMessage) {
  std::string file;
  ProjektInfo* p = OpenWave("take.wav", 20000, &file);
  ASSERT_NE(p, nullptr);
  const uint64_t sum = Checksum(file);
  ASSERT_NE(sum, 0u);
  const std::vector<float> before = Values(p);
  for (const Field& f : kFields)
    for (const char* bad : {f.outOfRange, "nan", ""}) {
      SCOPED_TRACE(std::string(f.effect) + " \"" + bad + "\"");
      Activate(p);
      p->pi_RangeInfo.ri_Left = 1000;
      p->pi_RangeInfo.ri_Right = 15000;
      User user;
      DialogSteps script;
      script.Drive(user, f.dialog);
      bool stayed = false;
      script.steps.push_back([&](QDialog* d) {
        Type(d, f.edit, bad);
        Press(d, "1");
      });
      script.steps.push_back([&](QDialog* d) {
        stayed = d->isVisible();
        Press(d, "2");
      });
      ASSERT_TRUE(frame->ExecuteCommand(f.command));
      EXPECT_TRUE(script.steps.empty());
      EXPECT_TRUE(stayed);
      EXPECT_EQ(user.messages.size(), 1u);
      // No number is said as such (a whole one where the field takes
      // integers); a number out of range with its range.
      const std::string said = user.messages.empty() ? std::string() : user.messages[0];
      if (bad != f.outOfRange || !std::isfinite(std::atof(bad)))
        EXPECT_TRUE(said == "Please enter a number." || said == "Please enter an integer.") << said;
      else
        EXPECT_TRUE(said.starts_with("Please enter a") && said.find(" between ") != std::string::npos) << said;
      EXPECT_EQ(Values(p), before);
      EXPECT_EQ(Checksum(file), sum);
      EXPECT_TRUE(user.unexpected.empty());
    }
}

// Every fader of each effect dialog moved to its bottom, then to its top:
// OK takes what the faders wrote into their edits, without a word.
TEST_F(EffectsSweepDriveTest, OkTakesWhatEveryFaderWritesAtItsEnds) {
  struct Case {
    const char* effect;
    int command;
    const char* dialog;
    const char* type;  // a button pressed first, or nullptr
  } cases[] = {
      {"Normalize", 32873, "105", nullptr},
      {"Fade In/Out", 32872, "115", nullptr},
      {"Fast Reverb", 32920, "117", nullptr},
      {"Simple Filter", 32936, "118", nullptr},
      {"Parametric Equalizer", 32998, "153", nullptr},
      {"Graphic Equalizer", 33005, "1538", nullptr},
      {"Compressor", 33053, "169", "265"},
      {"Expander", 33053, "169", "268"},
      {"Limiter", 33053, "169", "266"},
      {"Room Simulation", 33277, "1560", nullptr},
  };
  TheSettings.Flags2 |= 0x2;  // the note on copies into a wave is effects_drive_test's
  std::string file;
  ProjektInfo* p = OpenWave("faders.wav", 6000, &file);
  ASSERT_NE(p, nullptr);
  for (const Case& c : cases)
    for (bool top : {false, true}) {
      SCOPED_TRACE(std::string(c.effect) + (top ? ", top" : ", bottom"));
      Activate(p);
      p->pi_RangeInfo.ri_Left = 500;
      p->pi_RangeInfo.ri_Right = 5000;
      User user;
      DialogSteps script;
      script.Drive(user, c.dialog);
      int moved = 0;
      script.steps.push_back([&](QDialog* d) {
        if (c.type) d->findChild<QAbstractButton*>(c.type)->click();
        for (QScrollBar* bar : d->findChildren<QScrollBar*>())
          if (bar->isEnabled() && bar->isVisible() && bar->maximum() > bar->minimum()) {
            // The bars run upside down: their minimum is a fader's top.
            bar->triggerAction(top ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum);
            ++moved;
          }
        Press(d, "1");
      });
      script.steps.push_back([&](QDialog* d) { Press(d, "2"); });  // OK refused it
      ASSERT_TRUE(frame->ExecuteCommand(c.command));
      EXPECT_GT(moved, 0);
      EXPECT_EQ(script.steps.size(), 1u);
      // What the run says afterwards (a span too short for a delay) is its
      // own; no value is refused.
      for (const std::string& said : user.messages) EXPECT_FALSE(said.starts_with("Please enter")) << said;
      EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
    }
}

// OK with what each dialog shows, on a wave shorter than one analysis
// block, in place and into a copy, after an Escape that closed a menu:
// processed without a question (the span's start kept) or refused with a
// message and the wave's bytes kept.
TEST_F(EffectsSweepDriveTest, AShortWaveIsProcessedOrRefusedWithAMessage) {
  TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
  TheSettings.Flags2 |= 0x2;  // the note on copies into a wave is effects_drive_test's
  struct Road {
    const char* effect;
    int command;
    const char* dialog;
    const char* copy;  // the Create Copy box
  } roads[] = {
      {"Echo", 32919, "111", nullptr},
      {"Fast Reverb", 32920, "117", nullptr},
      {"Simple Filter", 32936, "118", nullptr},
      {"Resample", 32918, "110", nullptr},
      {"Parametric Equalizer", 32998, "153", "302"},
      {"Graphic Equalizer", 33005, "1538", "308"},
      {"Compressor / Expander", 33053, "169", "302"},
      {"Convolution", 33276, "1558", "306"},
      {"Room Simulation", 33277, "1560", "306"},
      {"FFT Filter", 226, "226", "302"},
  };
  int i = 0;
  for (const Road& r : roads)
    for (bool copy : {false, true}) {
      if (copy && !r.copy) continue;
      SCOPED_TRACE(std::string(r.effect) + (copy ? ", into a copy" : ", in place"));
      std::string file;
      ProjektInfo* p = OpenWave("short" + std::to_string(i++) + ".wav", 1000, &file);
      ASSERT_NE(p, nullptr);
      const uint64_t sum = Checksum(file);
      const std::vector<float> before = Values(p);
      Activate(p);
      p->pi_RangeInfo.ri_Left = 100;
      p->pi_RangeInfo.ri_Right = 900;
      QTest::keyClick(frame, Qt::Key_Escape);  // closing a menu, say
      User user;
      user.failOnUnexpected = false;
      user.answer = [&](QDialog* d) {
        if (d->objectName() != r.dialog) return false;
        if (r.copy) d->findChild<QCheckBox*>(r.copy)->setChecked(copy);
        QTimer::singleShot(0, d, [d] { Press(d, "1"); });
        return true;
      };
      ASSERT_TRUE(frame->ExecuteCommand(r.command));
      EXPECT_TRUE(user.questions.empty());
      const std::vector<float> after = Values(p);
      ASSERT_GE(after.size(), 200u);
      EXPECT_TRUE(std::equal(after.begin(), after.begin() + 200, before.begin()));
      // A message with a copy written is the FFT filter's word on its
      // analysis, which the run goes on without.
      if (!user.messages.empty() && after.size() == before.size()) {
        EXPECT_EQ(after, before) << user.messages.front();
        EXPECT_EQ(Checksum(file), sum);
      }
      EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
    }
}

// Fast Reverb and Simple Filter on a float project (Edit > Convert
// Bitresolution > To 24 Bit), and Convolution on an 8-bit wave: processed,
// or refused with the 16-bit message before any undo copy, the data (and the
// wave's bytes) as they were.
TEST_F(EffectsSweepDriveTest, FloatAndEightBitProjectsAreProcessedOrRefusedBeforeTheUndoCopy) {
  TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
  std::string wave;
  ProjektInfo* take = OpenWave("take.wav", 12000, &wave);
  ASSERT_NE(take, nullptr);
  Activate(take);
  ASSERT_TRUE(frame->ExecuteCommand(kToFloat));
  ProjektInfo* floats = nullptr;
  for (CTevMDIChildWnd* w : frame->ProjektWindows())
    if (SampleInfo* t = GetTrack(w->Doc()->Projekt(), 0); t && t->si_BytesPerSample == 4) floats = w->Doc()->Projekt();
  ASSERT_NE(floats, nullptr);
  const std::string eight = WriteStereoWave8(program->Home().Work() + "eight.wav", 12000);
  ASSERT_FALSE(eight.empty());
  ProjektInfo* bytes = OpenProjektByName(eight, 0, 1);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(GetTrack(bytes, 0)->si_Bits, 8);
  struct Case {
    const char* name;
    ProjektInfo* p;
    std::string file;  // its wave, or "" when it has none
    int command;
    const char* dialog;  // nullptr: refused before its dialog
    bool processed;
  } cases[] = {
      {"Simple Filter on floats", floats, "", 32936, "118", true},
      {"Fast Reverb on floats", floats, "", 32920, nullptr, false},
      {"Convolution on 8 bits", bytes, eight, 33276, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Activate(c.p);
    c.p->pi_RangeInfo.ri_Left = 1000;
    c.p->pi_RangeInfo.ri_Right = 9000;
    const uint64_t sum = Checksum(c.file);
    const std::vector<float> before = Values(c.p);
    const int32_t changes = c.p->pi_Changes;
    const bool undo = frame->QueryCommandState(kEditUndo).Enabled();
    User user;
    bool shown = false;
    user.answer = [&](QDialog* d) {
      if (!c.dialog || d->objectName() != c.dialog) return false;
      shown = true;
      if (c.command == 32936) {
        d->findChild<QLineEdit*>("208")->setText("1000");
        d->findChild<QCheckBox*>("216")->setChecked(true);
      }
      QTimer::singleShot(0, d, [d] { Press(d, "1"); });
      return true;
    };
    ASSERT_TRUE(frame->ExecuteCommand(c.command));
    EXPECT_EQ(shown, c.dialog != nullptr);
    const std::vector<float> after = Values(c.p);
    if (c.processed) {
      EXPECT_TRUE(user.messages.empty());
      EXPECT_NE(after, before);
      EXPECT_TRUE(std::equal(after.begin(), after.begin() + 2000, before.begin()));
      EXPECT_TRUE(frame->QueryCommandState(kEditUndo).Enabled());
      continue;
    }
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_TRUE(user.messages[0].starts_with(kSixteenBitsOnly)) << user.messages[0];
    EXPECT_EQ(after, before);
    EXPECT_EQ(c.p->pi_Changes, changes);
    EXPECT_EQ(Checksum(c.file), sum);
    EXPECT_EQ(frame->QueryCommandState(kEditUndo).Enabled(), undo);
    EXPECT_TRUE(user.unexpected.empty());
  }
}

}  // namespace
