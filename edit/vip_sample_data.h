#pragma once
// The whole-program operations on the sample data that VIP objects play:
// halving every physical project a VIP uses together with the VIP, and
// removing the sample data that no object plays. Both run only after the
// "Warning !" confirmation, and the VIPs whose objects move lose their undo
// levels. ui thread.
struct ProjektInfo;

// Sampledata / 2 of a VIP: every open physical project it plays halved, the
// objects of every VIP that play them halved with it (each keeping its
// length in source and VIP alike), the VIP's length, rate, ranges, cursors
// and automation halved. 1 when it ran.
int HalveVipSampleData(ProjektInfo* vip);
// The data of a physical project's tracks that no object plays removed, the
// played stretches packed to the front and the objects moved with them; a
// project of two tracks keeps them aligned.
void RemoveUnusedSamples(ProjektInfo* projekt);
// After the warning, RemoveUnusedSamples for every open physical project.
// 1 when it ran.
int RemoveUnusedSamplesAll();
// Tools > Remove unused Samples: a physical project alone; from a VIP every
// physical project, then the VIP saved under a name the user chooses.
void RemoveUnusedSamplesCommand(ProjektInfo* projekt);
