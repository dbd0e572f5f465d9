// Room Simulator and Convolution as a user meets them on the real main
// window: a stereo take and a stereo impulse wave opened, a span selected,
// the effect's window answered (the impulse picked, Preview heard, a value
// changed, Create Copy cleared, OK) changes the span and only it, and
// Edit > Undo brings the data back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effects/convolution.h"
#include "effects/effect_types.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/soundfile/openfile.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr int kConvolution = 33276, kRoomSim = 33277, kEditUndo = 32968;

// A decaying cosine: frame 0 is 30000, the envelope has fallen to about 11036 at frame 60 and to
// about 39 at frame 399, the last one used. The right channel is inverted at half the level, so
// the two channels differ.
std::pair<int16_t, int16_t> ImpulseFrame(int32_t i) {
  const int16_t v = static_cast<int16_t>(30000 * std::exp(-i / 60.0) * std::cos(i * 0.7));
  return {v, static_cast<int16_t>(-v / 2)};
}

class RoomDriveTest : public ProgramDriveTest {
 protected:
  RoomDriveTest() : ProgramDriveTest("room_drive") {}

  // Runs the command on a fresh take, answering the dialog with change().
  void Drive(int command, const char* dialog, const std::function<void(QDialog*)>& change) {
    const int32_t frames = 12000;
    ProjektInfo* take = Open("take.wav", frames, TakeFrame);
    ASSERT_NE(take, nullptr);
    // Opened after the take, which is why the take is activated again before the command runs.
    ProjektInfo* impulse = Open("impulse.wav", 400, ImpulseFrame);
    ASSERT_NE(impulse, nullptr);
    const QString impulseName = QString::fromStdString(impulse->pi_Name);
    ASSERT_NO_FATAL_FAILURE(Activate(take));
    // Both settings are needed for the undo at the end: without a copy of the old data there would
    // be nothing to bring back.
    TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
    TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
    take->pi_RangeInfo.ri_Left = 1000;
    take->pi_RangeInfo.ri_Right = 5000;
    ASSERT_TRUE(app->Frame()->QueryCommandState(command).Enabled());
    // Track 0 holds both channels interleaved, so the count is 2 * 12000 = 24000 values.
    const std::vector<int16_t> before = TrackValues(GetTrack(take, 0), 0, 2 * frames);

    // Each flag starts at the value that fails its check, so a dialog that never appears cannot
    // pass unnoticed.
    bool offeredTake = true, played = false;
    user.answer = [&](QDialog* d) {
      if (d->objectName() != dialog) return false;
      auto* list = Control<QComboBox>(d, 319);
      // findText gives -1 for a missing entry. The take being edited must not be in the list of
      // impulses.
      offeredTake = list->findText(QString::fromStdString(take->pi_Name)) >= 0;
      list->setCurrentIndex(list->findText(impulseName));
      // Runs before Preview, so both the preview and the final OK work with the changed value.
      change(d);
      Control<QPushButton>(d, 3)->click();  // Preview: computed and played
      played = IsPlaying == 1;
      Control<QPushButton>(d, 3)->click();  // and stopped
      // With Create Copy cleared the result goes into the take itself, which the comparisons below
      // read.
      Control<QCheckBox>(d, 306)->setChecked(false);
      Control<QPushButton>(d, 1)->click();
      return true;
    };
    ASSERT_TRUE(app->Frame()->ExecuteCommand(command));
    EXPECT_FALSE(offeredTake);
    EXPECT_TRUE(played);
    // The length stays the same: the 400 frames of the impulse add no tail to the take.
    EXPECT_EQ(take->pi_Size, frames);
    const std::vector<int16_t> after = TrackValues(GetTrack(take, 0), 0, 2 * frames);
    // Frames 1000 to 5000 are the values 2000 to 10000. This part must differ, and the two parts
    // around it must be equal.
    EXPECT_NE(std::vector<int16_t>(after.begin() + 2000, after.begin() + 10000),
              std::vector<int16_t>(before.begin() + 2000, before.begin() + 10000));
    EXPECT_EQ(std::vector<int16_t>(after.begin(), after.begin() + 2000),
              std::vector<int16_t>(before.begin(), before.begin() + 2000));
    EXPECT_EQ(std::vector<int16_t>(after.begin() + 10000, after.end()),
              std::vector<int16_t>(before.begin() + 10000, before.end()));

    const std::string name = take->pi_Name;
    ASSERT_NO_FATAL_FAILURE(Activate(take));
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kEditUndo));
    // Looked up by name, because after the undo the old data may belong to another project than
    // the one take points to.
    ProjektInfo* restored = FindProjekt(name.c_str(), 1);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(TrackValues(GetTrack(restored, 0), 0, 2 * frames), before);
    EXPECT_TRUE(user.unexpected.empty());
  }

  // The test framework builds a new fixture for each test, so answers and recorded messages do not
  // carry over.
  User user;
};

TEST_F(RoomDriveTest, RoomSimulatorChangesTheSpanAndUndoRestoresIt) {
  Drive(kRoomSim, "1560", [](QDialog* d) {
    Control<QRadioButton>(d, 376)->click();  // high
    auto* db = Control<QLineEdit>(d, 248);
    db->setText("6");
    // In Qt setText emits textChanged but not textEdited, so the signal is sent by hand to make
    // the value count as typed.
    emit db->textEdited("6");
  });
}

TEST_F(RoomDriveTest, ConvolutionChangesTheSpanAndUndoRestoresIt) {
  Drive(kConvolution, "1558", [](QDialog* d) {
    auto* db = Control<QLineEdit>(d, 248);
    db->setText("10");
    emit db->textEdited("10");
  });
}

// Opened on a VIP, "Play Original" plays the source of the selected object
// and stops it when pressed again.
TEST_F(RoomDriveTest, PlayOriginalOnAVipPlaysTheObjectsSource) {
  const std::string wave = WriteStereoWave16(program->Home().Work() + "take.wav", 20000, TakeFrame);
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  ProjektInfo* source = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(Open("impulse.wav", 400, ImpulseFrame), nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(vip));
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  // Play Original takes the source of the selected object, so one has to be selected before the
  // dialog opens.
  o->ple_Flags |= PLE_SELECTED;
  ASSERT_TRUE(app->Frame()->QueryCommandState(kRoomSim).Enabled());
  bool playedSource = false, stopped = false;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1560") return false;
    Control<QPushButton>(d, 330)->click();
    // Checked between the two clicks: the source has to be playing and the VIP itself must not be.
    playedSource = EngineIsProjektPlaying(source) && !EngineIsProjektPlaying(vip);
    Control<QPushButton>(d, 330)->click();
    stopped = IsPlaying == 0;
    Control<QPushButton>(d, 2)->click();
    return true;
  };
  app->Frame()->ExecuteCommand(kRoomSim);
  EXPECT_TRUE(playedSource);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(user.unexpected.empty());
}

// A level typed outside its range is refused at OK with the range message,
// the dialog staying open; a level inside it then runs.
TEST_F(RoomDriveTest, ConvolutionRefusesALevelOutsideItsRange) {
  ProjektInfo* take = Open("take.wav", 8000, TakeFrame);
  ProjektInfo* impulse = Open("impulse.wav", 400, ImpulseFrame);
  ASSERT_NE(take, nullptr);
  ASSERT_NE(impulse, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(take));
  // This test never undoes, so it needs no undo copy.
  TheSettings.UndoFunctionFlags = 0;
  take->pi_RangeInfo.ri_Left = 1000;
  take->pi_RangeInfo.ri_Right = 5000;
  const std::vector<int16_t> before = TrackValues(GetTrack(take, 0), 0, 16000);
  bool stayed = false;
  DialogSteps steps;
  steps.Drive(user, "1558");
  steps.steps.push_back([&](QDialog* d) {
    auto* list = Control<QComboBox>(d, 319);
    list->setCurrentIndex(list->findText(QString::fromStdString(impulse->pi_Name)));
    auto* db = Control<QLineEdit>(d, 248);
    db->setText("30");
    emit db->textEdited("30");
    Control<QPushButton>(d, 1)->click();  // the range message, answered by the user
  });
  // Runs after the refusal. The box must still show the rejected 30; 5 lies between -40 and 20, so
  // this OK goes through.
  steps.steps.push_back([&](QDialog* d) {
    auto* db = Control<QLineEdit>(d, 248);
    stayed = d->isVisible() && db->text() == "30";
    db->setText("5");
    emit db->textEdited("5");
    Control<QPushButton>(d, 1)->click();
  });
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kConvolution));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(user.messages, (std::vector<std::string>{"Please enter an integer between -40 and 20."}));
  // The accepted level is what the settings hold after the run, not the refused one.
  EXPECT_EQ(TheConvolutionSettings().cv_Db, 5);
  EXPECT_NE(TrackValues(GetTrack(take, 0), 0, 16000), before);
}

}  // namespace
