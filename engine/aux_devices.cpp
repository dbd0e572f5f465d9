/*
 * Fills the two lists of AUX devices from the wave-out devices and stores each choice straight
 * into the settings. Opening and choosing share one clamped device count, which is 0 without a
 * sample base.
 */
#include "engine/aux_devices.h"

#include <algorithm>

#include "engine/playunit.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"

namespace {

AuxDevicesDialogFn g_dialog = nullptr;

int32_t DeviceCount() {
  return TheSampleBase ? std::clamp(TheSampleBase->sb_WaveOutDevices, 0, kMaxWaveOutDevices) : 0;
}

// Any list but 0 means AuxDevice2, so callers check the range first.
int32_t& Setting(int list) { return list == 0 ? TheSettings.AuxDevice1 : TheSettings.AuxDevice2; }

}  // namespace

AuxDevicesChoice OpenAuxDevicesChoice() {
  AuxDevicesChoice c;
  const int32_t n = DeviceCount();
  for (int32_t d = 0; d < n; ++d) {
    const char* name = EngineGetWaveOutDeviceName(d);
    c.devices.emplace_back(name ? name : "");
  }
  for (int list = 0; list < 2; ++list) {
    const int32_t d = Setting(list);
    // A stored device beyond the count shows as -1; the setting stays.
    c.selected[list] = d >= 0 && d < n ? d : -1;
  }
  return c;
}

int ChooseAuxDevice(int list, int32_t device) {
  if (list < 0 || list > 1 || device < 0 || device >= DeviceCount()) return 0;
  Setting(list) = device;
  return 1;
}

void SetAuxDevicesDialogHook(AuxDevicesDialogFn fn) { g_dialog = fn; }
void RunAuxDevicesDialog() {
  if (g_dialog) g_dialog();
}
