// The Range Editor's rules: each field read in its unit and applied to the
// selection at once, with the edges held inside the project and in order.
#include "edit/range_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sys/number_text.h"
#include "tests/edit/edit_fixture.h"

namespace {

using namespace edit;

class RangeEditorTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    vip->pi_Tempo = 120.0;
    vip->pi_BarNumerator = 4;
    vip->pi_BarDenominator = 4;
    vip->pi_TicksPerBeat = 96;
    SmpteFrameRate = 25;
    Select(10000, 30000);
  }
  const RangeInfo& R() const { return vip->pi_RangeInfo; }
};

TEST_F(RangeEditorTest, OpensOnTheSelectionInEveryUnit) {
  RangeEditor e(vip);
  EXPECT_EQ(e.Text(kRangeStart, kUnitSamples), "10.000");
  EXPECT_EQ(e.Text(kRangeLength, kUnitSamples), "20.000");
  EXPECT_EQ(e.Text(kRangeEnd, kUnitSamples), "30.000");
  EXPECT_EQ(e.Text(kRangeLength, kUnitMs), "453 ms");
  EXPECT_EQ(e.Text(kRangeStart, kUnitBars), "001:01:043");
  EXPECT_EQ(e.Text(kRangeLength, kUnitBars), "000:00:087");
}

TEST_F(RangeEditorTest, EachRowHoldsItsEdgeInsideTheProjectAndInOrder) {
  // The German marks, in which the samples fields' dots group thousands.
  ScopedNumberMarks german({',', '.'});
  const struct {
    const char* what;
    int row, unit;
    const char* text;
    int32_t left, right;
    const char* lengthShown;
  } rows[] = {
      {"start in samples", kRangeStart, kUnitSamples, "1.234", 1234, 30000, "28.766"},
      {"start after the end is refused", kRangeStart, kUnitSamples, "50.000", 10000, 30000, "20.000"},
      {"end before the start is refused", kRangeEnd, kUnitSamples, "5", 10000, 30000, "20.000"},
      {"end equal to the start", kRangeEnd, kUnitSamples, "10.000", 10000, 10000, "0"},
      {"end beyond the project stops at its end", kRangeEnd, kUnitMs, "9.999.999 ms", 10000, 100000, "90.000"},
      {"length in ms", kRangeLength, kUnitMs, "1.000 ms", 10000, 54100, "44.100"},
      {"length past the end is shortened", kRangeLength, kUnitSamples, "999.999", 10000, 100000, "90.000"},
      {"start as a bar position", kRangeStart, kUnitBars, "001:02:000", 22050, 30000, "7.950"},
      {"length in bars", kRangeLength, kUnitBars, "000:01:000", 10000, 32050, "22.050"},
      {"end in SMPTE", kRangeEnd, kUnitSmpte, "00:01:00", 10000, 44100, "34.100"},
      {"19 digits", kRangeEnd, kUnitSamples, "9999999999999999999", 10000, 100000, "90.000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Select(10000, 30000);
    RangeEditor e(vip);
    const int boxes = ui->CountText("left as it was");
    e.FieldDone(row.row, row.unit, row.text);
    const bool refused = std::string(row.what).find("refused") != std::string::npos;
    EXPECT_EQ(ui->CountText("left as it was"), boxes + (refused ? 1 : 0));
    if (refused) EXPECT_EQ(e.Text(row.row, row.unit), RangeEditor(vip).Text(row.row, row.unit));
    EXPECT_EQ(R().ri_Left, row.left);
    EXPECT_EQ(R().ri_Right, row.right);
    EXPECT_EQ(e.Start(), row.left);
    EXPECT_EQ(e.End(), row.right);
    EXPECT_EQ(e.Text(kRangeLength, kUnitSamples), row.lengthShown);
  }
}

// A field passed without a change is not read back: its coarser unit would
// move the edge (1001 samples show as 22 ms, read back as 970).
TEST_F(RangeEditorTest, TabbingThroughUnchangedFieldsKeepsTheSelectionExactly) {
  Select(1001, 88237);
  RangeEditor e(vip);
  for (int row : {kRangeStart, kRangeLength, kRangeEnd})
    for (int unit = 0; unit < 4; ++unit) e.FieldDone(row, unit, e.Text(row, unit));
  EXPECT_EQ(R().ri_Left, 1001);
  EXPECT_EQ(R().ri_Right, 88237);
  // Typed in anew, the same text is read: the millisecond start is 970.
  e.FieldDone(kRangeStart, kUnitMs, "22");
  EXPECT_EQ(R().ri_Left, 970);
  EXPECT_EQ(e.Text(kRangeStart, kUnitSamples), "970");
}

}  // namespace
