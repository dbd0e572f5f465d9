#pragma once
// Projects for the view tests: physical RAM projects and VIPs, with every
// project deleted before the core goes.
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/settings.h"
#include "tests/model/projekt_fixture.h"
#include "view/install.h"

class ViewTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallView();
  }
  ProjektInfo* MakeVip(int tracks, int32_t length = 100000) {
    NewProjekt r{};
    r.np_Length = length;
    r.np_Bits = 16;
    r.np_Mode = MEM_RAM;
    r.np_Tracks = tracks;
    r.np_Name = "MIX.VIP";
    r.np_Directory = TempDir();
    r.np_Kind = PROJEKT_VIRTUAL;
    r.np_Show = 1;
    r.np_Rate = 48000;
    r.np_FirstRecordTrack = tracks;
    r.np_VIPType = 9;
    ProjektInfo* p = MakeProjekt(&r);
    if (p) {
      p->pi_Size = length;
      for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
        for (ViewSection& s : t->si_Sections) {
          s.vs_StartSample = 0;
          s.vs_EndSample = length;
        }
    }
    return p;
  }
  // Sets the span of the active display (all tracks).
  static void SetSpan(ProjektInfo* p, int32_t start, int32_t end) {
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      t->si_Sections[p->pi_ActiveDisplay].vs_StartSample = start;
      t->si_Sections[p->pi_ActiveDisplay].vs_EndSample = end;
    }
  }
  static const ViewSection& Active(ProjektInfo* p) { return GetTrack(p, 0)->si_Sections[p->pi_ActiveDisplay]; }
};
