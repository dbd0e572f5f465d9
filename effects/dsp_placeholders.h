#pragma once
// Tools > DSP > DSP 9 and DSP 10: entries kept for destructive effects to
// come. Each runs the checks of a destructive effect on a physical project
// and shows its empty dialog; no sample data is touched. ui thread.
struct ProjektInfo;

// A writable physical project (61254, 61369), of more than 8 bits (61417),
// with a selection ("No range marked!"); then dialog 1564 or 1565. 1 when
// the dialog was shown, whatever its answer; 0 when refused.
int RunDSP9Dialog(ProjektInfo* projekt);
int RunDSP10Dialog(ProjektInfo* projekt);
