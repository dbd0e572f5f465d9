#pragma once
// The mixer's modal dialogs: Track Bouncing's parameters (129), which then
// bounces the VIP into a new HD project, and the automation controller
// settings of one track (291). Object names are the control ids (the bounce
// dialog's members by name). ui thread.
struct ProjektInfo;
struct SampleInfo;

void RunTrackBouncingWindow(ProjektInfo* projekt);
void RunAutomationSettingsWindow(ProjektInfo* projekt, SampleInfo* track);
