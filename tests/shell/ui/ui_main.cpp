// GoogleTest inside a QApplication on the offscreen platform. A binary built
// with TESS_TEST_SCREEN_WIDTH and TESS_TEST_SCREEN_HEIGHT gets one screen of
// that size (the platform's own is 800 by 800), so that the placement of
// windows is tested on a screen a user has.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/sys/sys.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#if defined(TESS_TEST_SCREEN_WIDTH) && defined(TESS_TEST_SCREEN_HEIGHT)
  std::string config;
  if (std::string(std::getenv("QT_QPA_PLATFORM")) == "offscreen") {
    config = "/tmp/tess-screen-" + std::to_string(getpid()) + ".json";
    std::ofstream(config) << "{\"screens\":[{\"name\":\"test\",\"x\":0,\"y\":0,\"width\":"
                          << TESS_TEST_SCREEN_WIDTH << ",\"height\":" << TESS_TEST_SCREEN_HEIGHT
                          << ",\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}\n";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  }
#endif
#if defined(TESS_TEST_SCALE_FACTOR)
  // Large fonts, as a user's QT_SCALE_FACTOR gives them.
  setenv("QT_SCALE_FACTOR", TESS_TEST_SCALE_FACTOR, 1);
#endif
  QApplication app(argc, argv);
#if defined(TESS_TEST_SCREEN_WIDTH) && defined(TESS_TEST_SCREEN_HEIGHT)
  if (!config.empty()) unlink(config.c_str());
#endif
  MarkUiThread();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
