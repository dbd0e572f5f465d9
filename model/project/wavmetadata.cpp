/*
 * Makes a project's block of kept wave chunks on first request and frees it, clearing the pointer
 * so that a later request starts anew.
 */
#include "model/project/wavmetadata.h"

#include "model/base/prim.h"
#include "model/project/projekt.h"

WavMetadata* GetWavMetadata(ProjektInfo* projekt) {
  if (!projekt) return nullptr;
  if (!projekt->pi_WavMeta) projekt->pi_WavMeta = NewRecord<WavMetadata>(MEMTYPE_PI);
  return projekt->pi_WavMeta;
}

void FreeWavMetadata(ProjektInfo* projekt) {
  if (!projekt || !projekt->pi_WavMeta) return;
  DeleteRecord(projekt->pi_WavMeta, MEMTYPE_PI);
  projekt->pi_WavMeta = nullptr;
}
