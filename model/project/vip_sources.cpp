/*
 * Keeps one program-wide list of project addresses, compared by pointer and not looked into, so an
 * address must be forgotten before another project can occupy it; noting a project twice leaves
 * one entry.
 */
#include "model/project/vip_sources.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<const ProjektInfo*>& Opened() {
  static std::vector<const ProjektInfo*> opened;
  return opened;
}

}  // namespace

void NoteOpenedForVip(ProjektInfo* projekt) {
  if (projekt && !WasOpenedForVip(projekt)) Opened().push_back(projekt);
}

bool WasOpenedForVip(const ProjektInfo* projekt) {
  const auto& v = Opened();
  return projekt && std::find(v.begin(), v.end(), projekt) != v.end();
}

void ForgetOpenedForVip(const ProjektInfo* projekt) {
  auto& v = Opened();
  v.erase(std::remove(v.begin(), v.end(), projekt), v.end());
}

void ForgetAllOpenedForVip() { Opened().clear(); }
