#pragma once
// The small dialogs the view commands open: the colour dialog of the
// colour preferences, and the name dialogs of "Store Cursor > Other..." and
// "Store Range > Other...", and the font dialog. Until the small dialogs install themselves these
// commands are greyed. ui thread.
#include <cstdint>
#include <optional>
#include <string>

#include "model/base/settings.h"
#include "platform/sys/service.h"

struct DefaultViewDialogs;
struct ViewDialogs {
  static constexpr const char* kArea = "name dialogs";
  static constexpr const char* kName = "ViewDialogs";
  using Default = DefaultViewDialogs;
  virtual ~ViewDialogs() = default;
  // The colour chosen (0x00BBGGRR), nothing on Cancel.
  virtual std::optional<uint32_t> ChooseColor(uint32_t initial) = 0;
  // The name typed into dialog 119 (cursor) or 120 (range), nothing on Cancel.
  virtual std::optional<std::string> AskEntryName(int dialogId) = 0;
  // The font chosen from the screen fonts (at most 11 points), starting
  // from the record; nothing on Cancel.
  virtual std::optional<FontRecord> ChooseFont(const FontRecord& initial) = 0;
};
struct DefaultViewDialogs final : ViewDialogs {
  std::optional<uint32_t> ChooseColor(uint32_t) override {
    TESS_DEFAULT_REACHED();
    return std::nullopt;
  }
  std::optional<std::string> AskEntryName(int) override {
    TESS_DEFAULT_REACHED();
    return std::nullopt;
  }
  std::optional<FontRecord> ChooseFont(const FontRecord&) override {
    TESS_DEFAULT_REACHED();
    return std::nullopt;
  }
};
inline std::optional<uint32_t> ChooseColor(uint32_t initial) { return Service<ViewDialogs>::Get().ChooseColor(initial); }
inline std::optional<std::string> AskEntryName(int dialogId) {
  return Service<ViewDialogs>::Get().AskEntryName(dialogId);
}
inline std::optional<FontRecord> ChooseFont(const FontRecord& initial) {
  return Service<ViewDialogs>::Get().ChooseFont(initial);
}
