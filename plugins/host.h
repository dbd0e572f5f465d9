#pragma once
// The chains of the program: a VIP's track, master and AUX chains, which
// play inside the render of each buffer, their storage in the project's
// chain blobs, the one offline chain of the plug-in effect with its test
// play, and what the other areas call (installed by InstallPlugins).
// ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct PlugInChain;
struct PlayUnit;

namespace plugins {

// The VIP whose track, master or AUX chain the slot is, and the channels
// that chain takes (a track's own, 2 for the others); null when none.
ProjektInfo* SlotOwner(PlugInChain** slot, int* channels);

// Makes a mixer chain into the slot for its VIP when there is none, then
// opens its dialog; nothing without a VIP owning the slot.
void ShowPlugInChain(PlugInChain** slot, int kind);
// Empties the slot and frees its chain (its windows close); the blob the
// owner kept of it goes too.
void DestroyPlugInChain(PlugInChain** slot);

// Runs a 16-bit interleaved buffer through a mixer chain in place.
void ProcessChainBuffer16(int16_t* buffer, int32_t bytes, PlugInChain* chain);

// Chains made from the VIP's blobs where a slot is empty and its owner
// keeps a blob; one message names what could not be loaded.
void LoadChains(ProjektInfo* vip);
// The VIP's chains into its blobs (a slot without a chain: no blob).
void StoreChains(ProjektInfo* vip);
// Called after an entry was added or removed: the owner's blob follows.
void ChainChanged(PlugInChain* chain);

void RunAllChains(ProjektInfo* p);
void StopAllChains(ProjektInfo* p);
void DeleteAllChains(ProjektInfo* vip);

// The offline chain of the plug-in effect (null until its dialog made it).
PlugInChain*& OfflinePlugInChain();
// A new offline chain for the project's format, the old one destroyed.
PlugInChain* NewOfflineChain(ProjektInfo* projekt);
void DestroyOfflineChain();

// The effect's processor: the offline chain over [start, start + length),
// written at target. 0 when refused, aborted or failed.
int ApplyPlugInChain(ProjektInfo* p, int32_t start, int32_t length, int32_t target);

// The dialog's Test: plays [left, right) of the project through the offline
// chain on a test unit, round and round.
bool BeginPlugInTest(ProjektInfo* p, int32_t left, int32_t right);
void EndPlugInTest();
void FillPlugInTestBuffer(PlayUnit* unit);

// The message for a project the chain cannot take (three or more tracks).
extern const char* const kTooManyTracks;

}  // namespace plugins
