/*
 * Gives each test a fresh real directory; the helpers reach it through the standard library, so
 * results are checked independently of the layer under test.
 */
#pragma once
// A temporary folder and scripted services for the file layer's tests; the
// layer's global state is reset before and after each test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/file/file.h"
#include "tests/support/scripted_ui.h"

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFileLayerState();
    ui = std::make_unique<ScriptedUi>();
    std::string templ = (std::filesystem::temp_directory_path() / "tess-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    // The slash lets Path() simply append a name.
    dir = templ + "/";
  }
  void TearDown() override {
    // A failed ASSERT can leave a test's local instrumentation installed after its scope ended.
    SetFileInstrumentation(nullptr);
    std::error_code ec;
    // Entries cannot be removed from a folder its owner may not write or search.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
    ui.reset();
    ResetFileLayerState();
  }

  std::string Path(const std::string& name) const { return dir + name; }

  void Make(const std::string& name, const std::string& contents = "data") const {
    // Replaces existing contents; the temporary stream closes, and so flushes, at the statement's
    // end.
    std::ofstream(Path(name), std::ios::binary) << contents;
  }

  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Has(const std::string& name) const {
    std::error_code ec;
    // Links are not followed, so a dangling one still counts.
    return std::filesystem::exists(std::filesystem::symlink_status(Path(name), ec));
  }

  std::unique_ptr<ScriptedUi> ui;
  std::string dir;
};
