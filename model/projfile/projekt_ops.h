#pragma once
// Whole-project operations on physical projects: splitting a two-track
// project into two one-track projects (for a VIP, those its selected objects
// play from) and joining two one-track projects, and turning a two-track
// project into one track or a one-track project into two. Each refusal is a
// message; a refused or failed operation leaves projects and files as they
// were. ui thread.
struct ProjektInfo;

// Special > Unlink Project: the last track becomes a project of its own
// named like the project with its base name cut to 7 characters and "2"
// appended; the project keeps the first track under the "1" name. 1 on success.
int UnlinkProjekt(ProjektInfo* projekt);
// The same for every two-track project the VIP has a selected object of;
// objects of every VIP that played from a split-off track follow it.
void UnlinkVIPProjekts(ProjektInfo* vip);
// Joins the track of other to the one track of projekt as its second track,
// after asking; other is closed and its files removed. 1 on success.
int LinkProjekts(ProjektInfo* projekt, ProjektInfo* other);
// Special > Mono: the second of two tracks averaged into the first, then
// removed with its files (8- and 16-bit projects only). 1 on success.
int ProjektMono(ProjektInfo* projekt);
// Special > Stereo: a second track made as a copy of the only one. 1 on success.
int ProjektStereo(ProjektInfo* projekt);
