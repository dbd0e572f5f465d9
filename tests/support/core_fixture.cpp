#include "tests/support/core_fixture.h"

#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/state/state.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"

void CoreTest::SetUp() {
  ResetMessageQueue();
  ResetAllState();
  service::ResetAll();
  ui = std::make_unique<ScriptedUi>();
  ASSERT_EQ(InitSampleBase(), 1);
}

void CoreTest::TearDown() {
  ResetAllState();
  service::ResetAll();
  ResetMessageQueue();
  ui.reset();
}
