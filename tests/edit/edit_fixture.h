#pragma once
// Projects for the editing tests: a physical source of two mono tracks whose
// data the objects play, an empty VIP of four tracks, objects placed by
// name, the names of a track's objects in list order, and the invariant
// checker after every test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "edit/install.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "tests/edit/object_invariants.h"
#include "tests/model/projekt_fixture.h"

class EditTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallEdit();
    TheSettings.UndoFlags = UNDO_VIP;
    source = MakePhysical("SRC.RAP", 2, 100000);
    ASSERT_NE(source, nullptr);
    vip = CreateNewVIP(1, 4);
    ASSERT_NE(vip, nullptr);
    vip->pi_Size = 100000;
    vip->pi_Rate = 44100;
  }
  void TearDown() override {
    EXPECT_EQ(CheckObjectInvariants(), "");
    ProjektTest::TearDown();
  }

  // An object at [position, end) of the VIP playing the source from start.
  PlayListEntry* Place(int track, int32_t position, int32_t end, const char* name, int32_t start = 1000,
                       uint32_t flags = 0) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, track % 2));
    o->ple_StartSample = start;
    o->ple_EndSample = start + (end - position);
    o->ple_Position = position;
    o->ple_EndPosition = end;
    o->ple_Flags = flags;
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
    InsertObjectSorted(o, GetTrack(vip, track));
    return o;
  }
  static std::vector<std::string> Names(SampleInfo* t) {
    std::vector<std::string> names;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      names.push_back(o->ple_Name);
    return names;
  }
  // "name@position-end" of every object of the track.
  static std::vector<std::string> Spans(SampleInfo* t) {
    std::vector<std::string> out;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      out.push_back(std::string(o->ple_Name) + "@" + std::to_string(o->ple_Position) + "-" +
                    std::to_string(o->ple_EndPosition));
    return out;
  }
  void Select(int32_t left, int32_t right, int first = 0, int last = 3) {
    vip->pi_RangeInfo.ri_Left = left;
    vip->pi_RangeInfo.ri_Right = right;
    vip->pi_RangeInfo.ri_StartChannel = first;
    vip->pi_RangeInfo.ri_EndChannel = last;
  }

  ProjektInfo* source = nullptr;
  ProjektInfo* vip = nullptr;
};

using Strings = std::vector<std::string>;
