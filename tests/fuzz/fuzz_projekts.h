#pragma once
// What the harnesses of the model share: a RAM project made, every open
// project closed, the bytes of a track or of every track of a project, and a
// plain PCM wave file of given data.
#include <cstdint>
#include <string>
#include <vector>

#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/projfile/projfile_chunks.h"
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

// A RAM project of one 16-bit mono track at 44100 Hz, or a trap.
inline ProjektInfo* MakeRamProjekt(const std::string& name, const std::string& directory, int32_t length) {
  NewProjekt request{};
  request.np_Length = length;
  request.np_Bits = 16;
  request.np_Mode = MEM_RAM;
  request.np_Tracks = 1;
  request.np_Name = name;
  request.np_Directory = directory;
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Rate = 44100;
  request.np_FirstRecordTrack = 1;
  ProjektInfo* p = MakeProjekt(&request);
  if (!p) __builtin_trap();
  return p;
}

// A PCM wave file: "fmt " with the format given, "data" with the bytes.
inline std::vector<uint8_t> PlainPcmWave(int channels, int bytesPerSample, int bits, uint32_t rate,
                                         const void* data, size_t bytes) {
  ChunkBuilder b;
  b.Begin(FOURCC_RIFF);
  b.Put32(mmioFOURCC('W', 'A', 'V', 'E'));
  b.Begin(mmioFOURCC('f', 'm', 't', ' '));
  const uint32_t align = static_cast<uint32_t>(channels * bytesPerSample);
  b.Put16(1);
  b.Put16(static_cast<uint16_t>(channels));
  b.Put32(rate);
  b.Put32(rate * align);
  b.Put16(static_cast<uint16_t>(align));
  b.Put16(static_cast<uint16_t>(bits));
  b.End();
  b.Begin(mmioFOURCC('d', 'a', 't', 'a'));
  b.PutBytes(data, bytes);
  b.End();
  b.End();
  return b.Bytes();
}
