// File > Export Sample > Wave... onto a file the user write-protected, on the
// real main window from a fresh home: the question says that the file is
// protected, Cancel keeps it, and only the answer that names the protection
// replaces it (protected still). The superuser's writes are not stopped by
// the mode bits, so nothing else would.
#include <gtest/gtest.h>

#include <QApplication>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "model/project/projekt.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr int kExportWave = 33003;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(ExportDriveTest, AWaveExportedOntoAWriteProtectedFileReplacesItOnlyWhenTheUserSaysSoKnowingly) {
  RunningProgram program("export_protected", ProgramStart::NewUserGreeted);
  ASSERT_TRUE(program.Started());
  ProjektInfo* p = OpenStereoWave(program, "song.wav", 4410, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 300 - 150), static_cast<int16_t>(150 - i % 300)};
  });
  ASSERT_NE(p, nullptr);
  const std::string target = program.Home().Work() + "kept.wav";
  std::ofstream(target, std::ios::binary) << "the user's own file";
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);

  const struct {
    const char* press;
    bool replaced;
  } answers[] = {{"Cancel", false}, {"Replace protected file", true}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.press);
    User user;
    user.names = {target};
    user.presses = {a.press};
    ActivateWindowOf(program, p);
    ASSERT_TRUE(program.App().Frame()->ExecuteCommand(kExportWave));
    QApplication::processEvents();
    EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_NE(user.questions[0].find("is write-protected"), std::string::npos) << user.questions[0];
    const std::string bytes = Bytes(target);
    EXPECT_EQ(bytes.rfind("RIFF", 0) == 0, a.replaced);
    if (a.replaced) EXPECT_GE(bytes.size(), 44u + 4410u * 4u);
    EXPECT_EQ(Mode(target), 0444u);
  }
}

}  // namespace
