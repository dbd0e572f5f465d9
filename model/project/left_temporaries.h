#pragma once
// The temporaries of saves a killed copy of the program left. A save writes
// its new file under a temporary name beside the target (the file layer's
// "<name>.<tag>.saving~" and ".<name>.<tag>.part", held locked by their
// writer while written, or the fixed names of older copies) and renames it
// into place; a copy killed meanwhile leaves the temporary, often the full
// size of the file it was saving. A start removes the ones no running copy
// holds, in the folders it knows of: never a scan of the disk, never a link
// followed, only files of those names. ui thread.
#include <string>
#include <vector>

// Removes the unheld temporaries in each folder (ending in "/" or not);
// the count removed.
int RemoveLeftTemporaries(const std::vector<std::string>& folders);

// Removes the session overview files (model/store/session_overview.h) that
// killed copies left in the program's data folder and nobody holds; the
// count removed.
int RemoveLeftSessionOverviews();
