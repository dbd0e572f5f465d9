#pragma once
// One writer per project between running copies of the program. While a
// project is open writable here, its project file (for a wave opened in
// place, the wave) and its tracks' sample files carry this program's lock
// (platform/file/file_lock.h), so that another copy opens the project
// read-only instead of writing under it. The project file's state at its last
// reading or writing is kept too, so that a save notices a file that another
// program wrote meanwhile. The lock goes with the project (DeleteProjekt).
// ui thread.
#include <string>
#include <vector>

#include "platform/file/file.h"
#include "platform/file/file_lock.h"

struct ProjektInfo;
class OpeningClaim;

// A project just opened from the file path. Unless it is read-only already,
// its files are locked (within an opening, OpeningClaim, the locks it took
// before reading go to the project, with the file's state as it was read);
// when another running program holds one of them, the
// project is made read-only instead (every track too) and the user is told
// which file, once (a ClaimReportBatch gathers the files of one opening into
// one box).
void ClaimProjektFiles(ProjektInfo* projekt, const std::string& path);
// At the end of a VIP's opening (opening: the claim it was read under): when
// any file of it or of the sources it opened is held by another running
// program, or a source it plays that was open here already is read-only for
// that reason, the VIP and every source it opened are read-only and hold
// nothing. A VIP that lost a file of its own or of a source it opened to
// another copy asks for all of them again at once, in the order of their
// file numbers that every copy follows, a few times: of two copies opening
// VIPs that share sources, one gets every file it needs, and the other none.
// Otherwise the sources' locks, the VIP's while it loaded, go to them.
void EndVipOpening(ProjektInfo* vip, OpeningClaim& opening);
// A new project's files, before any of them is made or truncated: the lock
// of path (the project file, for a wave project its wave) and of every other
// file (channel files, overviews, a wave project's project file) is taken, a
// missing file made empty under it and listed in *made; the project file
// (projektFile) is held only when it is there, never made. When another running
// copy of the program, or another project of this one, holds one of them,
// one box names that file and its holder and false comes back: what this
// take made is removed again and nothing of it is held.
bool ClaimNewProjektFiles(ProjektInfo* projekt, const std::string& path,
                          const std::vector<std::string>& others, const std::string& projektFile,
                          std::vector<std::string>* made);
// Whether another running program holds the project file path or a file of
// the project's tracks: its edit may be going on now.
bool ProjektFilesHeldElsewhere(const ProjektInfo* projekt, const std::string& path);

// Before the project's files are written (an edit, a save): whether every
// file of its tracks that this copy holds is still the file under its name.
// Another program may have renamed another file over it (mv other.wav
// W.WAV): what this copy writes would then go to a file nobody sees, or, as
// the name is opened anew, into that other file. Such a file is another one
// than the project took under that name, and no lock of this copy holds it. False after one box naming
// the file; the project is read-only from then on and no save writes it.
bool ProjektFilesStillNamed(ProjektInfo* projekt);
// The track files of a project that this copy writes, as they are now: the
// files ProjektFilesStillNamed compares their names with (a project opened
// notes them as it is claimed, a new one once its tracks are made).
void NoteProjektTrackFiles(ProjektInfo* projekt);

// Before the project file path is written for the project: false after a
// box when another running program holds it, or when the file changed on
// disk since this program last read or wrote it and the user keeps it. The
// program's working projects (undo copy, clipboards, preview, noise sample)
// are neither locked nor guarded.
bool MayWriteProjektFile(ProjektInfo* projekt, const std::string& path);
// The lock the file about to replace the project file is to carry (taken on
// the temporary before its rename, so that the name is never unlocked); none
// for a read-only project. A wave opened in place lets it go again at once
// (its wave holds the project); a take recorded as waves keeps it.
FileLock LockForNewProjektFile(ProjektInfo* projekt, FileReplacement& replacement);
// The project file path was written: the project's lock is now the one on
// the new file, and the file's state is noted.
void ProjektFileWritten(ProjektInfo* projekt, const std::string& path, FileLock lock);
// The open project (of the user's list) whose file path is, under that name
// or another one (a hard link, a symbolic link); none.
ProjektInfo* ProjektOfFile(const std::string& path);
// The project goes: its locks are released.
void ReleaseProjektFiles(ProjektInfo* projekt);
// Every project goes at once (the model's state is reset without closing
// them one by one): every lock is released, else a project opened again in
// this process would find its files held.
void ReleaseAllProjektFiles();

// While one lives, the files found held elsewhere are told in one box at its
// end (a VIP opening its sources); batches nest, the outermost one tells.
class ClaimReportBatch {
 public:
  ClaimReportBatch();
  ~ClaimReportBatch();
  ClaimReportBatch(const ClaimReportBatch&) = delete;
  ClaimReportBatch& operator=(const ClaimReportBatch&) = delete;
};
