#pragma once
// The document's whole-project commands: File > Rename Project... and
// Special > Unlink Project, Link Projects, Mono and Stereo; and the renaming of a new VIP's
// recorded projects that Save As asks for. ui thread.
struct ProjektInfo;
class CommandTable;

// File > Rename Project...: a new name chosen in the project's folder, every
// file renamed; 1 on success, 0 on Cancel or failure (names unchanged).
int RenameProjekt(ProjektInfo* projekt);
// Special > Link Projects: after the writable check, the project waits (a
// status text says so) for the user to activate the second project's window.
void StartLinkProjekts(ProjektInfo* first);
// The activated project completes a waiting link as its second project (true
// when one was waiting, whatever the link gave).
bool CompletePendingLink(ProjektInfo* activated);
void FillProjektCommands(ProjektInfo* projekt, CommandTable& document);
// Puts the model's renaming of a VIP's recorded projects behind Save As.
void InstallShellProjektCommands();
