#include "platform/sys/service.h"

#include <algorithm>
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

void NoteDefaultReached(const char* area, const char* function) {
  std::string name = std::string(area) + "." + function;
  auto& r = Reg().reached;
  if (std::find(r.begin(), r.end(), name) == r.end()) r.push_back(std::move(name));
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
