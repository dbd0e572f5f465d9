// The language commands: only the user-interface thread's message category
// changes; numbers and the other threads keep the process's locale; a locale
// the machine lacks is refused with its message and changes nothing.
#include "shell/thread_locale.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <cstdio>
#include <string>
#include <thread>

#include "shell/commands.h"
#include "tests/support/core_fixture.h"

namespace {

std::string MessagesName() { return nl_langinfo(_NL_LOCALE_NAME(LC_MESSAGES)); }
std::string NumericName() { return nl_langinfo(_NL_LOCALE_NAME(LC_NUMERIC)); }
std::string Half() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  return text;
}

class ThreadLocaleTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    FillLocaleCommands(table);
    numeric = NumericName();
    messages = MessagesName();
  }
  CommandTable table{"document"};
  std::string numeric, messages;
};

TEST_F(ThreadLocaleTest, OnlyThisThreadsMessagesChange) {
  EnglishLocaleName() = "C.UTF-8";
  ASSERT_TRUE(RouteCommand({&table}, 33239));
  EXPECT_EQ(MessagesName(), "C.UTF-8");
  EXPECT_EQ(NumericName(), numeric);
  EXPECT_EQ(Half(), "0.5");
  std::string other;
  std::thread([&] { other = MessagesName(); }).join();
  EXPECT_EQ(other, messages);
  EXPECT_EQ(ui->Ids().size(), 0u);
  // Where the machine has German, numbers still keep their point.
  GermanLocaleName() = "de_DE.UTF-8";
  if (RouteCommand({&table}, 33240) && ui->Ids().empty()) {
    EXPECT_EQ(MessagesName(), "de_DE.UTF-8");
    EXPECT_EQ(Half(), "0.5");
  }
}

TEST_F(ThreadLocaleTest, AMissingLocaleIsRefusedAndChangesNothing) {
  EnglishLocaleName() = "xx_NOWHERE.UTF-8";
  ASSERT_TRUE(RouteCommand({&table}, 33239));
  EXPECT_EQ(ui->CountText("Keine englsche Sprache"), 1);
  EXPECT_EQ(MessagesName(), messages);
  GermanLocaleName() = "yy_NOWHERE.UTF-8";
  ASSERT_TRUE(RouteCommand({&table}, 33240));
  EXPECT_EQ(ui->CountText("Keine deutsche Sprache"), 1);
  EXPECT_EQ(MessagesName(), messages);
}

}  // namespace
