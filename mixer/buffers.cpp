/*
 * Releases the memory that mix records own, handing back each block with its size and clearing the
 * pointer, so a repeated call finds nothing left to free.
 */
#include "mixer/buffers.h"

#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

namespace {

constexpr int64_t kDistTableBytes = 32768 * 2;

void FreeDistTable(DynamicsRecord& d) {
  if (d.dyn_DistTable) MyFreeGlobalPtr(d.dyn_DistTable, kDistTableBytes, MEMTYPE_TEMP);
  d.dyn_DistTable = nullptr;
}

}  // namespace

void MixerFreeTrackMixBuffers(SampleInfo* t) {
  if (!t) return;
  EchoRecord& e = t->si_Mix.mt_Echo;
  // The free takes the stored byte count, so the count is zeroed only after it.
  if (e.echo_Buffer) MyFreeGlobalPtr(e.echo_Buffer, e.echo_BufferBytes, MEMTYPE_TEMP);
  e.echo_Buffer = nullptr;
  e.echo_BufferBytes = 0;
  FreeDistTable(t->si_Mix.mt_Dynamics);
}

void MixerFreeProjektMix(ProjektInfo* p) {
  if (!p) return;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) MixerFreeTrackMixBuffers(t);
  FreeDistTable(p->pi_MixMaster.mm_Dynamics);
}
