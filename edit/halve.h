#pragma once
// Edit > Sampledata / 2 of a physical project: every second frame kept as the
// average of each pair, the length, sample rate, selection and every stored
// position halved. ui thread.
struct ProjektInfo;

// After the undo copy; 1 when done, 0 for no project, a VIP, or a project
// that VIP objects play (message 61257).
int HalveSampleData(ProjektInfo* projekt);
