/*
 * Follows a message from its pieces to the handler, and checks the scrolling of the log
 * separately. MessageCallback joins the pieces into one text of limited length and passes it to
 * the installed ShellCdMessages service, here a recorder. ResultLog keeps its offsets at zero or
 * below, and its scroll calls return whether the offset changed.
 */
#include "shell/results_log.h"

#include <gtest/gtest.h>

#include "shell/fader.h"
#include "shell/services/cd_messages.h"
#include "tests/support/core_fixture.h"

namespace {

struct Handled final : ShellCdMessages {
  std::vector<std::pair<int, std::string>> calls;
  void HandleMsgCallback(int32_t type, const std::string& text) override { calls.push_back({type, text}); }
};

class ResultsLogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Service<ShellCdMessages>::Install(&handled);
  }
  Handled handled;
};

TEST_F(ResultsLogTest, PiecesJoinWithCrLfAndTheCallbackHandsThemOn) {
  // Empty and null pieces add nothing, a lone carriage return is removed, and the line feed
  // becomes CR LF.
  const MsgPiece pieces[] = {{0, "Track 1"}, {0, ""}, {0, nullptr}, {0, " wr\ritten\n"}};
  EXPECT_EQ(MessageCallback(2, pieces), 0);
  ASSERT_EQ(handled.calls.size(), 1u);
  EXPECT_EQ(handled.calls[0], (std::pair<int, std::string>{2, "Track 1 written\r\n"}));
  // No piece: nothing; only empty pieces: an empty text still goes on.
  EXPECT_EQ(MessageCallback(1, std::span<const MsgPiece>{}), 0);
  const MsgPiece empty[] = {{0, ""}};
  MessageCallback(0, empty);
  ASSERT_EQ(handled.calls.size(), 2u);
  EXPECT_EQ(handled.calls[1].second, "");
}

// 1021 characters plus CR LF make exactly 1023, so the pair fits and the c after it is cut. At
// 1022 the pair would need 1024, so it is dropped whole, and the c does not take the free place.
TEST_F(ResultsLogTest, TheTextIsCutAt1023CharactersAndALineFeedOnlyWhenItsPairFits) {
  const std::string long2000(2000, 'a');
  const MsgPiece cut[] = {{0, long2000.c_str()}, {0, "later"}};
  EXPECT_EQ(JoinMessagePieces(cut), std::string(1023, 'a'));
  const std::string at1021(1021, 'b');
  const MsgPiece fits[] = {{0, at1021.c_str()}, {0, "\nc"}};
  EXPECT_EQ(JoinMessagePieces(fits), at1021 + "\r\n");
  const std::string at1022(1022, 'b');
  const MsgPiece drops[] = {{0, at1022.c_str()}, {0, "\nc"}};
  EXPECT_EQ(JoinMessagePieces(drops), at1022);
}

TEST_F(ResultsLogTest, FiftyLinesScrollWithinTheirContent) {
  ResultLog log;
  int maxX = -1, maxY = -1;
  EXPECT_FALSE(log.ScrollVertical(SB_LINEDOWN, 0));  // nothing to scroll
  // Widths run from 80 to 129 and the heights add up to 800; the widest line sets the horizontal
  // range.
  for (int i = 0; i < 50; ++i) log.AddLine("line " + std::to_string(i), 80 + i, 16);
  log.Resize(100, 160, &maxX, &maxY);
  EXPECT_EQ(maxY, 50 * 16 - 160);
  EXPECT_EQ(maxX, 129 - 100);
  EXPECT_FALSE(log.ScrollVertical(SB_LINEUP, 0));  // already at the top
  EXPECT_TRUE(log.ScrollVertical(SB_LINEDOWN, 0));
  EXPECT_EQ(log.OffsetY(), -16);
  EXPECT_TRUE(log.ScrollVertical(SB_PAGEDOWN, 0));
  // A page is the window height: 16 + 160 = 176.
  EXPECT_EQ(log.OffsetY(), -176);
  EXPECT_TRUE(log.ScrollVertical(SB_BOTTOM, 0));
  EXPECT_EQ(log.OffsetY(), -(800 - 160));
  EXPECT_FALSE(log.ScrollVertical(SB_PAGEDOWN, 0));
  EXPECT_TRUE(log.ScrollVertical(SB_THUMBTRACK, 100));
  EXPECT_EQ(log.OffsetY(), -100);
  EXPECT_TRUE(log.ScrollVertical(SB_THUMBTRACK, 5000));  // clamped to the content
  EXPECT_EQ(log.OffsetY(), -640);
  EXPECT_TRUE(log.ScrollHorizontal(SB_LINEDOWN, 0));
  EXPECT_EQ(log.OffsetX(), -2);
  EXPECT_TRUE(log.ScrollHorizontal(SB_BOTTOM, 0));
  EXPECT_EQ(log.OffsetX(), -29);
  // A larger window pulls the offsets back so nothing empty shows.
  log.Resize(200, 700, &maxX, &maxY);
  // The offset was -640, but 700 of the 800 rows are now visible, leaving 100 to scroll. The
  // widest line, 129, fits in 200.
  EXPECT_EQ(log.OffsetY(), -100);  // 800 high in 700
  EXPECT_EQ(log.OffsetX(), 0);
  EXPECT_EQ(maxX, 0);
  log.Clear();
  EXPECT_TRUE(log.Empty());
  EXPECT_EQ(log.OffsetY(), 0);
}

}  // namespace
