#pragma once
// The view commands of project windows (displays, grid, display modes, split
// views, stored cursors and ranges, range moves, the last range, a new
// object, closing all windows) in each window's view table, installed by the
// program. ui thread.
void InstallViewCommands();
