#pragma once
// Projects for tests in one expression: a test names the fields of the
// request it cares about and gets the usual values for the others, one track
// of 1000 16-bit samples in memory at 44100 Hz in /tmp/, physical, its window
// shown. The project is left in the sample base like any other; the fixtures
// delete every project at tear-down (DeleteAllProjekts).
#include <cstdint>
#include <string>

#include "model/project/projekt.h"

class ProjektBuilder {
 public:
  explicit ProjektBuilder(std::string name);

  ProjektBuilder& Tracks(int32_t count);
  ProjektBuilder& Length(int32_t samples);
  ProjektBuilder& Bits(int32_t bits);
  // The storage flags (MEM_RAM, MEM_HD, MEM_WAVE, ...) in place of MEM_RAM.
  ProjektBuilder& Storage(uint32_t mode);
  ProjektBuilder& Hd();
  ProjektBuilder& Stereo();
  ProjektBuilder& Rate(int32_t hz);
  ProjektBuilder& Folder(std::string directory);  // ending in "/"
  // A VIP of the type (its track flags, pans and inserts come from the type).
  ProjektBuilder& Vip(int32_t type);
  // VIP tracks from this one (from 0) on start muted.
  ProjektBuilder& FirstRecordTrack(int32_t track);
  ProjektBuilder& Minimised(bool minimised = true);

  // The request as built, for tests of the request itself.
  const NewProjekt& Request() const { return request_; }
  // The project made through MakeProjekt (from a copy of the request); null
  // when the model refuses it.
  ProjektInfo* Make() const;

 private:
  NewProjekt request_{};
};

// Deletes every project of the sample base, the play-list ones first.
void DeleteAllProjekts();
