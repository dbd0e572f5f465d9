#pragma once
// The equalizers and the dynamics as effects: their dialog steps, their
// rows of the dispatcher's table and the refills of their real-time tests.
// ui thread.
struct ProjektInfo;

// The dialog steps of types 2 and 3: Bypass cleared, the dialog with the
// Create Copy box of the type; on OK the box stored back, the band table
// and volume set, 1. All levels 0 count as Cancel.
int RunParaEQDialog(ProjektInfo* projekt);
int RunGrafEQDialog(ProjektInfo* projekt);

namespace effects {
// Rows 2, 3 and 4 of the dispatcher's table.
void InstallEQDynamicsRows();
}  // namespace effects
