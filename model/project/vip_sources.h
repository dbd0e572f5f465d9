#pragma once
// The physical projects opened minimised only to be inserted into a VIP (a
// wave opened with a VIP active): the undo of that insertion closes such a
// project again while it is unchanged. A project leaves the list when it is
// deleted. ui thread.

struct ProjektInfo;

void NoteOpenedForVip(ProjektInfo* projekt);
bool WasOpenedForVip(const ProjektInfo* projekt);
void ForgetOpenedForVip(const ProjektInfo* projekt);
// Empties the list (the model's state is reset).
void ForgetAllOpenedForVip();
