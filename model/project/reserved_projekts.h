#pragma once
// Special projects: ordinary projects with reserved names ("Clip", "VirtClip",
// "Undo", "Preview", "NoiseSample") made minimised and found again by name;
// and the registry questions over the open projects. ui thread.
#include <cstdint>

struct ProjektInfo;

// The first open project with the name, exactly as written (names that
// differ only in case are two files); mask 0x1 physical, 0x2 VIPs, physical
// first.
ProjektInfo* FindProjekt(const char* name, int mask);
ProjektInfo* GetClipProjekt(int kind);
ProjektInfo* NewClipProjekt(ProjektInfo* source, int32_t length, int fitSelection);
ProjektInfo* GetUndoBackup();
ProjektInfo* NewUndoBackup(ProjektInfo* projekt);
ProjektInfo* GetPreviewProjekt();
ProjektInfo* NewPreviewProjekt(ProjektInfo* projekt, int32_t length);
ProjektInfo* GetNoiseSampleProjekt();
ProjektInfo* NewNoiseSampleProjekt(ProjektInfo* projekt, int32_t length);

int VIPUsesProjekt(ProjektInfo* vip, ProjektInfo* projekt);
int VIPUsesProjektSelected(ProjektInfo* vip, ProjektInfo* projekt);
void UpdateVIPsOfProjekt(ProjektInfo* projekt, int bump);
