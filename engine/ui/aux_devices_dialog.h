#pragma once
// "AUX Playback Devices" over the rules of engine/aux_devices.h. ui thread.
class QWidget;

// Modal; each choice is stored as it is made.
void RunAuxDevicesWindow(QWidget* parent);
