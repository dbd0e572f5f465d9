#include "tests/support/core_fixture.h"

#include "model/base/samplebase.h"
#include "model/base/start_flags.h"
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
  // The program never runs with the bare defaults: its start forces some
  // bits of "Flags" (greying unavailable commands among them).
  ForceStartFlags(TheSettings);
}

void CoreTest::TearDown() {
  ResetAllState();
  service::ResetAll();
  ResetMessageQueue();
  ui.reset();
}
