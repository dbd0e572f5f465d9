// The tips file may be edited by anyone: any bytes give tips that are pieces
// of the file's lines (never a skipped line's, never longer than a read
// piece), Next Tip goes round the file without end once it holds a tip, and
// the next start goes on from where the last reader stopped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/state/state.h"
#include "platform/profile/profile.h"
#include "shell/tips.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("tips_file"); }

void Check(const TipReader& r, std::string_view file) {
  if (r.tip.size() >= 1000) Finding("a tip longer than a read piece");
  if (!r.tip.empty()) {
    const char c = r.tip[0];
    if (c == ' ' || c == '\t' || c == '\n' || c == ';') Finding("a skipped line is shown as a tip");
    if (file.find(r.tip) == std::string_view::npos) Finding("a tip that is not in the file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetAllState();
  const std::string tips = Folder() + "tips.txt";
  WriteWhole(tips, bytes);
  std::remove(ProgramProfilePath().c_str());
  bool hadTip = false;
  {
    TipReader first(tips);
    Check(first, bytes);
    hadTip = first.CanGoOn();
    // More turns than the file has lines: round and round.
    for (int i = 0; i < 64 && first.CanGoOn(); ++i) {
      first.NextTip();
      Check(first, bytes);
      if (hadTip && !first.CanGoOn()) Finding("Next Tip stops in a file that holds a tip");
    }
  }
  // The next start goes on where the first reader stopped.
  TipReader second(tips);
  Check(second, bytes);
  if (hadTip != second.CanGoOn()) Finding("a second start finds tips the first did not, or none");
  ResetAllState();
  return 0;
}
