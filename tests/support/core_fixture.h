#pragma once
// A fresh core for every test: scripted services, a new global record with
// the settings a started program has, real clock and an empty message queue;
// everything is released afterwards so that tests run independently and the
// leak checker sees every byte back.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/scripted_ui.h"

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<ScriptedUi> ui;
};
