#include "shell/commands.h"

#include "platform/sys/service.h"
#include "shell/services/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Chain {
  CommandTable view{"view"}, doc{"doc"}, child{"child"}, frame{"frame"}, app{"app"};
  std::vector<std::string> ran;
  CommandChain All() const { return {&view, &doc, &child, &frame, &app}; }
  CmdHandler Log(const std::string& who) {
    return [this, who](int id) { ran.push_back(who + ":" + std::to_string(id)); };
  }
};

TEST(Commands, FirstTargetWithAHandlerTakesTheCommand) {
  Chain c;
  c.view.On(32787, c.Log("view"));
  c.doc.On(32787, c.Log("doc"));  // the document's empty handler of the same id
  c.frame.On(57651, c.Log("frame"));
  c.app.On(57651, c.Log("app"));
  EXPECT_TRUE(RouteCommand(c.All(), 32787));
  EXPECT_TRUE(RouteCommand(c.All(), 57651));
  EXPECT_EQ(c.ran, (std::vector<std::string>{"view:32787", "frame:57651"}));
  EXPECT_EQ(CommandOwner(c.All(), 32787), &c.view);
  // Without a project window, only frame and application see commands.
  EXPECT_FALSE(RouteCommand({nullptr, nullptr, nullptr, &c.frame, &c.app}, 32787));
}

TEST(Commands, DisabledCommandNeverRuns) {
  Chain c;
  bool enabled = false;
  c.doc.On(32804, c.Log("doc"), [&](CmdUI& ui) { ui.Enable(enabled); });
  EXPECT_FALSE(QueryCommand(c.All(), 32804).Enabled());
  EXPECT_FALSE(RouteCommand(c.All(), 32804));
  EXPECT_TRUE(c.ran.empty());
  enabled = true;
  EXPECT_TRUE(RouteCommand(c.All(), 32804));
  EXPECT_EQ(c.ran.size(), 1u);
}

TEST(Commands, UpdateRuleOfAnEarlierTargetDecidesForALaterHandler) {
  Chain c;
  // The document greys a command that the frame carries out.
  c.doc.OnUpdate(32909, [](CmdUI& ui) { ui.Enable(false); });
  c.frame.On(32909, c.Log("frame"));
  EXPECT_FALSE(RouteCommand(c.All(), 32909));
  // Check marks travel with the state; the handler still runs.
  c.doc.OnUpdate(32788, [](CmdUI& ui) { ui.SetCheck(1); });
  c.view.On(32788, c.Log("view"));
  CmdUI ui = QueryCommand(c.All(), 32788);
  EXPECT_TRUE(ui.Enabled());
  EXPECT_EQ(ui.Check(), 1);
  EXPECT_TRUE(RouteCommand(c.All(), 32788));
}

TEST(Commands, StatesWithoutRules) {
  Chain c;
  c.app.On(32781, c.Log("app"));
  c.app.On(32987, c.Log("app"), [](CmdUI&) {});  // a rule that leaves the state alone
  struct Case {
    int id;
    bool enabled;
    bool touched;
  } cases[] = {{32781, true, false}, {32987, true, false}, {12345, false, true}};
  for (const Case& k : cases) {
    CmdUI ui = QueryCommand(c.All(), k.id);
    EXPECT_EQ(ui.Enabled(), k.enabled) << k.id;
    EXPECT_EQ(ui.Check(), -1) << k.id;
  }
  EXPECT_FALSE(RouteCommand(c.All(), 12345));
}

// A command whose area is missing stays greyed whatever its rule says, and
// its key or button runs nothing, until the area installs; a command that
// does nothing by design stays greyed for good.
TEST(Commands, CommandsOfAMissingAreaAreGreyedUntilItInstalls) {
  service::ResetAll();
  struct Dialogs final : ShellDialogs {
    bool TipShowsAtStart() override { return false; }
    void RunTipOfTheDay() override {}
    void RunAboutDialog() override {}
    void RunSystemInformation() override {}
    void RunMemorySurvey() override {}
    void RunSystemSettings() override {}
  } dialogs;
  Chain c;
  c.app.On(32808, c.Log("app"), [](CmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(1);
  });
  c.app.On(33268, c.Log("app"));
  CmdUI ui = QueryCommand(c.All(), 32808);
  EXPECT_FALSE(ui.Enabled());
  EXPECT_EQ(ui.Check(), 1);
  EXPECT_FALSE(RouteCommand(c.All(), 32808));
  EXPECT_FALSE(RouteCommand(c.All(), 33268));
  Service<ShellDialogs>::Install(&dialogs);
  EXPECT_TRUE(RouteCommand(c.All(), 32808));
  EXPECT_FALSE(RouteCommand(c.All(), 33268));
  EXPECT_EQ(c.ran, std::vector<std::string>{"app:32808"});
  service::ResetAll();
}

TEST(Commands, RangesAndHandlersThatCloseTheirTable) {
  Chain c;
  c.app.OnRange(57616, 57631, c.Log("recent"));
  EXPECT_TRUE(RouteCommand(c.All(), 57620));
  EXPECT_FALSE(RouteCommand(c.All(), 57632));
  EXPECT_EQ(c.ran, std::vector<std::string>{"recent:57620"});
  auto* table = new CommandTable("closing");
  table->On(1, [&](int) { delete table; table = nullptr; });
  EXPECT_TRUE(RouteCommand({table}, 1));
  EXPECT_EQ(table, nullptr);
}

}  // namespace
