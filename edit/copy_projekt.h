#pragma once
// A physical project copied to a new project file: a new project of the same
// format under the path, its tracks' samples, views, ranges, cursors and
// automation copied, written, and the source's objects and comment file
// moved over to it; the source stays as it was. Refused (0) for a path of an
// open project, a VIP or an empty project, when checkSpace finds too little
// room, or when the copy cannot be written (its files go again). show gives
// the copy a window. Gives 1 when the copy was written. The shell reaches it
// as CopyProjektToFile (shell/services/edit.h). ui thread.
#include <string>

struct ProjektInfo;

int CopyPhysicalProjektToFile(ProjektInfo* projekt, const std::string& path, int checkSpace, int show);
