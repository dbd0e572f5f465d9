#include "tests/support/core_fixture.h"

#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"

void CoreTest::SetUp() {
  ResetMessageQueue();
  ResetCoreState();
  service::ResetAll();
  ui = std::make_unique<ScriptedUi>();
  ASSERT_EQ(InitSampleBase(), 1);
}

void CoreTest::TearDown() {
  ResetCoreState();
  service::ResetAll();
  ResetMessageQueue();
  ui.reset();
}
