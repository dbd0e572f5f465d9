#pragma once
// The rules of the "AUX Playback Devices" dialog (1686): two lists of every
// output device in device order, showing the devices of AUX send 1 and 2
// ("AuxDevice1", "AuxDevice2"); a new choice in a list is stored at once
// (Cancel keeps it). The window is engine/ui's, behind a hook. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct AuxDevicesChoice {
  std::vector<std::string> devices;  // the output devices' names
  int32_t selected[2] = {-1, -1};    // the devices of send 1 and 2 (-1: no such device)
};

// What the dialog shows when it opens.
AuxDevicesChoice OpenAuxDevicesChoice();
// A choice in list 0 (send 1) or 1 (send 2); an index outside the devices
// changes nothing. 1 when it was stored.
int ChooseAuxDevice(int list, int32_t device);

// Runs the dialog modally (the mixer's "?" button); nothing without a
// window installed.
using AuxDevicesDialogFn = void (*)();
void SetAuxDevicesDialogHook(AuxDevicesDialogFn fn);
void RunAuxDevicesDialog();
