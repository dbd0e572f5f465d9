#include "tests/support/core_fixture.h"

#include "model/base/samplebase.h"
#include "platform/msg/msg.h"

void CoreTest::SetUp() {
  ResetMessageQueue();
  ResetCoreState();
  ui = std::make_unique<ScriptedUi>();
  ASSERT_EQ(InitSampleBase(), 1);
}

void CoreTest::TearDown() {
  ResetCoreState();
  ResetMessageQueue();
  ui.reset();
}
