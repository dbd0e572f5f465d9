/*
 * Runs the format dialogs against scripted answers. A test queues answers with ui->AnswerChoice,
 * the Ask functions use them up in order, and ui->choiceRequests then shows what each dialog was
 * opened with. A dialog that finds no answer left counts as cancelled.
 */
#include "model/soundfile/formatchoice.h"

#include <gtest/gtest.h>

#include "tests/support/core_fixture.h"

namespace {

class FormatChoice : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The import choice lives in this global between calls; zero makes the first dialog's offer
    // independent of earlier tests.
    ImportFormatWord = 0;
  }
};

TEST_F(FormatChoice, ImportDialogOffersTheLastChoice) {
  ui->AnswerChoice(std::vector<int>{IMPORT_16BE, 1, 0});
  EXPECT_EQ(AskImportFormat(), IMPORT_16BE | IMPORT_STEREO);
  EXPECT_EQ(AskImportFormat(), -1);  // cancelled: the word stays
  EXPECT_EQ(ImportFormatWord, IMPORT_16BE | IMPORT_STEREO);
  ASSERT_EQ(ui->choiceRequests.size(), 2u);
  EXPECT_EQ(ui->choiceRequests[0].dialogId, IDD_IMPORTFORMAT);
  EXPECT_EQ(ui->choiceRequests[0].members, (std::vector<int>{0, 0, 0}));  // 16-bit LE, mono, HD
  EXPECT_EQ(ui->choiceRequests[1].members, (std::vector<int>{IMPORT_16BE, 1, 0}));
}

TEST_F(FormatChoice, SmallDialogs) {
  ui->AnswerChoice(std::vector<int>{1});
  ui->AnswerChoice(std::nullopt);
  ui->AnswerChoice(std::vector<int>{0});
  ui->AnswerChoice(std::vector<int>{11});
  EXPECT_EQ(AskExportByteOrder(), 1);
  EXPECT_EQ(AskExport8BitSign(), -1);
  EXPECT_EQ(AskExport8BitSign(), 0);
  // The dialog's member is the resolution less one: the answer 11 means 12 bits, and 16 is offered
  // as 15.
  EXPECT_EQ(AskBitResolution(16), 12);
  EXPECT_EQ(ui->choiceRequests[3].dialogId, IDD_BITRESOLUTION);
  EXPECT_EQ(ui->choiceRequests[3].members, std::vector<int>{15});  // "16" selected
  EXPECT_EQ(ui->choiceRequests[1].dialogId, IDD_EXPORTSIGN);
}

TEST_F(FormatChoice, SaveInFormatKeepsTheCurrentColumn) {
  FormatColumn current{1, LAYOUT_LR, 1};
  FormatColumn chosen;
  // The dialog would give back changed current values: they are not taken.
  ui->AnswerChoice(std::vector<int>{0, LAYOUT_STEREO, 0, LAYOUT_MONO, 0, 0});
  ASSERT_TRUE(AskSaveInFormat(current, &chosen));
  // Member 1 is the layout to choose and member 3 the current one, which is why the answer's
  // LAYOUT_MONO has no effect.
  EXPECT_EQ(ui->choiceRequests[0].members,
            (std::vector<int>{1, LAYOUT_LR, 1, LAYOUT_LR, 1, 1}));
  EXPECT_EQ(chosen.layout, LAYOUT_STEREO);
  EXPECT_EQ(chosen.storage, 0);
  EXPECT_EQ(chosen.wave, 1);  // passes through
  EXPECT_FALSE(AskSaveInFormat(current, &chosen));
}

}  // namespace
