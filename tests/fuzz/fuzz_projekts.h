#pragma once
// What the harnesses of the model share: every open project closed, and the
// bytes of a track or of every track of a project.
#include <cstdint>
#include <vector>

#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

inline void DeleteEveryProjekt() {
  if (!TheSampleBase) return;
  for (CountedList* l : {&TheSampleBase->sb_PLProjekts, &TheSampleBase->sb_Projekts})
    while (auto* p = FirstEntry<ProjektInfo>(&l->list)) DeleteProjekt(p);
}

// Every value of a track in memory form.
inline std::vector<uint8_t> TrackBytes(SampleInfo* s) {
  std::vector<uint8_t> out(static_cast<size_t>(s->si_Length) * s->si_BytesPerSample);
  if (s->si_Length == 0) return out;
  VPointer* vp = CreateSamplePointer(s, 0, VP_READ, "FUZZ", __LINE__, 0);
  if (!vp) return {};
  ReadSamples(vp, out.data(), s->si_Length);
  FreeSamplePointer(vp, "FUZZ", __LINE__);
  return out;
}

inline std::vector<std::vector<uint8_t>> ProjektBytes(ProjektInfo* p) {
  std::vector<std::vector<uint8_t>> tracks;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    tracks.push_back(TrackBytes(t));
  return tracks;
}
