#pragma once
// Which file of a project another running copy of the program holds, so that
// a refusal names that file and that copy. ui thread.
#include <string>

#include "platform/file/file_lock.h"

struct ProjektInfo;

// The first file of the project (its project file, then its tracks' files)
// that another running copy holds, with the file layer's answer in *access;
// empty when none is held elsewhere. An empty projektFile is the project's
// own (its folder and name).
std::string ProjektFileHeldElsewhere(ProjektInfo* projekt, const std::string& projektFile,
                                     WriteAccess* access);
// When another running copy holds a file of the project: one box naming the
// file and that copy, and true.
bool TellProjektHeldElsewhere(ProjektInfo* projekt, const std::string& projektFile = {});
