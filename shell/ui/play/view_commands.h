#pragma once
// The view commands of project windows (displays, grid, display modes, split
// views, stored cursors and ranges, range moves, the last range, a new
// object, closing all windows, the open commands placing into a VIP) in each
// window's view table, and the main frame's open and New VIP commands, installed by the
// program. ui thread.
void InstallViewCommands();
