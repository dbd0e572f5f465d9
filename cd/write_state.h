#pragma once
// The state one CD write shares between Make CD, the CD-audio document and the
// write pass. ui thread.
#include <cstdint>

struct ProjektInfo;
class CdRenderSource;

// The project whose CD is written (the source of a render on the fly).
extern ProjektInfo* CDWriteProjekt;
// The recorder changed the layout: the write runs again on the changed model.
extern bool CDWriteAgain;
// Make CD's mode 0: the TOC's audio is rendered while it is written.
extern bool CDOnTheFly;
// The render stream of CDWriteProjekt as the write pass reads it.
CdRenderSource* CdRenderStream();
// The time a write takes at speed (sectors per second), in whole minutes up.
uint64_t CdWriteMinutes(uint64_t sectors, uint32_t speed);
