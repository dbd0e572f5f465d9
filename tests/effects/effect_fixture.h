#pragma once
// Projects and effect rows for the dispatcher's and the preview's tests: the
// effects installed on a fresh core, and rows the tests register whose
// processors do plain arithmetic a test can check by hand (every value of
// the span plus 7, stretched by the row's ratio where it has one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "edit/install.h"
#include "effects/dispatcher.h"
#include "effects/effect_types.h"
#include "effects/install.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "platform/sys/sys.h"
#include "shell/long_action.h"
#include "tests/edit/sample_values.h"
#include "tests/model/projekt_fixture.h"
#include "tests/support/overview_values.h"

namespace effect_test {

using sample_values::Read;
using sample_values::Values;

constexpr int kPlus = 7;

// Writes out[j] = in[j * n / m] + 7 into [target, target + m) of every
// track, where in is [left, right) (n frames) and m = end - target frames
// for a copy (the span itself in place).
inline int PlusSeven(EffectCall& c) {
  const int32_t n = c.right - c.left;
  const int32_t m = c.target == c.left ? n : c.end - c.target;
  for (SampleInfo* t = GetTrack(c.projekt, 0); t; t = NextEntry(t)) {
    const int ch = std::max(t->si_Channels, 1);
    const Values in = Read(t, c.left * ch, n * ch);
    Values out(static_cast<size_t>(m) * ch);
    for (int32_t j = 0; j < m; ++j)
      for (int k = 0; k < ch; ++k)
        out[static_cast<size_t>(j) * ch + k] =
            in[static_cast<size_t>(static_cast<int64_t>(j) * n / m) * ch + k] + kPlus;
    sample_values::Fill(t, out, c.target * ch);
  }
  return 1;
}

// A row of the type with the code's copy rule, bit and cursor name whose
// processors add 7.
inline EffectRow PlusRow(int type) {
  EffectRow row = CodeRow(type);
  row.inPlace = PlusSeven;
  row.intoCopy = PlusSeven;
  return row;
}

// The bytes of every file of a folder, by path (an overview file's values
// without their stamp).
using overview_values::FolderBytes;

}  // namespace effect_test

class EffectTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallEdit();
    InstallSampleEdit();
    InstallEffects();
    TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
    TheSettings.UndoFlags = UNDO_VIP;
  }
  void TearDown() override {
    SetFreeDiskBytesForTests(-1);
    ProjektTest::TearDown();
  }

  // A physical project whose track t holds Value(t, frame, channel).
  ProjektInfo* Make(const std::string& name, int tracks, int32_t frames, bool stereo = false, int bits = 16,
                    bool hd = false) {
    ProjektBuilder b(name);
    b.Tracks(tracks).Length(frames).Bits(bits).Folder(hd ? TempDir() : "/tmp/");
    if (stereo) b.Stereo();
    if (hd) b.Hd();
    ProjektInfo* p = b.Make();
    if (!p) return nullptr;
    int t = 0;
    for (SampleInfo* s = GetTrack(p, 0); s; s = NextEntry(s), ++t) {
      const int ch = std::max(s->si_Channels, 1);
      effect_test::Values v(static_cast<size_t>(frames) * ch);
      for (int32_t i = 0; i < frames; ++i)
        for (int k = 0; k < ch; ++k) v[static_cast<size_t>(i) * ch + k] = Value(t, i, k, bits);
      sample_values::Fill(s, v);
    }
    return p;
  }
  static int Value(int track, int32_t frame, int channel, int bits = 16) {
    const int v = (frame * 13 + track * 1000 + channel * 500) % 20000 - 10000;
    return bits <= 8 ? v / 256 : v;
  }
  static void Select(ProjektInfo* p, int32_t a, int32_t b) {
    p->pi_RangeInfo.ri_Left = a;
    p->pi_RangeInfo.ri_Right = b;
  }
  // An object of the VIP's track playing frames [start, end) of the source
  // track from position on.
  static PlayListEntry* Place(ProjektInfo* vip, int track, ProjektInfo* source, int sourceTrack, int32_t position,
                              int32_t start, int32_t end, bool selected = true) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, sourceTrack));
    o->ple_StartSample = start;
    o->ple_EndSample = end;
    o->ple_Position = position;
    o->ple_EndPosition = position + (end - start);
    o->ple_Flags = selected ? PLE_SELECTED : 0;
    InsertObjectSorted(o, GetTrack(vip, track));
    return o;
  }
  ProjektInfo* MakeVip(int tracks = 4) {
    ProjektInfo* vip = CreateNewVIP(1, tracks);
    if (vip) {
      vip->pi_Size = 100000;
      vip->pi_Rate = 44100;
    }
    return vip;
  }
};
