#include "model/project/unfinished_edit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "model/project/projekt.h"
#include "model/project/projekt_claim.h"
#include "model/project/viewsection.h"
#include "model/store/editmark.h"
#include "model/store/overview.h"
#include "model/store/sample.h"
#include "model/store/wavelayout.h"
#include "platform/file/file.h"
#include "platform/sys/durable.h"
#include "platform/sys/kill_points.h"
#include "platform/ui/messages.h"

namespace {

bool IsHDPhysical(const ProjektInfo* p) {
  return p && p->pi_Kind == PROJEKT_PHYSICAL && (p->pi_Mode & MEM_HD);
}

std::string ProjektPath(const ProjektInfo* p) {
  std::string path;
  return BuildPathTo(p->pi_Directory, p->pi_Name, path);
}

// The values of a track's data that its file holds: a wave file's "data"
// chunk as far as the file reaches, a raw file whole; whole frames only.
int64_t HeldValues(const SampleInfo* t) {
  const SIExtension* ext = t->si_Extension;
  if (!ext || !ext->se_File) return t->si_Length;
  int64_t bytes = mmioLength(ext->se_File) - ext->se_DataOffset;
  if (t->si_Flags & MEM_WAVE) bytes = std::min<int64_t>(bytes, ext->se_DataChunk.cksize);
  const int64_t frame = static_cast<int64_t>(t->si_BytesPerSample) * std::max(1, t->si_Channels);
  bytes = std::clamp<int64_t>(bytes, 0, kMaxDataBytes);
  return bytes / frame * std::max(1, t->si_Channels);
}

}  // namespace

void AttachUnfinishedEditMark(ProjektInfo* p) {
  if (!IsHDPhysical(p) || (p->pi_Flags & PIF_READONLY)) return;
  const std::string mark = UnfinishedEditMarkPath(ProjektPath(p));
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    SIExtension* ext = t->si_Extension;
    if (!ext || ext->se_EditMark == mark) continue;
    ext->se_EditMark = mark;
    ext->se_EditMarked = false;
  }
}

void RenameUnfinishedEditMark(ProjektInfo* p) {
  if (!IsHDPhysical(p)) return;
  const std::string now = UnfinishedEditMarkPath(ProjektPath(p));
  std::string old;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    SIExtension* ext = t->si_Extension;
    if (!ext || ext->se_EditMark.empty()) continue;
    old = ext->se_EditMark;
    ext->se_EditMark = now;
    ext->se_EditMarked = false;
  }
  if (old.empty() || old == now || ::access(old.c_str(), F_OK) != 0) return;
  // Set anew under the new name before the old one goes, so that no moment
  // is without it.
  NoteSampleFileChange(FirstEntry<SampleInfo>(&p->pi_Tracks.list));
  ::unlink(old.c_str());
}

int SyncProjektSampleFiles(ProjektInfo* p) {
  if (!IsHDPhysical(p)) return 1;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    for (SampleInfo* level = t; level; level = level->si_Overview) {
      SIExtension* ext = level->si_Extension;
      if (!ext || !ext->se_File) continue;
      if (mmioFlush(ext->se_File) != 0) {
        MessageBoxText("The file\n" + ext->se_Path + "\ncould not be written to the disk.");
        return 0;
      }
    }
  }
  return 1;
}

void ClearUnfinishedEdit(ProjektInfo* p) {
  if (!IsHDPhysical(p)) return;
  AttachUnfinishedEditMark(p);
  std::string mark;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    if (SIExtension* ext = t->si_Extension) {
      if (!ext->se_EditMark.empty()) mark = ext->se_EditMark;
      ext->se_EditMarked = false;
    }
  }
  if (mark.empty()) return;
  // A mark that survives a power cut only warns of an edit that did finish.
  if (::unlink(mark.c_str()) == 0) KillPoint();
}

namespace {

constexpr std::string_view kTakeMark = "take\n";

bool IsTakeMark(const std::string& mark) {
  const int fd = ::open(mark.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char head[8] = {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  return n == static_cast<ssize_t>(kTakeMark.size()) && std::string_view(head, kTakeMark.size()) == kTakeMark;
}

}  // namespace

void MarkTakeUnfinished(ProjektInfo* p) {
  if (!IsHDPhysical(p) || (p->pi_Flags & PIF_READONLY)) return;
  AttachUnfinishedEditMark(p);
  const std::string mark = UnfinishedEditMarkPath(ProjektPath(p));
  const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;  // the first write then sets the plain mark
  const bool written = ::write(fd, kTakeMark.data(), kTakeMark.size()) == static_cast<ssize_t>(kTakeMark.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  if (!written) return;
  SyncFolderOf(mark);
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (t->si_Extension) t->si_Extension->se_EditMarked = true;
}

std::string UnfinishedEditMarkOf(ProjektInfo* p) {
  if (!IsHDPhysical(p)) return {};
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (t->si_Extension && !t->si_Extension->se_EditMark.empty()) return t->si_Extension->se_EditMark;
  return {};
}

void ForgetUnfinishedEditWithoutFile(ProjektInfo* p, const std::string& mark) {
  if (!p || mark.empty() || mark != UnfinishedEditMarkPath(ProjektPath(p))) return;
  if (::access(ProjektPath(p).c_str(), F_OK) == 0) return;
  ::unlink(mark.c_str());
}

bool RecoverUnfinishedEdit(ProjektInfo* p, const std::string& projektPath) {
  if (!IsHDPhysical(p)) return false;
  const std::string mark = UnfinishedEditMarkPath(projektPath);
  if (::access(mark.c_str(), F_OK) != 0) return false;
  // The mark of an edit that another running copy of the program is making
  // now: its files are not this program's to mend.
  if (ProjektFilesHeldElsewhere(p, projektPath)) return false;
  int64_t frames = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    frames = std::max(frames, HeldValues(t) / std::max(1, t->si_Channels));
  const bool readOnly = p->pi_Flags & PIF_READONLY;
  if (!readOnly) {
    int64_t whole = frames;
    for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
      const int channels = std::max(1, t->si_Channels);
      const int64_t values = std::min<int64_t>(frames * channels, INT32_MAX / channels * channels);
      if (values != t->si_Length) SetSampleSize(t, static_cast<int32_t>(values));
      UpdateTrackGraphicData(t, 0, t->si_Length, 0);
      // A track that could not grow (a full disk) bounds the project.
      whole = std::min<int64_t>(whole, t->si_Length / channels);
    }
    p->pi_Size = static_cast<int32_t>(whole);
    RangeInfo& r = p->pi_RangeInfo;
    r.ri_Left = std::clamp(r.ri_Left, 0, p->pi_Size);
    r.ri_Right = std::clamp(r.ri_Right, 0, p->pi_Size);
    ResetViewSections(p);
    p->pi_Changes = 1;
  }
  if (IsTakeMark(mark)) {
    // A take only ever grows at its end: what its files hold is exactly
    // what was recorded up to the crash.
    const int32_t rate = std::max(1, p->pi_Rate);
    const int64_t ms = static_cast<int64_t>(p->pi_Size) * 1000 / rate;
    char length[48];
    std::snprintf(length, sizeof length, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    MessageBoxText("The recording of\n" + projektPath +
                   "\ndid not finish before the program ended. The take opens with what reached its "
                   "files: " + length + " (minutes:seconds).");
    return true;
  }
  MessageBoxText("The last edit of\n" + projektPath +
                 "\ndid not finish before the program ended. The project opens with the "
                 "lengths its files hold; its samples may be part old, part new.");
  return true;
}
