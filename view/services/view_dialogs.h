#pragma once
// The name dialogs the view commands open: "Store Cursor > Other..." and
// "Store Range > Other...". Until the dialogs install themselves these
// commands are greyed. ui thread.
#include <optional>
#include <string>

#include "platform/sys/service.h"

struct DefaultViewDialogs;
struct ViewDialogs {
  static constexpr const char* kArea = "name dialogs";
  static constexpr const char* kName = "ViewDialogs";
  using Default = DefaultViewDialogs;
  virtual ~ViewDialogs() = default;
  // The name typed into dialog 119 (cursor) or 120 (range), nothing on Cancel.
  virtual std::optional<std::string> AskEntryName(int dialogId) = 0;
};
struct DefaultViewDialogs final : ViewDialogs {
  std::optional<std::string> AskEntryName(int) override {
    TESS_DEFAULT_REACHED();
    return std::nullopt;
  }
};
inline std::optional<std::string> AskEntryName(int dialogId) {
  return Service<ViewDialogs>::Get().AskEntryName(dialogId);
}
