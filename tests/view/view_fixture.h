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
    ProjektInfo* p = ProjektBuilder("MIX.VIP").Vip(9).Tracks(tracks).FirstRecordTrack(tracks)
                         .Length(length).Rate(48000).Folder(TempDir()).Make();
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
