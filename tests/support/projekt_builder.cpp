/*
 * Collects the fields of a project request and hands them to MakeProjekt. The constructor sets the
 * usual values, the setters overwrite them and return the builder, and Make submits the result.
 * Order matters for the storage flags, since Storage and Hd replace the whole word that Stereo
 * adds to.
 */
#include "tests/support/projekt_builder.h"

#include <utility>

#include "model/base/samplebase.h"
#include "model/store/sample.h"

ProjektBuilder::ProjektBuilder(std::string name) {
  request_.np_Length = 1000;
  request_.np_Bits = 16;
  request_.np_Mode = MEM_RAM;
  request_.np_Tracks = 1;
  request_.np_Name = std::move(name);
  request_.np_Directory = "/tmp/";
  request_.np_Kind = PROJEKT_PHYSICAL;
  request_.np_Show = 1;
  request_.np_Rate = 44100;
}

ProjektBuilder& ProjektBuilder::Tracks(int32_t count) {
  request_.np_Tracks = count;
  return *this;
}

ProjektBuilder& ProjektBuilder::Length(int32_t samples) {
  request_.np_Length = samples;
  return *this;
}

ProjektBuilder& ProjektBuilder::Bits(int32_t bits) {
  request_.np_Bits = bits;
  return *this;
}

ProjektBuilder& ProjektBuilder::Storage(uint32_t mode) {
  request_.np_Mode = mode;
  return *this;
}

ProjektBuilder& ProjektBuilder::Hd() { return Storage(MEM_HD); }

ProjektBuilder& ProjektBuilder::Stereo() {
  // Hd().Stereo() keeps both flags, while Stereo().Hd() ends with MEM_HD only.
  request_.np_Mode |= MEM_STEREO;
  return *this;
}

ProjektBuilder& ProjektBuilder::Rate(int32_t hz) {
  request_.np_Rate = hz;
  return *this;
}

ProjektBuilder& ProjektBuilder::Folder(std::string directory) {
  request_.np_Directory = std::move(directory);
  return *this;
}

ProjektBuilder& ProjektBuilder::Vip(int32_t type) {
  request_.np_Kind = PROJEKT_VIRTUAL;
  request_.np_VIPType = type;
  return *this;
}

ProjektBuilder& ProjektBuilder::FirstRecordTrack(int32_t track) {
  request_.np_FirstRecordTrack = track;
  return *this;
}

ProjektBuilder& ProjektBuilder::Minimised(bool minimised) {
  request_.np_Show = minimised ? 0 : 1;
  return *this;
}

ProjektInfo* ProjektBuilder::Make() const {
  // MakeProjekt gets a pointer it could write through; the copy keeps the builder unchanged for
  // another Make.
  NewProjekt request = request_;
  return MakeProjekt(&request);
}

void DeleteAllProjekts() {
  if (!TheSampleBase) return;
  // The head is fetched anew each time, so DeleteProjekt must take its project off the list or the
  // loop would not end.
  for (CountedList* l : {&TheSampleBase->sb_PLProjekts, &TheSampleBase->sb_Projekts})
    while (auto* p = FirstEntry<ProjektInfo>(&l->list)) DeleteProjekt(p);
}
