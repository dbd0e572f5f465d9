/*
 * Works out which files a project's copy would create beside its project file and asks before
 * existing ones are replaced. The list comes from the project's tracks and its comment, and the
 * companion check walks it, stopping at the first refusal. A separate check covers a project file
 * that belongs to a wave in use elsewhere.
 */
#include "model/projfile/copy_targets.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/soundfile/openfile.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/ui/messages.h"

namespace fs = std::filesystem;

std::vector<std::string> CopyCompanionFiles(ProjektInfo* p, const std::string& path) {
  std::vector<std::string> files;
  SampleInfo* first = p ? GetTrack(p, 0) : nullptr;
  if (!first) return files;
  if (p->pi_Kind == PROJEKT_PHYSICAL && (p->pi_Mode & MEM_HD)) {
    // The first track's flags serve for every channel name, so the bits saying which side it holds
    // are taken out.
    const uint32_t flags = first->si_Flags & ~(MEM_MONO | MEM_LEFT | MEM_RIGHT);
    const int tracks = TrackCount(p);
    for (int n = 0; n < tracks; ++n) {
      std::string channel, overview;
      files.push_back(MakeSampleFileNameFromPath(path, n, channel, flags, tracks));
      files.push_back(MakeOverviewFileNameFromPath(path, n, overview));
    }
  }
  std::string own;
  BuildPathTo(p->pi_Directory, p->pi_Name, own);
  std::string ownComment = own, comment = path;
  std::error_code ec;
  SetExtASC(ownComment, true);
  SetExtASC(comment, true);
  // Listed only if there is a comment to copy and the copy would not land on itself.
  if (comment != ownComment && fs::exists(ownComment, ec)) files.push_back(comment);
  return files;
}

bool MayReplaceWaveProjektFile(const std::string& path) {
  std::error_code ec;
  // Nothing there, or a project file not written for a wave, needs no further look.
  if (!fs::exists(path, ec) || !IsWaveProjektFile(path)) return true;
  // The wave it was written for lies beside it under its stem, the
  // extension in any case, or is its stem (W.wav.HDP beside W.WAV).
  const fs::path p(path);
  for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
    const fs::path& f = e.path();
    if (f.filename() != p.stem() && (f.stem() != p.stem() || strcasecmp(f.extension().c_str(), ".wav") != 0)) continue;
    const WriteAccess access = MayWriteFileNow(f.string());
    if (access.answer == WriteAccess::Answer::HeldElsewhere) {
      MessageBoxText(HeldFileText(f.string(), access));
      return false;
    }
  }
  return true;
}

bool MayReplaceCompanionFiles(ProjektInfo* p, const std::string& path) {
  for (const std::string& file : CopyCompanionFiles(p, path))
    if (!MayReplaceFile(file)) return false;
  return true;
}
