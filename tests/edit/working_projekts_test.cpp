// Two running copies of the program working beside one project folder: each
// keeps its own clipboard and undo copy, whatever the other copies or edits
// there. Real processes: a child is the second copy.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit/clip.h"
#include "model/project/reserved_projekts.h"
#include "model/project/scratch_projekts.h"
#include "model/project/undo.h"
#include "model/store/pagecache.h"
#include "model/store/vpointer.h"
#include "tests/edit/edit_fixture.h"

namespace {

namespace fs = std::filesystem;
using Values = std::vector<int>;

class WorkingProjektsTest : public EditTest {
 protected:
  // An HD project of the folder whose values are (i * k) % 20000 - 10000.
  ProjektInfo* MakeHd(const std::string& name, int32_t frames, int k) {
    ProjektInfo* p = ProjektBuilder(name).Hd().Tracks(1).Length(frames).Folder(TempDir()).Make();
    if (!p) return nullptr;
    VPointer* vp = CreateVPointer(GetTrack(p, 0), 0, VP_WRITE, GetTrack(p, 0)->si_BytesPerSample, "TEST", __LINE__, 0);
    for (int32_t i = 0; i < frames; ++i) WriteSample(vp, static_cast<float>(Value(i, k)));
    FreeVPointer(vp, "TEST", __LINE__);
    return p;
  }
  static int Value(int32_t i, int k) { return static_cast<int>((static_cast<int64_t>(i) * k) % 20000 - 10000); }
  static Values Expected(int32_t from, int32_t n, int k) {
    Values v;
    for (int32_t i = from; i < from + n; ++i) v.push_back(Value(i, k));
    return v;
  }
  // What the files hold: the cache is emptied first.
  static Values Read(ProjektInfo* p) {
    WriteAllPagesForPI(p);
    FreeAllPagesForSI(GetTrack(p, 0));
    Values out;
    SampleInfo* t = GetTrack(p, 0);
    VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
    for (int32_t i = 0; i < t->si_Length; ++i) out.push_back(static_cast<int>(ReadSample(vp)));
    FreeVPointer(vp, "TEST", __LINE__);
    return out;
  }
};

TEST_F(WorkingProjektsTest, TwoCopiesBesideOneFolderKeepTheirOwnClipAndUndo) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_HD;
  ASSERT_FALSE(TempDir().empty());  // one folder for both copies
  int go[2], done[2], hold[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The second copy: its own project in the same folder, a clip of 100
    // frames and an edit that makes its undo copy, once the first has both.
    char c = 0;
    if (::read(go[0], &c, 1) != 1) ::_exit(2);
    ProjektInfo* b = MakeHd("B.HDP", 600, 7);
    bool ok = b != nullptr;
    if (ok) {
      b->pi_RangeInfo.ri_Left = 0;
      b->pi_RangeInfo.ri_Right = 100;
      ok = CopyRangeToClip(b) == 1;
      b->pi_RangeInfo.ri_Right = 500;
      ok = ok && DeleteRange(b, 61378) == 1 && GetUndoBackup();
      if (ok) WriteAllPagesForPI(GetUndoBackup());
      if (ok) WriteAllPagesForPI(GetClipProjekt(PROJEKT_PHYSICAL));
    }
    const char said = ok ? 'y' : 'n';
    [[maybe_unused]] const ssize_t w = ::write(done[1], &said, 1);
    [[maybe_unused]] const ssize_t r = ::read(hold[0], &c, 1);
    ::_exit(0);
  }

  ProjektInfo* a = MakeHd("A.HDP", 3000, 3);
  ASSERT_NE(a, nullptr);
  a->pi_RangeInfo.ri_Left = 0;
  a->pi_RangeInfo.ri_Right = 2000;
  ASSERT_EQ(CopyRangeToClip(a), 1);
  a->pi_RangeInfo.ri_Left = 1000;
  a->pi_RangeInfo.ri_Right = 1500;
  ASSERT_EQ(DeleteRange(a, 61378), 1);
  ProjektInfo* clip = GetClipProjekt(PROJEKT_PHYSICAL);
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(GetUndoBackup(), nullptr);
  // Everything on the disk and out of the cache: what follows reads the files.
  Read(clip);
  Read(GetUndoBackup());
  EXPECT_EQ(clip->pi_Name, "Clip");
  EXPECT_NE(clip->pi_Directory, TempDir()) << "a folder of this copy's own";
  EXPECT_EQ(fs::path(clip->pi_Directory).parent_path().parent_path().string() + "/", TempDir());

  char c = 'g';
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  ASSERT_EQ(::read(done[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');

  EXPECT_EQ(clip->pi_Size, 2000);
  // By its name too, as this copy opens it again (after a save, or when its
  // handles are closed for others).
  const std::string clipFile = GetTrack(clip, 0)->si_Extension->se_Path;
  EXPECT_EQ(fs::file_size(clipFile), fs::file_size(GetTrack(a, 0)->si_Extension->se_Path) * 2000 / 2500)
      << "the other copy's clip replaced this one's";
  EXPECT_EQ(Read(clip), Expected(0, 2000, 3)) << "the other copy's clip cut this one's";
  ASSERT_EQ(EditUndo(a), 1);
  ProjektInfo* back = FindProjekt("A.HDP", 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Read(back), Expected(0, 3000, 3)) << "undo gave the other copy's values";
  back->pi_RangeInfo.ri_Left = back->pi_RangeInfo.ri_Right = 3000;
  ASSERT_EQ(PasteClip(back, 1), 1);
  Values want = Expected(0, 3000, 3);
  const Values pasted = Expected(0, 2000, 3);
  want.insert(want.end(), pasted.begin(), pasted.end());
  EXPECT_EQ(Read(back), want);

  ::kill(other, SIGKILL);
  int status = 0;
  ::waitpid(other, &status, 0);
  for (int fd : {go[0], go[1], done[0], done[1], hold[0], hold[1]}) ::close(fd);
  // Closed, this copy's working projects take their files with them.
  DeleteAllProjekts();
  source = nullptr;
  int left = 0;
  for (const auto& e : fs::directory_iterator(TempDir()))
    if (e.path().filename().string().rfind(".tessaroven-work-", 0) == 0) ++left;
  EXPECT_EQ(left, 1) << "only the killed copy's folder stays (for the next start)";
}

// A killed copy's working folder that was replaced by a link (to a folder
// of the user's, where files of a working project's names lie): the start's
// clean-up does not follow it, removes nothing there and leaves the link;
// the killed copy's note goes. A real folder beside it is cleared as ever.
TEST_F(WorkingProjektsTest, AStartFollowsNoLinkInPlaceOfAKilledCopysWorkingFolder) {
  const std::string elsewhere = TempDir() + "mine/";
  fs::create_directories(elsewhere);
  for (const char* name : {"Clip.HDP", "Clip.S0", "Undo.S0", "Preview.S0"}) std::ofstream(elsewhere + name) << name;
  const std::string tag = "4000002-0badf00d";
  const std::string linked = TempDir() + ".tessaroven-work-" + tag;
  fs::create_directory_symlink(elsewhere, linked);
  const std::string real = TempDir() + "sub/.tessaroven-work-" + tag + "/";
  fs::create_directories(real);
  std::ofstream(real + "Clip.S0") << "the killed copy's clip";
  fs::create_directories(ScratchNotesDirectory());
  const std::string note = ScratchNotesDirectory() + tag + ".note";
  std::ofstream(note) << tag << "\n" << linked << "/\n" << real << "\n";

  ClearKilledScratchProjekts();
  for (const char* name : {"Clip.HDP", "Clip.S0", "Undo.S0", "Preview.S0"})
    EXPECT_TRUE(fs::exists(elsewhere + name)) << name << " went through the link";
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_FALSE(fs::exists(real)) << "the real working folder stays";
  EXPECT_FALSE(fs::exists(note));
}

}  // namespace
