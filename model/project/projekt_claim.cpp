#include "model/project/projekt_claim.h"

#include <algorithm>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "model/base/list.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/store/opening_claim.h"
#include "model/store/sample.h"
#include "platform/file/file_stamp.h"
#include "platform/sys/writer_tag.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kMsgHeldElsewhere = 62880;
constexpr int kMsgSaveHeldElsewhere = 62881;

struct Claim {
  std::string path;  // the project file the lock and the stamp are of
  FileLock lock;
  std::vector<FileLock> trackLocks;
  FileStamp stamp;
  // Made read-only for a file another running copy held as it opened (not
  // for a reason of its own, a file the user may not write).
  bool readOnlyByHold = false;
  std::string replaced;  // a file of its tracks that another file took the name of
  // Each track file as it was when the project took it, by its name then.
  std::map<std::string, FileStamp> trackFiles;
};

std::map<const ProjektInfo*, Claim>& Claims() {
  static std::map<const ProjektInfo*, Claim> claims;
  return claims;
}

int g_batchDepth = 0;
std::vector<std::string> g_heldNames;

void ShowHeld() {
  if (g_heldNames.empty()) return;
  std::string names;
  for (const std::string& n : g_heldNames) names += (names.empty() ? "" : "\n") + n;
  g_heldNames.clear();
  MessageBoxText(FillResText(kMsgHeldElsewhere, {names}));
}

void TellHeld(const std::string& name) {
  // A source's file that made its VIP read-only is named once.
  if (std::find(g_heldNames.begin(), g_heldNames.end(), name) == g_heldNames.end()) g_heldNames.push_back(name);
  if (g_batchDepth == 0) ShowHeld();
}

std::vector<std::string> TrackFiles(const ProjektInfo* p) {
  std::vector<std::string> files;
  auto* tracks = const_cast<CountedList*>(&p->pi_Tracks);
  for (auto* t = FirstEntry<SampleInfo>(&tracks->list); t; t = NextEntry(t))
    if (t->si_Extension && !t->si_Extension->se_Path.empty()) files.push_back(t->si_Extension->se_Path);
  return files;
}

void MakeReadOnly(ProjektInfo* p) {
  p->pi_Flags |= PIF_READONLY;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) t->si_TrackFlags |= TRK_READONLY;
}

// The program's own working projects (the undo copy, the clipboards, the
// preview, the noise sample) are no user's files: each copy of the program
// makes them anew, and they are neither locked nor guarded.
bool IsWorkingProjekt(const ProjektInfo* p) {
  for (const char* name : {"Undo", "Clip", "VirtClip", "Preview", "NoiseSample"})
    if (p->pi_Name == name) return true;
  return false;
}

// The same file, however its name was written.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const FileStamp x = StampOf(a), y = StampOf(b);
  return x.present && y.present && x.device == y.device && x.inode == y.inode;
}

// A wave opened in place keeps its lock on the wave: the project file
// written for it beside it is not the file it writes.
bool LockFollowsSaves(const ProjektInfo* p) { return !(p->pi_Mode & MEM_WAVE); }

// Each lock that holds a file of one of the projects goes to that project;
// what nobody claims is let go.
void HandLocksToSources(std::vector<FileLock> locks, const std::vector<ProjektInfo*>& projekts) {
  // Each file examined once: a VIP of many sources holds many locks.
  std::map<std::pair<uint64_t, uint64_t>, std::pair<ProjektInfo*, bool>> whose;
  for (ProjektInfo* p : projekts) {
    const Claim& claim = Claims()[p];
    if (const FileStamp s = StampOf(claim.path); s.present) whose.emplace(std::pair{s.device, s.inode}, std::pair{p, true});
    for (const std::string& f : TrackFiles(p))
      if (const FileStamp s = StampOf(f); s.present) whose.emplace(std::pair{s.device, s.inode}, std::pair{p, false});
  }
  for (FileLock& lock : locks) {
    const FileStamp held = lock.Stamp();
    auto it = whose.find({held.device, held.inode});
    if (it == whose.end()) continue;
    auto [p, projektFile] = it->second;
    Claim& claim = Claims()[p];
    lock.SetOwner(p);
    if (projektFile && !claim.lock.Held())
      claim.lock = std::move(lock);
    else
      claim.trackLocks.push_back(std::move(lock));
  }
}

// The files of the projects (a VIP and the sources its opening made
// read-only for another copy's hold), taken in the order of their file
// numbers, which is every copy's order: of two copies that want some of the
// same files, the one that gets the first of them gets the rest, as the
// other lets go of what it had at the first it cannot have. A file held
// elsewhere lets every lock go again; it is asked once more after a short
// wait, a few times (the other copy may be letting go of it now). When all
// are taken and no project file changed since it was read, the projects are
// writable here after all, and the hold is not told. ui thread.
void TakeAllInOrder(const std::vector<ProjektInfo*>& projekts) {
  struct Wanted {
    FileStamp id;
    std::string path;
    ProjektInfo* owner;
    bool projektFile;
  };
  std::vector<Wanted> wanted;
  for (ProjektInfo* p : projekts) {
    const Claim& claim = Claims()[p];
    // A project read-only for a reason of its own stays so; a wave opened in
    // place keeps its overview where a held one goes.
    if (!claim.readOnlyByHold) continue;
    if ((p->pi_Mode & MEM_WAVE) || claim.path.empty()) return;
    wanted.push_back({StampOf(claim.path), claim.path, p, true});
    for (const std::string& f : TrackFiles(p)) wanted.push_back({StampOf(f), f, p, false});
  }
  for (const Wanted& w : wanted)
    if (!w.id.present) return;
  std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) {
    return std::tie(a.id.device, a.id.inode) < std::tie(b.id.device, b.id.inode);
  });
  wanted.erase(std::unique(wanted.begin(), wanted.end(),
                           [](const Wanted& a, const Wanted& b) {
                             return a.id.device == b.id.device && a.id.inode == b.id.inode;
                           }),
               wanted.end());
  constexpr int kTries = 4;
  std::minstd_rand wait(static_cast<uint32_t>(std::hash<std::string>{}(WriterTag())));
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::vector<FileLock> locks(wanted.size());
    bool all = true;
    for (size_t i = 0; i < wanted.size() && all; ++i) {
      const FileLock::Result r = locks[i].Take(wanted[i].path, wanted[i].owner);
      // Another project of this program writes it: no wait changes that.
      if (r == FileLock::Result::HeldHere) return;
      all = r != FileLock::Result::HeldElsewhere;
    }
    if (all) {
      for (size_t i = 0; i < wanted.size(); ++i) {
        const Wanted& w = wanted[i];
        const FileStamp read = Claims()[w.owner].stamp;
        // Written by the other copy since this one read it: what is shown
        // here is no longer the file.
        if (w.projektFile && locks[i].Held() && !(locks[i].Stamp() == read)) return;
      }
      for (size_t i = 0; i < wanted.size(); ++i) {
        Claim& claim = Claims()[wanted[i].owner];
        if (!locks[i].Held()) continue;
        if (wanted[i].projektFile)
          claim.lock = std::move(locks[i]);
        else
          claim.trackLocks.push_back(std::move(locks[i]));
      }
      for (ProjektInfo* p : projekts) {
        Claim& claim = Claims()[p];
        if (!claim.readOnlyByHold) continue;
        claim.readOnlyByHold = false;
        p->pi_Flags &= ~PIF_READONLY;
        for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_READONLY;
      }
      std::erase_if(g_heldNames, [&wanted](const std::string& name) {
        return std::any_of(wanted.begin(), wanted.end(), [&name](const Wanted& w) { return w.path == name; });
      });
      return;
    }
    locks.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + wait() % (4u << attempt)));
  }
}

}  // namespace

void ClaimProjektFiles(ProjektInfo* p, const std::string& path) {
  if (!p) return;
  // An opening claimed the project file before reading it, and each track
  // file as it was made; a project made otherwise (a take) is claimed now.
  OpeningClaim* opening = OpeningClaim::Current();
  Claim& claim = Claims()[p];
  claim = Claim{};
  claim.path = path;
  claim.stamp = opening && opening->ReadStamp().present ? opening->ReadStamp() : StampOf(path);
  if (opening && opening->Outer()) opening->Outer()->NoteOpened(p);
  std::string held = opening ? opening->HeldName() : std::string();
  if (opening && opening->Writable() && !(p->pi_Flags & PIF_READONLY)) {
    // Taken for the opening before the project was made: the project's now.
    claim.lock = opening->TakeReadLock();
    claim.trackLocks = opening->TakeLocks();
    if (claim.lock.Held()) claim.lock.SetOwner(p);
    for (FileLock& lock : claim.trackLocks) lock.SetOwner(p);
  }
  if (opening) {
    // A project read-only for another reason (a file the user may not
    // write) holds nothing.
    opening->TakeReadLock();
    opening->TakeLocks();
  }
  if (opening && !opening->Writable()) {
    // Another copy holds one of its files, or the VIP that opened it is
    // read-only.
    claim.readOnlyByHold = !(p->pi_Flags & PIF_READONLY);
    MakeReadOnly(p);
    if (!held.empty()) TellHeld(held);
    return;
  }
  if (p->pi_Flags & PIF_READONLY) return;
  if (held.empty() && !claim.lock.Held() && claim.lock.Take(path, p) == FileLock::Result::HeldElsewhere)
    held = path;
  for (const std::string& file : TrackFiles(p)) {
    if (!held.empty()) break;
    FileLock lock;
    if (lock.Take(file, p) == FileLock::Result::HeldElsewhere) held = file;
    if (lock.Held()) claim.trackLocks.push_back(std::move(lock));
  }
  if (held.empty()) {
    NoteProjektTrackFiles(p);
    // A VIP's source: its locks are the VIP opening's until that ends.
    if (opening && opening->Outer()) {
      if (claim.lock.Held()) opening->Outer()->Adopt(std::move(claim.lock));
      for (FileLock& lock : claim.trackLocks) opening->Outer()->Adopt(std::move(lock));
      claim.trackLocks.clear();
    }
    return;
  }
  claim.lock.Release();
  claim.trackLocks.clear();
  MakeReadOnly(p);
  claim.readOnlyByHold = true;
  if (opening) opening->MakeReadOnly(held);
  TellHeld(held);
}

void EndVipOpening(ProjektInfo* vip, OpeningClaim& opening) {
  std::vector<ProjektInfo*> all{vip};
  for (void* opened : opening.Opened()) all.push_back(static_cast<ProjektInfo*>(opened));
  // A source closed again while the VIP loaded has no claim any more.
  std::erase_if(all, [](ProjektInfo* p) { return !p || !Claims().count(p); });
  // A source that was open here already, read-only because another copy
  // holds it, keeps this VIP from being written here too, whatever the
  // files of the others.
  bool final = false;
  for (auto* t = vip && opening.Writable() ? FirstEntry<SampleInfo>(&vip->pi_Tracks.list) : nullptr;
       t && opening.Writable(); t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o && opening.Writable(); o = NextEntry(o)) {
      ProjektInfo* source = o->ple_Projekt;
      if (!source || source == vip || !(source->pi_Flags & PIF_READONLY)) continue;
      auto it = Claims().find(source);
      const std::string file = it == Claims().end() ? std::string() : it->second.path;
      if (!file.empty() && ProjektFilesHeldElsewhere(source, file)) {
        opening.MakeReadOnly(file);
        final = true;
      }
    }
  if (opening.Writable()) {
    // The sources' locks, held for the opening by the VIP, are each source's.
    std::vector<FileLock> locks = vip ? std::exchange(Claims()[vip].trackLocks, {}) : opening.TakeLocks();
    HandLocksToSources(std::move(locks), all);
    return;
  }
  if (vip && !(vip->pi_Flags & PIF_READONLY)) TellHeld(opening.HeldName());
  // A VIP and the sources it opened are writable together or not at all: a
  // copy never holds the VIP while another holds one of its sources.
  for (ProjektInfo* p : all) {
    Claim& claim = Claims()[p];
    claim.lock.Release();
    claim.trackLocks.clear();
    claim.readOnlyByHold = claim.readOnlyByHold || !(p->pi_Flags & PIF_READONLY);
    MakeReadOnly(p);
  }
  // Lost to another copy that took one of its files first: the files are
  // asked for again all at once, in one order, which every copy follows.
  if (opening.Contended() && !final && vip) TakeAllInOrder(all);
}

bool ClaimNewProjektFiles(ProjektInfo* p, const std::string& path, const std::vector<std::string>& others,
                          const std::string& projektFile, std::vector<std::string>* made) {
  if (!p || IsWorkingProjekt(p)) return true;
  Claim claim;
  claim.path = path;
  std::vector<std::string> createdHere;
  std::string refused;
  WriteAccess holder;
  auto take = [&](const std::string& file, FileLock& lock) {
    // The project file is written whole when the project is saved: until
    // then an empty one would be a project file that does not open.
    const FileLock::Result r = file == projektFile ? lock.Take(file, p) : lock.TakeNew(file, p);
    if (lock.Created()) createdHere.push_back(file);
    if (r == FileLock::Result::HeldElsewhere || r == FileLock::Result::HeldHere) {
      refused = file;
      holder = MayWriteFileNow(file, p);
      // The holder let go between the two looks: it was held all the same.
      if (!holder.Held()) {
        holder.answer = r == FileLock::Result::HeldHere ? WriteAccess::Answer::HeldHere
                                                        : WriteAccess::Answer::HeldElsewhere;
      }
    }
    return refused.empty();
  };
  if (take(path, claim.lock)) {
    for (const std::string& file : others) {
      FileLock lock;
      if (!take(file, lock)) break;
      if (lock.Held()) claim.trackLocks.push_back(std::move(lock));
    }
  }
  if (!refused.empty()) {
    // Removed while still held: nobody else can have taken them meanwhile.
    for (const std::string& file : createdHere) ::unlink(file.c_str());
    claim = Claim{};
    MessageBoxText(HeldFileText(refused, holder));
    return false;
  }
  claim.stamp = StampOf(path);
  Claims()[p] = std::move(claim);
  if (made) *made = std::move(createdHere);
  return true;
}

bool ProjektFilesHeldElsewhere(const ProjektInfo* p, const std::string& path) {
  if (FileLockedElsewhere(path)) return true;
  if (!p) return false;
  for (const std::string& file : TrackFiles(p))
    if (FileLockedElsewhere(file)) return true;
  return false;
}

namespace {

void TellReplaced(const std::string& file) {
  MessageBoxText("The file\n" + file +
                 "\nis no longer the file this project opened: another program has put another file in its "
                 "place.\nSo that this project's data never goes into that file, the project is read-only now "
                 "and is not saved. Close it and open the file again to work on the file that is there now.");
}

bool SameIdentity(const FileStamp& a, const FileStamp& b) {
  return a.present && b.present && a.device == b.device && a.inode == b.inode;
}

}  // namespace

bool ProjektFilesStillNamed(ProjektInfo* p) {
  auto it = p ? Claims().find(p) : Claims().end();
  if (it == Claims().end()) return true;
  Claim& claim = it->second;
  if (!claim.replaced.empty()) {
    TellReplaced(claim.replaced);
    return false;
  }
  if (p->pi_Flags & PIF_READONLY) return true;
  for (const std::string& file : TrackFiles(p)) {
    auto known = claim.trackFiles.find(file);
    if (known == claim.trackFiles.end()) continue;
    const FileStamp now = StampOf(file);
    if (!now.present || SameIdentity(now, known->second)) continue;
    // A file of this copy's that took the name (a track moved between two
    // projects here) is held by this copy; one another program put there is
    // held by nobody.
    if (MayWriteFileNow(file).answer != WriteAccess::Answer::Yes) continue;
    claim.replaced = file;
    claim.lock.Release();
    claim.trackLocks.clear();
    MakeReadOnly(p);
    TellReplaced(file);
    return false;
  }
  return true;
}

void NoteProjektTrackFiles(ProjektInfo* p) {
  auto it = p ? Claims().find(p) : Claims().end();
  if (it == Claims().end() || (p->pi_Flags & PIF_READONLY)) return;
  it->second.trackFiles.clear();
  for (const std::string& file : TrackFiles(p))
    if (const FileStamp now = StampOf(file); now.present) it->second.trackFiles[file] = now;
}

bool MayWriteProjektFile(ProjektInfo* p, const std::string& path) {
  if (!p || IsWorkingProjekt(p)) return true;
  if (!ProjektFilesStillNamed(p)) return false;
  auto it = Claims().find(p);
  const bool own = it != Claims().end() && !it->second.path.empty() && SameFile(it->second.path, path);
  const WriteAccess access = MayWriteFileNow(path, p);
  if (access.answer == WriteAccess::Answer::HeldElsewhere) {
    MessageBoxText(FillResText(kMsgSaveHeldElsewhere, {path}));
    return false;
  }
  // Another project of this program holds that file (Save As onto it); a
  // project read from that very file (a RAM project open as itself and as a
  // VIP's source) saves it as its own.
  if (access.answer == WriteAccess::Answer::HeldHere && !own) {
    MessageBoxText(HeldFileText(path, access));
    return false;
  }
  return !own || MayReplaceChangedFile(path, it->second.stamp);
}

FileLock LockForNewProjektFile(ProjektInfo* p, FileReplacement& replacement) {
  FileLock lock;
  if (p && !(p->pi_Flags & PIF_READONLY) && !IsWorkingProjekt(p)) {
    // The temporary's own lock, held since its first byte, becomes the
    // project's: there is no moment in which the new file is nobody's.
    lock = std::move(replacement.lock);
    lock.SetOwner(p);
  }
  return lock;
}

void ProjektFileWritten(ProjektInfo* p, const std::string& path, FileLock lock) {
  if (!p) return;
  Claim& claim = Claims()[p];
  // A take recorded as waves names its project file as its own: that file
  // stays held as it is written anew, the waves with it.
  if (LockFollowsSaves(p) || claim.path.empty() || claim.path == path) {
    // The old file's lock goes only now: until the rename the name had it.
    claim.lock = std::move(lock);
    claim.path = path;
  }
  // Every project of this program read from that file (a RAM project open
  // as itself and as a VIP's source) now knows it as this program wrote it:
  // the next save of another of them is not taken for another program's.
  const FileStamp written = StampOf(path);
  for (auto& [other, c] : Claims())
    if (!c.path.empty() && SameFile(c.path, path)) c.stamp = written;
}

void ReleaseProjektFiles(ProjektInfo* p) { Claims().erase(p); }

ProjektInfo* ProjektOfFile(const std::string& path) {
  if (!TheSampleBase) return nullptr;
  // The asked file is examined once, and a claimed file again only when its
  // file number as the program last saw it is the asked one's: a VIP's load
  // asks this of each source, and a test of every open project's file each
  // time cost the square of the sources in system calls. A claimed file that
  // another program replaced since is no longer the file its project read.
  const FileStamp asked = StampOf(path);
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) {
    auto it = Claims().find(p);
    if (it == Claims().end() || it->second.path.empty()) continue;
    const Claim& c = it->second;
    if (c.path == path) return p;
    const bool sameAsSeen = asked.present && c.stamp.present && c.stamp.device == asked.device &&
                            c.stamp.inode == asked.inode;
    if (sameAsSeen && SameFile(c.path, path)) return p;
  }
  return nullptr;
}

void ReleaseAllProjektFiles() {
  Claims().clear();
  g_heldNames.clear();
}

ClaimReportBatch::ClaimReportBatch() { ++g_batchDepth; }

ClaimReportBatch::~ClaimReportBatch() {
  if (--g_batchDepth == 0) ShowHeld();
}
