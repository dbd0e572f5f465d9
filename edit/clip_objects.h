#pragma once
// The object clip commands of a VIP (Object > Cutting Objects > Copy, Cut and
// Insert Objects; Object > Trim Objects). The selected objects travel to and
// from the "VirtClip" by track index. ui thread.
struct ProjektInfo;

// The selected objects copied (cut: moved) into a VirtClip as long as their
// extent, shifted to its start; nothing without a selected object. 1 when done.
int CopyObjectsToClip(ProjektInfo* vip);
int CutObjectsToClip(ProjektInfo* vip);
// The clip's objects merged in at the selection start without moving
// anything; tracks beyond the clip's take its last track. The VIP keeps its
// length.
int InsertClipObjects(ProjektInfo* vip);
// Every selected object covering the whole selection becomes exactly the
// selection; the others stay.
int TrimObjects(ProjektInfo* vip);
