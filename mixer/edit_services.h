#pragma once
// The automation points as the object mouse work of the editing area reaches
// them (edit/services/automation_points.h). ui thread.

// Installs them; part of InstallMixer.
void InstallMixerEditServices();
