#pragma once
// Copy As of a physical project's selection as the shell reaches it: the
// range becomes a new project file. Gives 1 when the file was written. A
// writer that does not exist must never look like a successful save: until
// the range copy installs itself the user is told and nothing is written.
// ui thread.
#include <string>

#include "platform/sys/service.h"
#include "platform/ui/messages.h"

struct ProjektInfo;

struct DefaultShellRangeCopy;
struct ShellRangeCopy {
  static constexpr const char* kArea = "range copy";
  static constexpr const char* kName = "ShellRangeCopy";
  using Default = DefaultShellRangeCopy;
  virtual ~ShellRangeCopy() = default;
  virtual int CopyRangeToNewProjekt(ProjektInfo* projekt, const std::string& path) = 0;
};

struct DefaultShellRangeCopy final : ShellRangeCopy {
  int CopyRangeToNewProjekt(ProjektInfo*, const std::string&) override {
    TESS_DEFAULT_REACHED();
    MessageBoxText("Cannot write the file: copying a range is not available in this version.");
    return 0;
  }
};

inline int CopyRangeToNewProjekt(ProjektInfo* p, const std::string& path) {
  return Service<ShellRangeCopy>::Get().CopyRangeToNewProjekt(p, path);
}
