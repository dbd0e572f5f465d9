#pragma once
// An overview this copy of the program may compute but not put under its
// own name (the user made that file read-only): its values go for the
// session into a file of the program's data folder, named after the overview
// file and after this copy (WriterTag), so that two running copies never
// write one file. This copy holds its lock while the values live, and
// removes the file when the level goes; what a killed copy left is removed
// by the next start once nobody holds it (RemoveLeftSessionOverviews,
// model/project/left_temporaries.h). ui thread.
#include <string>

// The session file for the overview file at overviewPath, made and locked
// for this copy; empty when the data folder takes no file.
std::string TakeSessionOverview(const std::string& overviewPath);
// Whether path is one of this copy's session files.
bool IsOwnSessionOverview(const std::string& path);
// This copy's session file at path is removed and let go (nothing for
// another path).
void ReleaseSessionOverview(const std::string& path);
// The folder of the session files (ends in "/").
std::string SessionOverviewFolder();
// Whether a file name has the form of a session file (of any copy).
bool IsSessionOverviewName(const std::string& fileName);
