#include "model/projfile/openprojekt.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "model/base/samplebase.h"
#include "model/services/engine.h"
#include "model/services/shell.h"
#include "model/services/views.h"
#include "model/project/cdmarkers.h"
#include "model/project/projekt.h"
#include "model/project/projekt_claim.h"
#include "model/projfile/oldformats.h"
#include "model/projfile/projfile.h"
#include "model/project/replace_commit.h"
#include "model/projfile/save_place.h"
#include "model/store/opening_claim.h"
#include "model/store/sample.h"
#include "model/soundfile/filetype.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"

namespace {

// Whether path is a name the open project p uses itself: its project file or
// one of its track files, as written.
bool OpenUnderName(ProjektInfo* p, const std::string& path) {
  if (p->pi_Directory + p->pi_Name == path) return true;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (t->si_Extension && t->si_Extension->se_Path == path) return true;
  return false;
}

// Opens the file at path (the name opened comes back in name) after the
// opening claimed it: its lock is taken and its state noted before a byte of
// it is read. A file replaced under its name between the claim and the open
// is claimed again, so that what is read is what the lock holds.
HMMIO OpenClaimed(OpeningClaim& opening, const std::string& path, std::string& name, uint32_t mode,
                  int retryMessage) {
  for (int tries = 0;; ++tries) {
    opening.ClaimReadFile(path);
    name = path;
    HMMIO file = MyOpenFile(name, mode, mode == MMIO_READWRITE ? 0 : retryMessage);
    if (!file && mode == MMIO_READWRITE) {
      // A wave or project the user may read but not write (another user's, on
      // a file system mounted read-only) opens read only.
      name = path;
      file = MyOpenFile(name, MMIO_READ, retryMessage);
    }
    if (!file) return nullptr;
    // Found under another spelling of its name: that file is the one claimed.
    if (name != path) opening.ClaimReadFile(name);
    if (opening.StillReadFile(name) || tries == 2) return file;
    Close(file);
  }
}

}  // namespace

ProjektInfo* OpenPhysProjektFile(const std::string& path, int show, int kind, int retryMessage,
                                 ProjektInfo* targetVip) {
  // The file open already under another name (a hard link, a symbolic link)
  // is that project: a second one would write it as well. Under the name it
  // is open by, and as a file of another kind, it is refused below as before.
  if (ProjektInfo* open = targetVip ? nullptr : ProjektOfFile(path);
      open && open->pi_Kind == PROJEKT_PHYSICAL && !OpenUnderName(open, path))
    return open;
  const int callerShow = show;
  if (targetVip) show = 0;
  // A replacement of the project's files that a killed program left half
  // done is finished before anything of it is read.
  FinishReplaceNoteOf(path);
  // The project is this copy's before anything of it is read or written:
  // another copy opening it at the same moment finds it held and opens it
  // read-only, writing nothing (not even an overview).
  OpeningClaim opening(true);
  std::string name;
  const uint32_t mode = kind == OPEN_HD || kind == OPEN_SAMPLEFILE ? MMIO_READWRITE : MMIO_READ;
  HMMIO file = OpenClaimed(opening, path, name, mode, retryMessage);
  if (!file) return nullptr;
  const int type = GetFileType(file, name);
  // The project file just opened for writing need not be opened again to
  // learn that it can be (a VIP's load opens every source here).
  const std::string openedForWriting = mmioWritable(file) ? name : std::string();
  ProjektInfo* p = nullptr;
  if (type == FT_WAVE && kind == OPEN_SAMPLEFILE) {
    p = OpenSampleFileAsProjekt(file, show, OPEN_SAMPLEFILE, name);
  } else if (type == FT_RAW && kind == OPEN_SAMPLEFILE) {
    const int64_t size = mmioLength(file);
    ImportHeader = {FT_RAW, 16, 2, 1, static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)),
                    44100, 0};
    SeekFile(file, 0, SEEK_FROM_START);
    p = OpenSampleFileAsProjekt(file, show, OPEN_RAWFILE, name);
  } else if ((type == FT_SHDP && kind == OPEN_HD) || (type == FT_SRAP && kind == OPEN_RAM)) {
    // A project file opened for reading only (a file system mounted
    // read-only, another user's file) cannot take the project's changes.
    bool readOnly = kind == OPEN_HD && !mmioWritable(file);
    p = LoadProjektFile(name, file, show);
    Close(file);
    // Channel files that may only be read make the whole project read-only.
    for (auto* t = p && kind == OPEN_HD ? FirstEntry<SampleInfo>(&p->pi_Tracks.list) : nullptr; t; t = NextEntry(t))
      readOnly = readOnly || (t->si_TrackFlags & TRK_READONLY);
    if (p && readOnly) {
      p->pi_Flags |= PIF_READONLY;
      for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) t->si_TrackFlags |= TRK_READONLY;
    }
  } else if ((type == FT_OLDHD && kind == OPEN_HD) || (type == FT_OLDRAM && kind == OPEN_RAM)) {
    p = OpenOldSampleFile(file, show, kind, name);
  } else {
    return RefuseToOpen(file);
  }
  // A project whose save cannot work where it is (its file, its folder, the
  // file system) opens read-only, said once with the reason; a source that a
  // VIP being loaded opens for itself (no report asked) only plays and is
  // not talked about.
  if (p) KeepReadOnlyWhereNotSaved(p, retryMessage != 0, openedForWriting);
  // Another running copy of the program that writes the project makes it
  // read-only here.
  if (p) ClaimProjektFiles(p, name);
  // The window was made (and drawn) as the file's head was read, before the
  // samples came: drawn again with them.
  if (p) RedrawProjekt(p);
  if (p && targetVip) InsertOpenedIntoVIP(p, targetVip, callerShow, type);
  return p;
}

ProjektInfo* ImportSample(const std::string& path, const std::string& directory, int ask, int show) {
  std::string name = path;
  HMMIO file = MyOpenFile(name, MMIO_READ, 1);
  if (!file) return nullptr;
  // Only the head is looked at here: the importer detects the file itself,
  // and its messages must come once.
  uint8_t head[8] = {};
  const bool olderHD = mmioRead(file, head, 8) == 8 && std::memcmp(head, "VURLTEVH", 8) == 0;
  if (olderHD && GetFileType(file, name) == FT_OLDHD) return ImportOldHDFile(file, directory, show, name);
  Close(file);
  if (olderHD) return nullptr;
  return ImportSoundFile(path, directory, ask, show);
}

ProjektInfo* OpenVIPFile(const std::string& path, int show) {
  // The VIP and its sources that another running copy writes are named in one box.
  ClaimReportBatch oneBox;
  if (ProjektInfo* open = ProjektOfFile(path); open && open->pi_Kind == PROJEKT_VIRTUAL) return open;
  // The VIP's folder is asked once, for its sources and for itself.
  FolderRefusalMemo folders;
  // The VIP is claimed before it is read, its sources as they are opened:
  // all of them writable here, or none.
  OpeningClaim opening(true);
  std::string name;
  HMMIO file = OpenClaimed(opening, path, name, MMIO_READ, 1);
  if (!file) return nullptr;
  const int type = GetFileType(file, name);
  ProjektInfo* vip = nullptr;
  if (type == FT_OLDPLAY) {
    vip = ReadOldPlayList(file, name, show);
  } else if (type == FT_OLDVIP || type == FT_OLDVIP2 || type == FT_OLDVIP3) {
    vip = ReadOldVIP(file, name, show);
  } else if (type == FT_SVIP) {
    for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
      p->pi_FileNumber = -1;
    vip = LoadProjektFile(name, file, show);
  } else {
    return RefuseToOpen(file);
  }
  Close(file);
  if (!vip) {
    // The sources it opened before it failed keep their files.
    EndVipOpening(nullptr, opening);
    return nullptr;
  }
  // A VIP the user may read but not write (a file system mounted read-only,
  // another user's file, a folder that takes no new file) opens read-only,
  // said once with the system's reason; its changes go elsewhere with Save
  // Project As.
  if (!(vip->pi_Flags & PIF_READONLY)) KeepReadOnlyWhereNotSaved(vip, true);
  ClaimProjektFiles(vip, name);
  EndVipOpening(vip, opening);
  // Whatever road loaded it (the open command, a session, a dropped file),
  // a VIP goes on the recent-file list.
  AddRecentFile(name);
  if (!CurrentProjekt || !IsProjektPlaying(CurrentProjekt)) CurrentProjekt = vip;
  model::RenumberCDMarkers(vip);
  // Drawn again with the objects read after its window was made.
  RedrawProjekt(vip);
  return vip;
}
