/*
 * Resets the settings to their start values, then imposes flag bits on a loaded copy.
 */
#include "model/base/settings.h"

#include "model/base/start_flags.h"
#include "platform/sys/folders.h"

void SetSettingStartValues() {
  TheSettings = Settings{};
  TheSettings.ImportDirectory = HomeDirectory();
  TheSettings.HDDirectory = UserProjectDirectory("HDP");
  TheSettings.RamDirectory = UserProjectDirectory("RAP");
  TheSettings.VipDirectory = UserProjectDirectory("VIP");
}

void ForceStartFlags(Settings& s) {
  // FLAGS_DEFAULT 0x400A800 becomes 0x400A980.
  s.Flags |= FLAGS_FORCED_ON;
  s.Flags &= ~FLAGS_VIP_RECORD_MODES;
}
