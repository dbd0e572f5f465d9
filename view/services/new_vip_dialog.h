#pragma once
// The "Setup for new VIP" dialog as the New virtual Project command asks it:
// the record is filled from the settings, the dialog edits it, OK gives
// true. Nothing is asked (and the command does nothing) until the small
// dialogs install themselves. ui thread.
#include <cstdint>
#include <string>

#include "platform/sys/service.h"

struct NewVipDialogRecord {
  int type = 0;                // VIP type 0..10
  bool options[6] = {};        // the check boxes of option bits 0x40, 0x80, 0x100, 0x200, 0x400, 0x1000
  int startMode = 0;           // 1..5 (the option word's unit bits), 0 none
  std::string directory;
  std::string name;
  int tracks = 0;              // types 9 and 10: the count entered
};

struct DefaultViewNewVipDialog;
struct ViewNewVipDialog {
  static constexpr const char* kArea = "new vip dialog";
  static constexpr const char* kName = "ViewNewVipDialog";
  using Default = DefaultViewNewVipDialog;
  virtual ~ViewNewVipDialog() = default;
  virtual bool RunNewVipDialog(NewVipDialogRecord& record) = 0;
};
struct DefaultViewNewVipDialog final : ViewNewVipDialog {
  bool RunNewVipDialog(NewVipDialogRecord&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};
inline bool RunNewVipDialog(NewVipDialogRecord& record) {
  return Service<ViewNewVipDialog>::Get().RunNewVipDialog(record);
}
