#include "model/project/unfinished_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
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
// chunk as far as the file reaches, a raw file whole; whole frames only. A
// take's wave names its samples only after they reached the file: when the
// header names less than the file (its RIFF ends before the file does), the
// samples written after its last renewal lie behind the named data, and the
// data runs to the file's end. Chunks kept behind a take's data are put there
// with the RIFF size naming them first, so a file whose RIFF reaches its end
// is as its header says.
int64_t HeldValues(SampleInfo* t, bool take) {
  SIExtension* ext = t->si_Extension;
  if (!ext || !ext->se_File) return t->si_Length;
  const int64_t length = mmioLength(ext->se_File);
  int64_t bytes = length - ext->se_DataOffset;
  const bool past = take && (t->si_Flags & MEM_WAVE) && 8 + int64_t{ext->se_RiffChunk.cksize} < length;
  if ((t->si_Flags & MEM_WAVE) && !past) bytes = std::min<int64_t>(bytes, ext->se_DataChunk.cksize);
  if (past) {
    // What the open took for chunks behind the data is the take's audio.
    ext->se_Trailer.clear();
    ext->se_TrailerAt = -1;
  }
  const int64_t frame = static_cast<int64_t>(t->si_BytesPerSample) * std::max(1, t->si_Channels);
  bytes = std::clamp<int64_t>(bytes, 0, kMaxDataBytes);
  return bytes / frame * std::max(1, t->si_Channels);
}

// The first file of a project: its size and last change (ns since 1970).
bool FirstFileStamp(ProjektInfo* p, int64_t& bytes, int64_t& changed) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  const SIExtension* ext = t ? t->si_Extension : nullptr;
  struct stat st {};
  if (!ext || ext->se_Path.empty() || ::stat(ext->se_Path.c_str(), &st) != 0) return false;
  bytes = st.st_size;
  changed = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  return true;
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

// A take's mark: this line, then the project's length and its first file's
// size and last change when the take began ("-1" for each not known).
constexpr std::string_view kTakeMark = "take\n";

struct MarkText {
  bool take = false;
  TakeStart start;
};

MarkText ReadMark(const std::string& mark) {
  MarkText out;
  const int fd = ::open(mark.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return out;
  char text[96] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n < static_cast<ssize_t>(kTakeMark.size()) || std::string_view(text, kTakeMark.size()) != kTakeMark)
    return out;
  out.take = true;
  long long frames = -1, bytes = -1, changed = -1;
  if (std::sscanf(text + kTakeMark.size(), "%lld %lld %lld", &frames, &bytes, &changed) == 3)
    out.start = TakeStart{frames, bytes, changed};
  return out;
}

}  // namespace

void MarkTakeUnfinished(ProjektInfo* p) {
  if (!IsHDPhysical(p) || (p->pi_Flags & PIF_READONLY)) return;
  AttachUnfinishedEditMark(p);
  const std::string mark = UnfinishedEditMarkPath(ProjektPath(p));
  // An edit the project file does not describe yet keeps its own mark: its
  // samples may be part old, part new whatever the take adds.
  if (::access(mark.c_str(), F_OK) == 0 && !ReadMark(mark).take) return;
  int64_t bytes = -1, changed = -1;
  if (!FirstFileStamp(p, bytes, changed)) bytes = changed = -1;
  char text[96];
  const int length = std::snprintf(text, sizeof text, "%.*s%" PRId64 " %" PRId64 " %" PRId64 "\n",
                                   static_cast<int>(kTakeMark.size()), kTakeMark.data(), int64_t{p->pi_Size},
                                   bytes, changed);
  const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;  // the first write then sets the plain mark
  const bool written = ::write(fd, text, static_cast<size_t>(length)) == length && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) return;
  SyncFolderOf(mark);
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (t->si_Extension) t->si_Extension->se_EditMarked = true;
}

TakeStart TakeStartOf(ProjektInfo* p) {
  if (!IsHDPhysical(p)) return {};
  const MarkText m = ReadMark(UnfinishedEditMarkPath(ProjektPath(p)));
  return m.take ? m.start : TakeStart{};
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
  const MarkText kind = ReadMark(mark);
  const int32_t named = p->pi_Size;
  int64_t frames = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    frames = std::max(frames, HeldValues(t, kind.take) / std::max(1, t->si_Channels));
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
  if (kind.take) {
    // A take only ever grows at its end: what its files hold is exactly
    // what was recorded up to the crash, behind the takes before it.
    const int64_t before = kind.start.frames >= 0 ? kind.start.frames : named;
    const int32_t rate = std::max(1, p->pi_Rate);
    const int64_t ms = std::max<int64_t>(0, p->pi_Size - std::clamp<int64_t>(before, 0, p->pi_Size)) * 1000 / rate;
    char length[48];
    std::snprintf(length, sizeof length, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    if (before > 0)
      MessageBoxText("The recording of\n" + projektPath +
                     "\ndid not finish before the program ended. Its last take opens with what reached its "
                     "files: " + length + " (minutes:seconds). The takes recorded before it are as they were.");
    else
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
