#include "edit/new_vip_setup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/project/viptypes.h"
#include "res/text.h"

namespace {

// The layout button that stands for a VIP type (-1 for type 0).
int LayoutOfType(int type) {
  for (int i = 0; i < 10; ++i)
    if (VIPTypeFromIndex(i) == type) return i;
  return -1;
}

// The field as a whole integer (blanks around it allowed), as the dialog's
// data exchange reads it.
std::optional<long long> WholeInteger(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  if (end == s || errno == ERANGE) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return std::nullopt;
  return v;
}

}  // namespace

NewVipSetup::NewVipSetup(const NewVipDialogRecord& r) : name(r.name), layout_(LayoutOfType(r.type)) {
  unit = r.startMode >= 0 && r.startMode <= 5 ? r.startMode : -1;
  for (int i = 0; i < 6; ++i) options[i] = r.options[i];
  if (r.type == 9) stereoTracks_ = r.tracks;
  if (r.type == 10) monoTracks_ = r.tracks;
  stereoCount = std::to_string(stereoTracks_);
  monoCount = std::to_string(monoTracks_);
}

bool NewVipSetup::IsStereoLayout(int index) { return index >= 0 && index < 10 && IsMonoVIPType(VIPTypeFromIndex(index)); }

void NewVipSetup::ClickLayout(int index) {
  if (index < 0 || index > 9) return;
  layout_ = index;
  // A default name ("NEW.VIP", "NEW_LR.VIP", or numbered as a second new
  // VIP's "NEW2.VIP") becomes the first free one of the layout's kind.
  const auto isDefault = [this](const char* stem) {
    const size_t n = std::strlen(stem);
    return name.size() >= n + 4 && EqualNoCase(name.substr(0, n), stem) &&
           EqualNoCase(name.substr(name.size() - 4), ".VIP") &&
           name.find_first_not_of("0123456789", n) == name.size() - 4;
  };
  if (IsStereoLayout(index)) {
    if (isDefault("NEW_LR")) name = FreeVipName("NEW.VIP");
  } else if (isDefault("NEW")) {
    name = FreeVipName("NEW_LR.VIP");
  }
}

std::optional<FieldPrompt> NewVipSetup::ReadCounts() {
  const struct {
    int field;
    const std::string& text;
    int& value;
  } counts[] = {{kNewVipStereoCountField, stereoCount, stereoTracks_}, {kNewVipMonoCountField, monoCount, monoTracks_}};
  for (const auto& c : counts) {
    const auto v = WholeInteger(c.text);
    if (!v) return FieldPrompt{c.field, kPromptInteger};
    if (*v < 0 || *v > kNewVipMaxCustomTracks) return FieldPrompt{c.field, PromptIntegerBetween(0, kNewVipMaxCustomTracks)};
    c.value = static_cast<int>(*v);
  }
  return std::nullopt;
}

std::optional<FieldPrompt> NewVipSetup::LeaveCustomField(int field) {
  if (auto prompt = ReadCounts()) return prompt;
  layout_ = field == kNewVipStereoCountField ? 8 : 9;
  return std::nullopt;
}

std::optional<FieldPrompt> NewVipSetup::Accept(NewVipDialogRecord& r) {
  if (auto prompt = ReadCounts()) return prompt;
  r.type = VIPTypeFromIndex(layout_);
  r.name = name;
  r.startMode = unit < 0 ? 0 : unit;
  for (int i = 0; i < 6; ++i) r.options[i] = options[i];
  // A count the project model refuses (0) is refused when the VIP is made.
  if (r.type == 9) r.tracks = stereoTracks_;
  if (r.type == 10) r.tracks = monoTracks_;
  return std::nullopt;
}
