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

// Edit > Copy as...: the selection of a physical project as a new project
// in its format under the path (".HDP" for HD, ".RAP" for RAM), with the
// ranges, cursors and automation of the selection; an HD copy writes its
// file, a RAM copy is marked changed. 0 when refused (no selection 61266, an
// open project's path, Cancel at the disk space question, no new project
// 61240) or the range could not be read whole (the copy goes again).
// The shell reaches it by the same name through its service
// (shell/services/range_copy.h).
namespace edit {
int CopyRangeToNewProjekt(ProjektInfo* projekt, const std::string& path);
}
