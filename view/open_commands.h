#pragma once
// The open commands of File > Open Project (RAM, HD, wave, VIP) and New
// virtual Project. Given a VIP (the command came from its window), an opened
// physical project is placed into it as objects. ui thread.
#include <cstdint>

struct ProjektInfo;

void OpenProjektRAMInto(ProjektInfo* targetVip);
void OpenProjektHDInto(ProjektInfo* targetVip);
void OpenProjektWaveInto(ProjektInfo* targetVip);
void OpenProjektVIPFile();
// The new VIP, or null (Cancel or failure).
ProjektInfo* NewVirtualProjekt();
// The option bits the dialog's check boxes stand for, in its order.
extern const uint32_t kNewVipOptionBits[6];
