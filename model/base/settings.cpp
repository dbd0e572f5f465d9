#include "model/base/settings.h"

#include "platform/sys/folders.h"

void SetSettingStartValues() {
  TheSettings = Settings{};
  TheSettings.ImportDirectory = HomeDirectory();
  TheSettings.HDDirectory = UserProjectDirectory("HDP");
  TheSettings.RamDirectory = UserProjectDirectory("RAP");
  TheSettings.VipDirectory = UserProjectDirectory("VIP");
}
