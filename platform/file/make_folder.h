#pragma once
// Folders the program writes into. ui thread (may tell the user).
#include <string>

// Makes a folder the program writes into, with its parents: 1 when it is
// there afterwards; else 0 after 168 naming it, with the system's reason.
int MakeFolder(const std::string& directory);
