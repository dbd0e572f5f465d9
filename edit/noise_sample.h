#pragma once
// Effects > Get Noise Sample: the selection (of a physical project, or of the
// source under a VIP's first selected object) copied into the "NoiseSample"
// project that noise reduction reads. ui thread.
struct ProjektInfo;
class CmdUI;

// 1 when the noise project holds the selection; 0 after telling the user
// why not (no selection, no selected object, a selection outside it, or a
// selection of the noise project itself, which making it anew would close).
int GetNoiseSample(ProjektInfo* projekt);
// Enabled for a physical project that is not empty with a selection, or a
// VIP that is not empty with a selected object and a selection.
void UpdateGetNoiseSample(ProjektInfo* projekt, CmdUI& ui);
