/*
 * Checks a registry that hands out the installed implementation of an interface, or a default one
 * if none is installed. The registry outlives a single test, so the fixture resets it before and
 * after each one.
 */
#include "platform/sys/service.h"

#include <gtest/gtest.h>

namespace {

struct DefaultGreeter;
struct Greeter {
  static constexpr const char* kArea = "greeting";
  static constexpr const char* kName = "Greeter";
  using Default = DefaultGreeter;
  virtual ~Greeter() = default;
  virtual int Greet(int times) = 0;
};
struct DefaultGreeter final : Greeter {
  int Greet(int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};
struct LoudGreeter final : Greeter {
  int Greet(int times) override { return times * 2; }
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { service::ResetAll(); }
  void TearDown() override { service::ResetAll(); }
};

TEST_F(ServiceTest, DefaultAnswersNeutrallyAndIsNotedOnce) {
  EXPECT_EQ(Service<Greeter>::Get().Greet(3), 0);
  EXPECT_EQ(Service<Greeter>::Get().Greet(4), 0);
  // Two calls reached the default but leave one entry, made of the interface's area and the
  // method's name.
  EXPECT_EQ(service::DefaultsReached(), std::vector<std::string>{"greeting.Greet"});
  EXPECT_FALSE(service::IsInstalled("greeting"));
}

TEST_F(ServiceTest, InstalledImplementationAnswersUntilReset) {
  LoudGreeter loud;
  // Install gets the address of a local, so the reset below has to come before loud goes out of
  // scope; TearDown would run too late.
  Service<Greeter>::Install(&loud);
  EXPECT_TRUE(service::IsInstalled("greeting"));
  EXPECT_EQ(Service<Greeter>::Get().Greet(3), 6);
  EXPECT_TRUE(service::DefaultsReached().empty());
  bool listed = false;
  for (const auto& s : service::Slots())
    if (s.interfaceName == "Greeter") listed = s.installed && s.area == "greeting";
  EXPECT_TRUE(listed);

  service::ResetAll();
  EXPECT_FALSE(service::IsInstalled("greeting"));
  EXPECT_EQ(Service<Greeter>::Get().Greet(3), 0);
}

}  // namespace
