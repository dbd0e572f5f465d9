#include "platform/sys/service.h"

#include <cstring>

namespace service {
namespace {

struct Registry {
  std::vector<SlotBase*> slots;
  std::vector<std::string> reached;
};

Registry& Reg() {
  static Registry r;
  return r;
}

}  // namespace

SlotBase::SlotBase(const char* a, const char* i) : area(a), interfaceName(i) {
  Reg().slots.push_back(this);
}

// Defaults sit on the play path too (once per buffer): a default noted
// before is found without building its name, so that only the first call
// allocates.
void NoteDefaultReached(const char* area, const char* function) {
  const size_t a = std::strlen(area), f = std::strlen(function);
  auto& r = Reg().reached;
  for (const std::string& s : r)
    if (s.size() == a + 1 + f && s.compare(0, a, area) == 0 && s[a] == '.' && s.compare(a + 1, f, function) == 0)
      return;
  r.push_back(std::string(area) + "." + function);
}

std::vector<std::string> DefaultsReached() { return Reg().reached; }

void ClearDefaultsReached() { Reg().reached.clear(); }

bool IsInstalled(const std::string& area) {
  for (const SlotBase* s : Reg().slots)
    if (s->installed && area == s->area) return true;
  return false;
}

std::vector<SlotState> Slots() {
  std::vector<SlotState> out;
  for (const SlotBase* s : Reg().slots) out.push_back({s->area, s->interfaceName, s->installed});
  return out;
}

void ResetAll() {
  for (SlotBase* s : Reg().slots) s->Uninstall();
  ClearDefaultsReached();
}

}  // namespace service
