/*
 * Checks the info and comment dialogs of a project through their records, from filling a record to
 * the state that applying it leaves in the project, its tracks or its comment file. Some values
 * outlive a single dialog: the info texts confirmed last are offered to the next project, and the
 * last comment position is remembered. The order of the Fill and Apply calls therefore matters
 * within a test.
 */
#include "shell/project_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

#include "model/base/pools.h"
#include "model/project/viptypes.h"
#include "model/project/objects.h"
#include "model/projfile/projfile.h"
#include "model/projfile/session.h"
#include "model/store/sample.h"
#include "tests/model/projekt_fixture.h"

namespace {

class ProjectInfoTest : public ProjektTest {
 protected:
  // Binary mode on both sides keeps CR LF pairs and zero bytes as they are, which the comment
  // tests compare byte for byte.
  std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Places an object on the given track of the VIP that plays the first track of source. The
  // sample is locked for the object before it is inserted.
  PlayListEntry* AddObject(ProjektInfo* vip, int track, ProjektInfo* source) {
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, 0));
    InsertObjectSorted(o, GetTrack(vip, track));
    return o;
  }
};

TEST_F(ProjectInfoTest, TextsFallBackToTheLastConfirmedAndReadOnlyReachesEveryTrack) {
  ProjektInfo* a = MakePhysical("A.RAP", 2, 100);
  ProjektInfo* b = MakePhysical("B.RAP", 2, 100);
  PhysInfoRecord r = FillPhysInfo(a);
  r.texts[0] = "Take one";
  r.texts[8] = "Band";
  r.readOnly = 1;
  // Must come before the record of b is filled, because b has no texts of its own and takes the
  // ones confirmed here.
  ApplyPhysInfo(r);
  EXPECT_EQ(a->pi_InfoTexts[8], "Band");
  EXPECT_TRUE(a->pi_Flags & PIF_READONLY);
  EXPECT_TRUE(GetTrack(a, 1)->si_TrackFlags & TRK_READONLY);
  // The other project shows what was confirmed last; after OK it owns copies.
  PhysInfoRecord rb = FillPhysInfo(b);
  EXPECT_EQ(rb.texts[0], "Take one");
  EXPECT_EQ(rb.texts[1], "");
  rb.readOnly = 0;
  ApplyPhysInfo(rb);
  EXPECT_EQ(b->pi_InfoTexts[0], "Take one");
  // A fixed size makes the digit grouping predictable: 1234567 is shown with a dot after every
  // third digit from the right.
  a->pi_Size = 1234567;
  std::map<int, std::string> f;
  for (const DialogField& d : PhysInfoFields(a)) f[d.id] = d.text;
  EXPECT_EQ(f[252], "A.RAP");
  EXPECT_EQ(f[258], "1.234.567");
  EXPECT_EQ(f[256].size(), 24u);
}

TEST_F(ProjectInfoTest, VipDialogCountsObjectsListsSortedSourcesAndKeepsItsSwitches) {
  // Z is made and used before Y, so the expected list proves sorting by path. Z is used by two
  // objects yet listed once, and the unused project is left out.
  ProjektInfo* z = MakePhysical("Z.RAP", 1, 100, MEM_RAM, "/tmp/b/");
  ProjektInfo* y = MakePhysical("Y.RAP", 1, 100, MEM_RAM, "/tmp/a/");
  MakePhysical("UNUSED.RAP", 1, 100);
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  ASSERT_EQ(TrackCount(vip), 2);
  AddObject(vip, 0, z);
  AddObject(vip, 1, y);
  AddObject(vip, 1, z);
  EXPECT_EQ(CountVipObjects(vip), 3);
  // A physical project and a null pointer both count as zero objects.
  EXPECT_EQ(CountVipObjects(z), 0);
  EXPECT_EQ(CountVipObjects(nullptr), 0);
  EXPECT_EQ(VipUsedProjektPaths(vip), (std::vector<std::string>{"/tmp/a/Y.RAP", "/tmp/b/Z.RAP"}));
  std::map<int, std::string> f;
  for (const DialogField& d : VipInfoFields(vip)) f[d.id] = d.text;
  EXPECT_EQ(f[258], "3");
  VipInfoRecord r = FillVipInfo(vip);
  r.volumeStep = 2;
  r.lockRecorded = 1;
  ApplyVipInfo(r);
  EXPECT_EQ(vip->pi_MixHeadroom, 2);
  EXPECT_TRUE(vip->pi_Flags & PIF_LOCKRECORDED);
  EXPECT_EQ(FillVipInfo(vip).volumeStep, 2);
}

TEST_F(ProjectInfoTest, CommentFileHoldsTheTextAndOneZeroAndIsWrittenOnlyWhenModified) {
  ProjektInfo* p = MakePhysical("Song.rap", 1, 100, MEM_RAM, TempDir());
  EXPECT_EQ(CommentCaption(p), "Comment text for Song.rap");
  CommentRecord r = LoadComment(p);
  EXPECT_FALSE(r.fileFound);
  EXPECT_EQ(r.text, "");
  const std::string file = TempDir() + "Song.ASC";
  // With the modified argument false the typed text is dropped and no file appears, but the window
  // position is still remembered.
  ApplyComment(r, false, "typed", 10, 20);
  EXPECT_FALSE(std::filesystem::exists(file));
  int left = 0, top = 0;
  LastCommentPosition(&left, &top);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(top, 20);
  r.showOnStart = 1;
  ApplyComment(r, true, "line 1\r\nline 2", 0, 0);
  // The length is given because the text ends in a zero byte: 6 + 2 + 6 characters and the zero
  // make 15.
  EXPECT_EQ(Read(file), std::string("line 1\r\nline 2\0", 15));
  EXPECT_TRUE(p->pi_Flags & PIF_SHOWCOMMENT);
  // Found again whatever the case of its name; the text ends at the zero byte.
  std::filesystem::rename(file, TempDir() + "song.asc");
  // Seven bytes with a zero in the middle: loading must stop after the third and ignore the rest.
  Write(TempDir() + "song.asc", std::string("abc\0def", 7));
  r = LoadComment(p);
  EXPECT_TRUE(r.fileFound);
  EXPECT_EQ(r.text, "abc");
}

TEST_F(ProjectInfoTest, AnOversizedCommentFileGivesItsFirst31999Characters) {
  ProjektInfo* p = MakePhysical("Big.rap", 1, 100, MEM_RAM, TempDir());
  std::string big;
  // The running alphabet makes a shifted or repeated block show up in the comparison, which a
  // single repeated letter would hide.
  for (int i = 0; i < 40000; ++i) big += static_cast<char>('a' + i % 26);
  Write(TempDir() + "Big.ASC", big);
  CommentRecord r = LoadComment(p);
  ASSERT_EQ(r.text.size(), 31999u);
  EXPECT_EQ(r.text, big.substr(0, 31999));
  EXPECT_TRUE(ui->shown.empty());
  // Written back, it stays within 32000 bytes.
  ApplyComment(r, true, big, 0, 0);
  // The full 40000 characters are passed in; 31999 of them and the closing zero make 32000.
  EXPECT_EQ(std::filesystem::file_size(TempDir() + "Big.ASC"), 32000u);
}

// The "Read only" box is hidden and a cleared member lifts nothing: a RAM
// project of mode 0444 stays read-only, its file keeps its mode, and no box
// comes. Only the project's state is set, never a file's.
TEST_F(ProjectInfoTest, AClearedReadOnlyMemberNeverLiftsAProtection) {
  const std::string dir = TempDir() + "p/";
  std::filesystem::create_directories(dir);
  ProjektInfo* made = MakePhysical("R.RAP", 1, 100, MEM_RAM, dir);
  made->pi_HasFile = 1;
  ASSERT_EQ(SaveProjekt(made), 1);
  // The project is dropped and opened again after the chmod, so its read-only state can come from
  // the mode of the file.
  DeleteProjekt(made);
  const std::string path = dir + "R.RAP";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ProjektInfo* p = OpenProjektByName(path, 0, 1);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->pi_Flags & PIF_READONLY);
  // Discards anything shown while opening, so that the check below sees just what applying the
  // record shows.
  ui->shown.clear();
  PhysInfoRecord r = FillPhysInfo(p);
  EXPECT_EQ(r.readOnly, 1);
  r.readOnly = 0;
  ApplyPhysInfo(r);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  EXPECT_TRUE(GetTrack(p, 0)->si_TrackFlags & TRK_READONLY);
  // The streamed front() is evaluated only when the check fails, when the list has an entry.
  EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  DeleteProjekt(p);
}

}  // namespace
