#pragma once
// The engine's dialogs. ui thread.
#include <cstdint>

class QWidget;

// "Set time for play From/To cut": one field "MilliSeconds:", an integer from
// 0 to 100000, starting at ms. Gives the value entered on OK, -1 on Cancel.
int32_t RunPrerollTimeDialog(QWidget* parent, int32_t ms);

// Installs the dialogs into the engine's hooks (RunPrerollDialog,
// RunAuxDevicesDialog). Once, at
// program start.
void InstallEngineDialogs();
