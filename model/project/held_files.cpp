/*
 * Asks the file layer about one path at a time and stops at the first one held by another copy, so
 * the answer left in the WriteAccess belongs to the path returned, and the message box is built
 * from that pair.
 */
#include "model/project/held_files.h"

#include "model/base/list.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"

std::string ProjektFileHeldElsewhere(ProjektInfo* p, const std::string& projektFile, WriteAccess* access) {
  // Without a project, *access stays as the caller passed it; a full search that finds nothing
  // resets it.
  if (!p) return {};
  auto held = [&](const std::string& file) {
    *access = MayWriteFileNow(file, p);
    return access->answer == WriteAccess::Answer::HeldElsewhere;
  };
  std::string own = projektFile;
  if (own.empty() && !p->pi_Name.empty()) BuildPathTo(p->pi_Directory, p->pi_Name, own);
  if (!own.empty() && held(own)) return own;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (t->si_Extension && !t->si_Extension->se_Path.empty() && held(t->si_Extension->se_Path))
      return t->si_Extension->se_Path;
  *access = WriteAccess{};
  return {};
}

bool TellProjektHeldElsewhere(ProjektInfo* p, const std::string& projektFile) {
  WriteAccess access;
  const std::string held = ProjektFileHeldElsewhere(p, projektFile, &access);
  if (held.empty()) return false;
  MessageBoxText(HeldFileText(held, access));
  return true;
}
