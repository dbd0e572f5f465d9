// Language files come from outside the program: any bytes must parse safely.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "res/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto table = ParseResStringText(text);
  for (auto& [id, s] : table) (void)s.size();
  return 0;
}
