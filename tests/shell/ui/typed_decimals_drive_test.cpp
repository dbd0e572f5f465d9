// Decimal numbers as a user types them, under a German locale (decimal
// comma, thousands dot) and under C (decimal point, no grouping): the Range
// Editor's millisecond fields take a fraction, show a whole count in the
// locale's form, and refuse an end typed before the start; Normalize applies
// the percent typed (not the whole dB its level field shows) and opens again
// at it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "platform/sys/number_text.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr NumberMarks kGerman{',', '.'};
constexpr NumberMarks kC{'.', 0};

// The field left as a user leaves it: focus, all selected, typed, Tab.
void TypeInto(QLineEdit* field, const std::string& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, QString::fromStdString(text));
  emit field->editingFinished();
}

class TypedDecimalsDriveTest : public ProgramDriveTest {
 protected:
  TypedDecimalsDriveTest() : ProgramDriveTest("typed_decimals") {}
  User user;
};

// At 44100 Hz a millisecond is 44.1 samples (a fraction of one truncated);
// each case starts from a selection and types one field of the Range Editor
// (none: only what it shows is read).
TEST_F(TypedDecimalsDriveTest, RangeEditorMillisecondsTakeTheLocalesDecimalsAndRefuseAnEndBeforeTheStart) {
  ProjektInfo* p = Open("range.wav", 200000, [](int32_t i) { return std::pair<int16_t, int16_t>(i % 100, 0); });
  ASSERT_NE(p, nullptr);
  struct Case {
    const char* what;
    NumberMarks marks;
    int32_t left0, right0;
    const char* field;  // Field<row><unit>: row 0 start, 2 end; unit 1 ms
    const char* typed;
    int32_t left, right;
    const char* endShown;  // the end's millisecond field afterwards
    bool refused;
  };
  const Case cases[] = {
      {"German decimal comma", kGerman, 0, 88200, "Field21", "100,5", 0, 4432, "100 ms", false},
      {"C decimal point", kC, 0, 88200, "Field21", "100.5", 0, 4432, "100 ms", false},
      {"German, grouped with a unit", kGerman, 44100, 88200, "Field21", "1.100,5 ms", 44100, 48532, "1.100 ms", false},
      {"C start with a comma", kC, 44100, 88200, "Field01", "1,5", 66, 88200, "2000 ms", false},
      {"German start", kGerman, 44100, 88200, "Field01", "1,5", 66, 88200, "2.000 ms", false},
      {"C shows a count ungrouped", kC, 0, 44277, nullptr, nullptr, 0, 44277, "1004 ms", false},
      {"German shows it grouped", kGerman, 0, 44277, nullptr, nullptr, 0, 44277, "1.004 ms", false},
      {"C end before the start", kC, 44100, 88200, "Field21", "500", 44100, 88200, "2000 ms", true},
      {"German start behind the end", kGerman, 44100, 88200, "Field01", "2.500", 44100, 88200, "2.000 ms", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedNumberMarks marks(c.marks);
    p->pi_RangeInfo.ri_Left = c.left0;
    p->pi_RangeInfo.ri_Right = c.right0;
    user.messages.clear();
    DialogSteps steps;
    steps.Drive(user, "RangeEditor");
    std::string endShown;
    if (c.field) steps.steps.push_back([&](QDialog* d) { TypeInto(d->findChild<QLineEdit*>(c.field), c.typed); });
    steps.steps.push_back([&](QDialog* d) {
      endShown = d->findChild<QLineEdit*>("Field21")->text().toStdString();
      d->accept();
    });
    ASSERT_TRUE(app->Frame()->ExecuteCommand(32937));  // Range > Range Editor...
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, c.left);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, c.right);
    EXPECT_EQ(endShown, c.endShown);
    if (c.refused) {
      ASSERT_EQ(user.messages.size(), 1u);
      EXPECT_NE(user.messages[0].find("left as it was"), std::string::npos) << user.messages[0];
    } else {
      EXPECT_TRUE(user.messages.empty());
    }
  }
}

// 70.5 % of full scale on a tone whose peak is 16000: 23100.7, where a whole
// dB below full scale (70.79 %) would give 23196.
TEST_F(TypedDecimalsDriveTest, NormalizeAppliesTheTypedPercentAndOpensAgainAtIt) {
  ProjektInfo* p = Open("normalize.wav", 20000, [](int32_t i) {
    const auto v = static_cast<int16_t>(std::lround(16000 * std::sin(i * 0.05)));
    return std::pair<int16_t, int16_t>(v, v);
  });
  ASSERT_NE(p, nullptr);
  TheSettings.UndoFunctionFlags = 0;  // in place
  for (const auto& [marks, text] : {std::pair{kGerman, "70,5"}, std::pair{kC, "70.5"}}) {
    const char* typed = text;
    SCOPED_TRACE(typed);
    ScopedNumberMarks scoped(marks);
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = 20000;
    const std::vector<int16_t> before = StereoFrames(p, 0, 20000);
    int peakBefore = 0;
    for (int16_t v : before) peakBefore = std::max(peakBefore, std::abs(int{v}));
    std::string levelShown;
    user.answer = [&](QDialog* d) {
      if (d->objectName() != "105") return false;
      TypeInto(d->findChild<QLineEdit*>("127"), typed);
      // Passed through on the way to OK, as Tab takes a user.
      auto* level = d->findChild<QLineEdit*>("466");
      levelShown = level->text().trimmed().toStdString();
      level->setFocus();
      emit level->editingFinished();
      QTest::mouseClick(d->findChild<QPushButton*>("1"), Qt::LeftButton);
      return true;
    };
    ASSERT_TRUE(app->Frame()->ExecuteCommand(32873));  // Effects > Normalize > Normalize File
    EXPECT_EQ(levelShown, "-3");
    int peak = 0;
    for (int16_t v : StereoFrames(p, 0, 20000)) peak = std::max(peak, std::abs(int{v}));
    // Each value scaled by 70.5 % of full scale over the old peak.
    EXPECT_NEAR(peak, 0.705 * 32767 / peakBefore * peakBefore, 1.0);
    EXPECT_FLOAT_EQ(TheSettings.NormFaktor, 70.5f);

    // Opened again, the percent field holds what was typed.
    std::string reopened;
    user.answer = [&](QDialog* d) {
      if (d->objectName() != "105") return false;
      reopened = d->findChild<QLineEdit*>("127")->text().toStdString();
      QTest::mouseClick(d->findChild<QPushButton*>("2"), Qt::LeftButton);
      return true;
    };
    app->Frame()->ExecuteCommand(32873);
    EXPECT_EQ(reopened, "70.50");
  }
}

}  // namespace
