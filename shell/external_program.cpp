#include "shell/external_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "shell/playback.h"
#include "shell/recent_files.h"
#include "shell/services/external_program.h"

extern char** environ;

namespace {

bool StillOpen(const ProjektInfo* p) {
  if (!TheSampleBase) return false;
  for (auto* q = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); q; q = NextEntry(q))
    if (q == p) return true;
  return false;
}

int CodeOfErrno(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case ENOMEM:
    case EAGAIN: return 8;
    case ENOEXEC: return 14;
    default: return 0;
  }
}

// Whether any folder of PATH holds a file of the bare name. posix_spawnp
// reports a name found nowhere as "permission denied" when some folder of
// PATH may not be searched by the user (another user's tool folder), which
// would hide that the program is simply not there.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0;;) {
    const size_t colon = rest.find(':', start);
    std::string dir = rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + name).c_str(), F_OK) == 0) return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

}  // namespace

int AcceptsRegion(const std::string&) { return 0; }

int StartExternalProgram(const std::string& program, const std::string& argument) {
  std::string arg0 = program, arg1 = argument;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // A bare name is looked up on PATH; a path is taken as it stands.
  const bool bare = program.find('/') == std::string::npos;
  if (bare && !OnPath(program)) return CodeOfErrno(ENOENT);
  const int err = bare ? ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ)
                       : ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) return CodeOfErrno(err);
  // The program runs on its own; a thread waits for its end so that it
  // leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 33;
}

int ShowWinExecError(int result) {
  if (result >= 32) return 0;
  static constexpr int kIds[] = {150, 0, 151, 152, 0, 153, 154, 0, 155, 0, 156, 157, 158, 159, 160,
                                 161, 162, 0,   0,   163, 164, 165};
  const int id = result >= 0 && result < static_cast<int>(std::size(kIds)) ? kIds[result] : 0;
  if (id == 0) return MessageBoxText("");
  return MessageBoxId(id, MB_OK | MB_ICONSTOP);
}

std::string BrowseExternalProgram(const std::string& path) {
  std::string directory = GetPathDir(path);
  std::string name = GetPathFileName(path);
  if (!ChooseFile(173, directory, &name, 174)) return path;
  return FileDialogPath;
}

int SendToExternalProgram(ProjektInfo* p, std::string& programPath) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL || (p->pi_Mode & (MEM_HD | MEM_WAVE)) != (MEM_HD | MEM_WAVE) ||
      TrackCount(p) != 1) {
    MessageBoxId(175, MB_OK);
    return 0;
  }
  std::string wave = BuildPath(p->pi_Directory, p->pi_Name);
  SetExtWAV(wave, true);
  std::string projektFile = BuildPath(p->pi_Directory, p->pi_Name);
  SetExtHDP(projektFile, true);
  std::vector<std::string> overviews;
  for (int n = 0; n < 2; n++) {
    std::string overview;
    MakeOverviewFileName(p->pi_Directory, p->pi_Name, n, overview);
    overviews.push_back(overview);
  }
  EngineStopPlay();
  const std::optional<std::string> chosen = RunExternalProgramDialog(programPath);
  if (!chosen) return 0;
  CloseAllPlayUnits();
  programPath = *chosen;
  AddToRecentFileList(wave);
  CloseProjektWindow(p);
  // A close the user called off (a question about unsaved changes) keeps
  // the project and every file.
  if (StillOpen(p)) return 0;
  // Only the wave stays: the project file and the overviews go.
  RemoveFileExact(projektFile, 0);
  for (const std::string& o : overviews) RemoveFileExact(o, 0);
  if (programPath.empty()) return 1;
  const int result = StartExternalProgram(programPath, wave);
  ShowWinExecError(result);
  return result >= 32 ? 1 : 0;
}
