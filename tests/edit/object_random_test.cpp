// Ten thousand random object operations and clip commands on a VIP, with
// automatic crossfades on and off, undo and redo among them: after each one
// every list is sorted and counted, every use of a track is an object that
// plays it, and no object leaves its source.
#include <gtest/gtest.h>

#include <random>

#include "edit/clip.h"
#include "edit/clip_objects.h"
#include "edit/object_commands.h"
#include "edit/objects.h"
#include "model/project/undo.h"
#include "tests/edit/edit_fixture.h"

namespace {

class ObjectRandomTest : public EditTest {
 protected:
  int CountObjects() {
    int n = 0;
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) n += t->si_Objects.count;
    return n;
  }
};

TEST_F(ObjectRandomTest, InvariantsHoldAfterEveryOperation) {
  std::mt19937 rng(20261212);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  TheSettings.UndoLevels = 8;
  int names = 0;
  for (int step = 0; step < 10000; ++step) {
    vip->pi_AutoCrossfade = (step / 1000) % 2;
    const int32_t size = vip->pi_Size;
    int32_t a = pick(0, size), b = pick(0, size);
    if (a > b) std::swap(a, b);
    if (pick(0, 4) == 0) b = a;
    const int first = pick(0, 3), last = pick(first, 3);
    Select(a, b, first, last);
    const int op = pick(0, 21);
    switch (op) {
      case 0:
      case 1: {
        const int32_t length = pick(50, 20000);
        const int32_t at = pick(0, size - 1);
        char name[16];
        std::snprintf(name, sizeof name, "o%d", ++names);
        Place(pick(0, 3), at, at + length, name, pick(0, 100000 - length), pick(0, 1) ? PLE_SELECTED : 0);
        break;
      }
      case 2: SelectObjectsInRange(vip); break;
      case 3: SwitchObjectSelection(vip); break;
      case 4: SplitObjects(vip); break;
      case 5: DuplicateObjects(vip); break;
      case 6: DeleteObjects(vip, pick(0, 1)); break;
      case 7: GroupObjects(vip); break;
      case 8: UngroupObjects(vip); break;
      case 9: TrimObjects(vip); break;
      case 10: CutObjectsToClip(vip); break;
      case 11: CopyObjectsToClip(vip); break;
      case 12: InsertClipObjects(vip); break;
      case 13: DeleteRange(vip, 61378); break;
      case 14: PasteClip(vip, 1); break;
      case 15: InsertWorkspace(vip); break;
      case 16: {
        SampleInfo* t = GetTrack(vip, pick(0, 3));
        CutTrackObjects(vip, t, a, b, pick(0, 1));
        AutoCrossfadeAt(vip, t, a);
        RegroupNewObjects(vip);
        break;
      }
      case 17: pick(0, 1) ? EditUndo(vip) : EditRedo(vip); break;
      case 18: GetTrack(vip, pick(0, 3))->si_TrackFlags ^= TRK_LOCKED; break;
      case 19: if (pick(0, 9) == 0) ExtractRange(vip); break;
      case 20: CutRangeToClip(vip); break;
      case 21: CopyRangeToClip(vip); break;
    }
    // Keep the VIP within reach: a busy track is thinned, a long time line cut back.
    if (CountObjects() > 60) {
      for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_LOCKED;
      Select(pick(0, vip->pi_Size / 2), vip->pi_Size);
      SelectObjectsInRange(vip);
      DeleteObjects(vip, 1);
    }
    if (vip->pi_Size > 400000 || vip->pi_Size < 50000) vip->pi_Size = 200000;
    const std::string broken = CheckObjectInvariants();
    ASSERT_EQ(broken, "") << "after step " << step << ", operation " << op;
  }
}

}  // namespace
