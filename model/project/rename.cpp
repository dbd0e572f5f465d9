#include "model/project/rename.h"

#include <sys/stat.h>

#include <vector>

#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/project/replace_commit.h"
#include "model/project/unfinished_edit.h"
#include "model/store/editmark.h"
#include "platform/file/file_lock.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/services/shell.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kMsgHeldElsewhere = 62881;

bool Exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// One file to take a new name; ext is the open file's record whose path
// follows the file (null for the project and comment files).
struct Move {
  SIExtension* ext;
  std::string from;
  std::string to;
};

bool IsHdProjekt(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_PHYSICAL && (p->pi_Mode & MEM_HD); }

void AddTrackMoves(ProjektInfo* p, const std::string& dir, const std::string& name, std::vector<Move>& moves) {
  const int tracks = TrackCount(p);
  int n = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), n++) {
    if (t->si_Flags & MEM_NAMED) continue;  // an explicitly named file keeps its name
    std::string path, overview;
    MakeSampleFileName(dir, name, n, path, t->si_Flags, tracks, "");
    MakeOverviewFileName(dir, name, n, overview);
    if (t->si_Extension && (t->si_Flags & MEM_HD)) moves.push_back({t->si_Extension, t->si_Extension->se_Path, path});
    SampleInfo* o = t->si_Overview;
    if (o && o->si_Extension && (o->si_Flags & MEM_HD)) moves.push_back({o->si_Extension, o->si_Extension->se_Path, overview});
  }
}

// The moves whose target already holds another file.
std::vector<const Move*> Conflicts(const std::vector<Move>& moves) {
  std::vector<const Move*> out;
  for (const Move& m : moves)
    if (!EqualNoCase(m.from, m.to) && Exists(m.to)) out.push_back(&m);
  return out;
}

// Clashing targets: asked whether to overwrite them; 1 when none is left.
int ResolveConflicts(const std::vector<Move>& moves, int questionId = 334) {
  std::vector<const Move*> clash = Conflicts(moves);
  if (clash.empty()) return 1;
  const std::string question = FillResText(questionId, {GetPathFileName(clash[0]->from), clash[0]->to});
  if (AskQuestion(question, 333, 61368) != 1) return 0;
  for (const Move* m : clash) RemoveFileExact(m->to, 0);
  clash = Conflicts(moves);
  if (clash.empty()) return 1;
  MessageBoxText(FillResText(336, {GetPathFileName(clash[0]->from), clash[0]->to}));
  return 0;
}

// Renames in order; on a failure renames back what was done, newest first.
// A file that cannot take its old name back is named with both names so the
// user can find it.
int Apply(std::vector<Move>& moves, size_t* done) {
  *done = 0;
  for (Move& m : moves) {
    if (!EqualNoCase(m.from, m.to) && !RenameFile(m.from, m.to)) return 0;
    if (m.ext) {
      m.ext->se_Path = m.to;
      m.ext->se_HeaderDirty = 0;
    }
    ++*done;
  }
  return 1;
}

void Undo(std::vector<Move>& moves, size_t done) {
  while (done > 0) {
    Move& m = moves[--done];
    if (!EqualNoCase(m.from, m.to) && !RenameFile(m.to, m.from)) {
      MessageBoxText("A file could not be given its old name back:\n" + m.to + "\nshould be\n" + m.from);
      continue;
    }
    if (m.ext) m.ext->se_Path = m.from;
  }
}

std::string NewProjektFile(const ProjektInfo* p, const std::string& dir, const std::string& name) {
  std::string newFile = dir + name;
  if (const size_t dot = p->pi_Name.rfind('.'); dot != std::string::npos)
    SetExtension(newFile, p->pi_Name.substr(dot + 1), false);
  return newFile;
}

// Every file a rename moves, the project file last.
std::vector<Move> AllMoves(ProjektInfo* p, const std::string& dir, const std::string& name) {
  std::vector<Move> moves;
  AddTrackMoves(p, dir, name, moves);
  const std::string oldFile = p->pi_Directory + p->pi_Name;
  if (IsHdProjekt(p) && Exists(oldFile)) moves.push_back({nullptr, oldFile, NewProjektFile(p, dir, name)});
  return moves;
}

int RenameTo(ProjektInfo* p, const std::string& dir, const std::string& name, bool withComment) {
  std::vector<Move> moves;
  AddTrackMoves(p, dir, name, moves);
  const bool hd = IsHdProjekt(p);
  const std::string oldFile = p->pi_Directory + p->pi_Name;
  const std::string newFile = NewProjektFile(p, dir, name);
  const bool hasFile = hd && Exists(oldFile);
  if (hd) {
    // The project file's target is checked with the tracks' but renamed last,
    // after the save that records the new track names.
    std::vector<Move> all = moves;
    if (hasFile) all.push_back({nullptr, oldFile, newFile});
    if (!ResolveConflicts(all)) return 0;
  }
  size_t done = 0;
  if (!Apply(moves, &done)) {
    Undo(moves, done);
    return 0;
  }
  if (hasFile) {
    std::vector<Move> files{{nullptr, oldFile, newFile}};
    std::string oldComment = oldFile, newComment = newFile;
    SetExtASC(oldComment, true);
    SetExtASC(newComment, true);
    if (withComment && Exists(oldComment)) files.push_back({nullptr, oldComment, newComment});
    size_t filesDone = 0;
    if (!WriteProjekt(p) || !Apply(files, &filesDone)) {
      Undo(files, filesDone);
      Undo(moves, done);
      // The saved file names the new track files: saved again with the old.
      WriteProjekt(p);
      return 0;
    }
  }
  p->pi_Directory = dir;
  p->pi_Name = hasFile ? GetPathFileName(newFile) : name;
  RenameUnfinishedEditMark(p);
  return 1;
}

}  // namespace

int RenameProjektsOver(const std::vector<std::pair<ProjektInfo*, std::string>>& renames) {
  struct Plan {
    ProjektInfo* p;
    std::string name;  // the new file name
    std::string oldFile, newFile;
    bool hasFile;
    size_t firstMove;
  };
  std::vector<Plan> plans;
  std::vector<FileMove> files;
  std::vector<Move> moves;
  for (const auto& [p, newName] : renames) {
    if (!p || newName.empty()) return 0;
    const size_t first = moves.size();
    Plan plan{p, newName, p->pi_Directory + p->pi_Name, NewProjektFile(p, p->pi_Directory, newName), false, first};
    AddTrackMoves(p, p->pi_Directory, newName, moves);
    // A wave opened as a project is its own project file: moved with its track.
    bool own = false;
    for (size_t i = first; i < moves.size(); ++i) own = own || EqualNoCase(moves[i].from, plan.oldFile);
    plan.hasFile = IsHdProjekt(p) && !own && Exists(plan.oldFile);
    if (plan.hasFile) moves.push_back({nullptr, plan.oldFile, plan.newFile});
    if (own || plan.hasFile) plan.name = GetPathFileName(plan.newFile);
    plans.push_back(plan);
  }
  // Another running copy's files are never renamed over: refused before the
  // first rename, with nothing changed.
  for (const Move& m : moves)
    if (FileLockedElsewhere(m.to)) {
      MessageBoxText(FillResText(kMsgHeldElsewhere, {m.to}));
      return 0;
    }
  // The new files complete and on the disk under their working names first,
  // their project files too (which name no channel file, so the same bytes
  // serve the new name). Writing counts as no save: they stay modified.
  std::vector<std::string> targets, removeAfter;
  for (const Plan& plan : plans) {
    const int32_t changes = plan.p->pi_Changes;
    const bool onDisk = !IsHdProjekt(plan.p) || (plan.hasFile ? WriteProjekt(plan.p) != 0
                                                              : WriteAllPagesForPI(plan.p) && SyncProjektSampleFiles(plan.p));
    plan.p->pi_Changes = changes;
    if (!onDisk) return 0;
    // The note stands beside the file the project opens from: its project
    // file, or a wave that is its own.
    std::string target = plan.p->pi_Directory + plan.name;
    if (plan.hasFile) target = plan.newFile;
    else if (plan.firstMove < moves.size()) target = moves[plan.firstMove].to;
    targets.push_back(target);
    // The mark of the old files' unfinished edit is not the new files'; the
    // new project's own went with its write, but a wave's follows it.
    removeAfter.push_back(UnfinishedEditMarkPath(target));
    if (plan.hasFile) removeAfter.push_back(UnfinishedEditMarkPath(plan.oldFile));
  }
  for (const Move& m : moves)
    if (!EqualNoCase(m.from, m.to)) files.push_back({m.from, m.to});
  const int committed = files.empty() ? 1 : CommitFileMoves(files, targets, removeAfter);
  if (committed != 1) return committed;
  for (Move& m : moves)
    if (m.ext) {
      m.ext->se_Path = m.to;
      m.ext->se_HeaderDirty = 0;
    }
  for (const Plan& plan : plans) {
    plan.p->pi_Name = plan.name;
    RenameUnfinishedEditMark(plan.p);
    // Written once more under its name: its lock and state are noted there.
    if (plan.hasFile) {
      const int32_t changes = plan.p->pi_Changes;
      WriteProjekt(plan.p);
      plan.p->pi_Changes = changes;
    }
  }
  return 1;
}

int RenameProjektFiles(ProjektInfo* p, const char* newName) {
  if (!p || !newName || !*newName) return 0;
  return RenameTo(p, p->pi_Directory, newName, false);
}

int RenameProjektAs(ProjektInfo* p, const std::string& newPath) {
  if (!p || newPath.empty()) return 0;
  if (p->pi_Kind == PROJEKT_VIRTUAL && !RenameVIPProjekts(p, newPath)) return 0;
  std::string dir = GetPathDir(newPath);
  if (dir.empty()) dir = p->pi_Directory;
  return RenameTo(p, dir, GetPathFileName(newPath), true);
}

int RenameVIPProjekts(ProjektInfo* vip, const std::string& newPath) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL || !TheSampleBase) return 0;
  // NEW2.VIP, NEW_LR2.VIP and on: a new VIP made while one of the first
  // name is open.
  const std::string& vipName = vip->pi_Name;
  const auto numberedAfter = [&vipName](const std::string& stem) {
    return vipName.size() > stem.size() + 4 && EqualNoCase(vipName.substr(0, stem.size()), stem) &&
           EqualNoCase(vipName.substr(vipName.size() - 4), ".VIP") &&
           vipName.find_first_not_of("0123456789", stem.size()) == vipName.size() - 4;
  };
  const bool numbered = numberedAfter("NEW") || numberedAfter("NEW_LR");
  if (!EqualNoCase(vipName, "NEW.VIP") && !EqualNoCase(vipName, "NEW_LR.VIP") && !numbered) return 1;
  const std::string base = vip->pi_Name.substr(0, vip->pi_Name.size() - 4);
  std::string newBase = GetPathFileName(newPath);
  if (const size_t dot = newBase.rfind('.'); dot != std::string::npos) newBase.resize(dot);
  struct Rename {
    ProjektInfo* projekt;
    std::string oldName, newName;
  };
  std::vector<Rename> renames;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) {
    if (p->pi_Name.size() < base.size() || !EqualNoCase(p->pi_Name.substr(0, base.size()), base)) continue;
    bool used = false;
    for (auto* t = GetTrack(vip, 0); t && !used; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o && !used; o = NextEntry(o))
        used = o->ple_Projekt == p;
    if (used) renames.push_back({p, p->pi_Name, newBase + p->pi_Name.substr(base.size())});
  }
  std::vector<Move> all;
  for (const Rename& r : renames) {
    std::vector<Move> m = AllMoves(r.projekt, r.projekt->pi_Directory, r.newName);
    all.insert(all.end(), m.begin(), m.end());
  }
  if (!ResolveConflicts(all, 335)) return 0;
  for (size_t i = 0; i < renames.size(); i++) {
    if (RenameProjektFiles(renames[i].projekt, renames[i].newName.c_str())) {
      UpdateProjektTitle(renames[i].projekt, 1);
      continue;
    }
    // All of the VIP's projects keep their names or none does.
    while (i-- > 0) {
      RenameProjektFiles(renames[i].projekt, renames[i].oldName.c_str());
      UpdateProjektTitle(renames[i].projekt, 1);
    }
    return 0;
  }
  int n = 0;
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_FileText = MakeTrackFileName(newPath, ++n, t->si_Flags, 0);
  return 1;
}
