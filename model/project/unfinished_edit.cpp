#include "model/project/unfinished_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
// size and last change when the take began ("-1" for each not known). Then,
// for each of the take's wave files that holds chunks behind its audio (tags,
// cue points), a line "chunks <track> <bytes>" and those bytes: the take cuts
// them off its file while the audio grows, and a take a crash cut short gets
// them back from here, as they were.
constexpr std::string_view kTakeMark = "take\n";
constexpr std::string_view kChunksLine = "chunks ";
// The most a mark keeps of one track's chunks.
constexpr size_t kMaxKeptChunks = size_t{16} << 20;

struct MarkText {
  bool take = false;
  TakeStart start;
  std::map<int, std::vector<uint8_t>> chunks;  // by track
};

MarkText ReadMark(const std::string& mark) {
  MarkText out;
  const int fd = ::open(mark.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return out;
  std::string text;
  char buffer[1 << 16];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= 2 * kMaxKeptChunks + 4096;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  if (text.size() < kTakeMark.size() || std::string_view(text).substr(0, kTakeMark.size()) != kTakeMark)
    return out;
  out.take = true;
  long long frames = -1, bytes = -1, changed = -1;
  if (std::sscanf(text.c_str() + kTakeMark.size(), "%lld %lld %lld", &frames, &bytes, &changed) == 3)
    out.start = TakeStart{frames, bytes, changed};
  size_t at = text.find('\n', kTakeMark.size());
  // Chunks only whole: a mark cut short by a crash was cut before the take
  // cut its files, which then still hold their chunks.
  while (at != std::string::npos && text.compare(at + 1, kChunksLine.size(), kChunksLine) == 0) {
    int track = -1;
    long long length = -1;
    int used = 0;
    if (std::sscanf(text.c_str() + at + 1, "chunks %d %lld\n%n", &track, &length, &used) != 2 || used == 0 ||
        track < 0 || length <= 0 || static_cast<size_t>(length) > kMaxKeptChunks)
      break;
    const size_t from = at + 1 + static_cast<size_t>(used);
    if (text.size() < from + static_cast<size_t>(length) + 1 || text[from + static_cast<size_t>(length)] != '\n') break;
    out.chunks[track].assign(text.begin() + static_cast<std::ptrdiff_t>(from),
                             text.begin() + static_cast<std::ptrdiff_t>(from + static_cast<size_t>(length)));
    at = from + static_cast<size_t>(length);
  }
  return out;
}

// The tracks a take writes: the first, and the second when there is one (L & R).
template <typename F>
void ForTakeTracks(ProjektInfo* p, F f) {
  int n = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t && n < 2; t = NextEntry(t), ++n) f(t, n);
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
  char head[96];
  const int length = std::snprintf(head, sizeof head, "%.*s%" PRId64 " %" PRId64 " %" PRId64 "\n",
                                   static_cast<int>(kTakeMark.size()), kTakeMark.data(), int64_t{p->pi_Size},
                                   bytes, changed);
  std::string text(head, static_cast<size_t>(length));
  ForTakeTracks(p, [&](SampleInfo* t, int n) {
    const SIExtension* ext = t->si_Extension;
    if (!(t->si_Flags & MEM_WAVE) || !ext || ext->se_Trailer.empty() || ext->se_Trailer.size() > kMaxKeptChunks) return;
    text += std::string(kChunksLine) + std::to_string(n) + " " + std::to_string(ext->se_Trailer.size()) + "\n";
    text.append(ext->se_Trailer.begin(), ext->se_Trailer.end());
    text += "\n";
  });
  const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;  // the first write then sets the plain mark
  bool written = true;
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    written = w > 0;
    if (written) done += static_cast<size_t>(w);
  }
  written = written && ::fsync(fd) == 0;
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
  if (kind.take) {
    // A take writes its first two tracks (L & R) buffer by buffer, one file
    // after the other: the one whose last buffer did not reach its file
    // bounds the take, so that no channel is made longer with silence.
    ForTakeTracks(p, [&](SampleInfo* t, int) { frames = std::min(frames, HeldValues(t, true) / std::max(1, t->si_Channels)); });
  }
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
    // The chunks the take cut off its files go behind the audio again, as
    // they were (already there when the take had put them back: the same
    // bytes at the same place).
    ForTakeTracks(p, [&](SampleInfo* t, int n) {
      const auto kept = kind.chunks.find(n);
      SIExtension* ext = t->si_Extension;
      if (kept == kind.chunks.end() || !(t->si_Flags & MEM_WAVE) || !ext || !ext->se_File) return;
      ext->se_Trailer = kept->second;
      ext->se_TrailerAt = -1;
      ext->se_HeaderFileLength = -1;
      UpdateWaveHeader(t);
    });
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
