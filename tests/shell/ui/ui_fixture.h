#pragma once
// Each window test runs with its own temporary profile, data folder and
// runtime folder, a fresh core, and the fakes cleared. FrameTest adds a main
// frame whose project windows are real while every question is scripted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/shell/ui/fakes.h"
#include "tests/support/scripted_ui.h"

class CMainFrame;

class ShellUiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string tempDir;
};

// Scripted answers, real windows and a real status bar.
class FrameUi : public ScriptedUi {
 public:
  CMainFrame* frame = nullptr;
  bool OpenProjektWindow(ProjektInfo* projekt, bool minimised) override;
  bool CloseProjektWindow(ProjektInfo* projekt) override;
  void ShowStatusText(int pane, const std::string& text) override;
};

class FrameTest : public ShellUiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  CMainFrame* frame = nullptr;
  std::unique_ptr<FrameUi> ui;
};
