// Projects whose save cannot work where they are: every kind (HD, RAM, VIP,
// a wave opened in place) opened as a user opens it, in a folder the user may
// not write (as a real unprivileged user), on a file system mounted
// read-only, and from files of mode 0444. Each opens read-only and says why
// in one box naming the file or folder and the system's reason; nothing there
// changes. In a place that takes writes they open writable without a word.
#include "model/projfile/save_place.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/projfile/session.h"
#include "model/soundfile/wavchunks.h"
#include "tests/model/projfile_support.h"
#include "tests/support/other_user.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;

// The files of one folder by name, with their bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      out[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  return out;
}

// The names of the files of the first listing that changed or went (a wave's
// overview may come beside it where files can be made).
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : before)
    if (!after.count(name) || after.at(name) != bytes) names.push_back(name);
  return names;
}

// The file opened, and the project's name once open.
struct Kind {
  const char* file;
  const char* projekt;
};
constexpr Kind kKinds[] = {{"H.HDP", "H.HDP"}, {"R.RAP", "R.RAP"}, {"V.VIP", "V.VIP"}, {"W.WAV", "W.HDP"}};

class SavePlaceTest : public ProjfileTest {
 protected:
  // An HD project with its channel files, a RAM project, a VIP and a wave,
  // saved into dir and closed again.
  void MakeFiles(const std::string& dir) {
    ProjektInfo* hd = ProjektBuilder("H.HDP").Hd().Bits(16).Length(5000).Folder(dir).Make();
    ProjektInfo* ram = MakePhysical("R.RAP", 1, 5000, MEM_RAM, dir);
    ProjektInfo* vip = ProjektBuilder("V.VIP").Vip(9).Tracks(2).Length(1000).Folder(dir).Make();
    ASSERT_TRUE(hd && ram && vip);
    for (ProjektInfo* p : {hd, ram, vip}) {
      p->pi_HasFile = 1;
      ASSERT_EQ(SaveProjekt(p), 1) << p->pi_Name;
    }
    ASSERT_EQ(WriteWaveFile(dir + "W.WAV", ram), 1);
    CloseAll();
  }

  // Each kind opened by its name with the report asked for, as File > Open
  // and a session open it: read-only (or not, without a reason) with one box
  // holding the reason and the named place. Closed again, the folder holds
  // the same files with the same bytes.
  void OpenEach(const std::string& dir, int error, const std::map<std::string, std::string>& named) {
    const auto before = Files(dir);
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(kind.file);
      ui->shown.clear();
      ProjektInfo* p = OpenProjektByName(dir + kind.file, 0, 1);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->pi_Name, kind.projekt);
      std::vector<std::string> boxes;
      for (const auto& s : ui->shown)
        if (s.kind == ScriptedUi::Shown::Box) boxes.push_back(s.text);
      if (error == 0) {
        EXPECT_FALSE(p->pi_Flags & PIF_READONLY);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        continue;
      }
      EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
      ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
      EXPECT_NE(boxes[0].find(std::strerror(error)), std::string::npos) << boxes[0];
      EXPECT_NE(boxes[0].find(named.at(kind.file)), std::string::npos) << boxes[0];
      EXPECT_NE(boxes[0].find("read-only"), std::string::npos) << boxes[0];
    }
    CloseAll();
    EXPECT_EQ(Changed(before, Files(dir)), std::vector<std::string>{});
  }
};

TEST_F(SavePlaceTest, EveryKindInAPlaceThatTakesWritesOpensWritableUnasked) {
  const std::string dir = TempDir() + "ok/";
  fs::create_directories(dir);
  ASSERT_NO_FATAL_FAILURE(MakeFiles(dir));
  OpenEach(dir, 0, {});
}

// The user's own files (mode 0644) in their own folder of mode 0555: a save's
// new file cannot be made there, so every kind is read-only, the folder named.
TEST_F(SavePlaceTest, EveryKindInAFolderTheUserMayNotWriteOpensReadOnlyNamingTheFolder) {
  const std::string dir = TempDir() + "locked/";
  fs::create_directories(dir);
  ASSERT_NO_FATAL_FAILURE(MakeFiles(dir));
  ASSERT_EQ(::chmod(TempDir().c_str(), 0755), 0);
  GIVE_TO_UNPRIVILEGED_USER(TempDir());
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  std::map<std::string, std::string> named;
  for (const Kind& kind : kKinds) named[kind.file] = dir.substr(0, dir.size() - 1);
  RUN_AS_UNPRIVILEGED_USER([&] {
    // The overview of a wave in such a folder goes to the user's data folder.
    setenv("XDG_DATA_HOME", (TempDir() + "data").c_str(), 1);
    OpenEach(dir, EACCES, named);
  });
  ::chmod(dir.c_str(), 0755);
}

TEST_F(SavePlaceTest, EveryKindOnAFileSystemMountedReadOnlyOpensReadOnly) {
  SmallDisk disk(TempDir() + "disk", 4 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  ASSERT_NO_FATAL_FAILURE(MakeFiles(disk.Dir()));
  ASSERT_TRUE(disk.ReadOnly(true));
  setenv("XDG_DATA_HOME", (TempDir() + "data").c_str(), 1);
  std::map<std::string, std::string> named;
  for (const Kind& kind : kKinds) named[kind.file] = disk.Dir() + kind.file;
  // A wave's project file is not there yet: the folder it would be made in
  // is named.
  named["W.WAV"] = disk.Dir();
  OpenEach(disk.Dir(), EROFS, named);
  disk.ReadOnly(false);
  unsetenv("XDG_DATA_HOME");
}

// Files the user protected (mode 0444) in a folder that takes writes: a RAM
// project and a VIP as well as an HD project and a wave; the file is named.
TEST_F(SavePlaceTest, EveryKindOfAProtectedFileOpensReadOnlyNamingTheFile) {
  const std::string dir = TempDir() + "protected/";
  fs::create_directories(dir);
  ASSERT_NO_FATAL_FAILURE(MakeFiles(dir));
  std::map<std::string, std::string> named;
  for (const Kind& kind : kKinds) {
    named[kind.file] = dir + kind.file;
    ASSERT_EQ(::chmod((dir + kind.file).c_str(), 0444), 0);
  }
  OpenEach(dir, EACCES, named);
}

// A channel file the user protected, which the program may still hold open
// for writing (the superuser's may): the HD project opens read-only naming
// that file.
TEST_F(SavePlaceTest, AnHdProjectWithAProtectedChannelFileOpensReadOnlyNamingIt) {
  const std::string dir = TempDir() + "channel/";
  fs::create_directories(dir);
  ASSERT_NO_FATAL_FAILURE(MakeFiles(dir));
  const std::string channel = dir + "H.S0";
  ASSERT_TRUE(fs::exists(channel));
  ASSERT_EQ(::chmod(channel.c_str(), 0444), 0);
  ui->shown.clear();
  ProjektInfo* p = OpenProjektByName(dir + "H.HDP", 0, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  std::vector<std::string> boxes;
  for (const auto& shown : ui->shown)
    if (shown.kind == ScriptedUi::Shown::Box) boxes.push_back(shown.text);
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_NE(boxes[0].find(channel), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find(std::strerror(EACCES)), std::string::npos) << boxes[0];
  CloseAll();
}

// A VIP whose three sources lie in its own folder and a fourth in another:
// its open asks each folder once whether a save can make a file there (the
// probe file made and removed), not once per project, and every project
// still opens writable.
TEST_F(SavePlaceTest, AVipOpenAsksEachFolderOnceForItselfAndItsSources) {
  const std::string a = TempDir() + "a/", b = TempDir() + "b/";
  fs::create_directories(a);
  fs::create_directories(b);
  ProjektInfo* vip = ProjektBuilder("V.VIP").Vip(9).Tracks(2).Length(20000).Folder(a).Make();
  ASSERT_NE(vip, nullptr);
  const std::pair<const char*, std::string> sources[] = {{"S1.HDP", a}, {"S2.HDP", a}, {"S3.HDP", a}, {"S4.HDP", b}};
  int32_t at = 0;
  for (const auto& [name, dir] : sources) {
    ProjektInfo* s = ProjektBuilder(name).Hd().Bits(16).Length(5000).Folder(dir).Make();
    ASSERT_NE(s, nullptr);
    s->pi_HasFile = 1;
    ASSERT_EQ(SaveProjekt(s), 1) << name;
    AddObject(vip, 0, s, 0, 0, 4000, at);
    at += 4000;
  }
  vip->pi_HasFile = 1;
  ASSERT_EQ(SaveProjekt(vip), 1);
  CloseAll();

  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Removals watched too: two creations of one name in a row, unread, would
  // be told as one.
  const int wa = inotify_add_watch(watch, a.c_str(), IN_CREATE | IN_DELETE);
  const int wb = inotify_add_watch(watch, b.c_str(), IN_CREATE | IN_DELETE);
  ASSERT_TRUE(wa >= 0 && wb >= 0);
  ProjektInfo* opened = OpenProjektByName(a + "V.VIP", 0, 1);
  std::map<int, int> probes;
  alignas(inotify_event) char events[16384];
  for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;)
    for (char* e = events; e < events + got;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(e);
      if ((ev->mask & IN_CREATE) && ev->len && std::string(ev->name) == ".tessaroven-probe~") probes[ev->wd]++;
      e += sizeof(inotify_event) + ev->len;
    }
  ::close(watch);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(probes[wa], 1);
  EXPECT_EQ(probes[wb], 1);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 4);
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    EXPECT_FALSE(p->pi_Flags & PIF_READONLY) << p->pi_Name;
  EXPECT_FALSE(opened->pi_Flags & PIF_READONLY);
}

}  // namespace
