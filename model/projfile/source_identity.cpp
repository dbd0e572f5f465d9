/*
 * Builds, stores and compares the record that ties a VIP's source to one particular file.
 * IdentityOf takes it from an open project, PutSourceIdentity appends it to a chunk, and
 * ReadSourceIdentity takes it back through the same offsets, so writer and offsets must change
 * together. SameSource then decides whether two records mean one file, and SourceChanges words
 * what differs between them. Sources known only by folder and name go to AmbiguousSoundFile, which
 * looks on disk for a rival sound file.
 */
#include "model/projfile/source_identity.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/projfile/projfile_chunks.h"
#include "model/soundfile/filetype.h"
#include "model/store/sample.h"
#include "platform/file/file.h"

namespace {

namespace fs = std::filesystem;

// Field offsets behind the record, and the longest path taken back.
constexpr size_t kKind = 0;
constexpr size_t kFrames = 4;
constexpr size_t kTracks = 12;
constexpr size_t kRate = 16;
constexpr size_t kBytes = 20;
constexpr size_t kChanged = 28;
constexpr size_t kPathLength = 36;
constexpr size_t kPath = 40;
constexpr uint32_t kMaxPath = kMaxSourcePath;

// Resolves links and dot parts even when the end of the path does not exist; on an error the path
// is compared as given.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::path(path), ec);
  return ec ? path : p.string();
}

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative char values, which
  // bytes above 127 can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The type of the file at the path, 0 when it cannot be read.
int TypeOf(const std::string& path) {
  std::string opened = path;
  HMMIO file = MyOpenFile(opened, MMIO_READ, 0);
  if (!file) return FT_NONE;
  const int type = GetFileType(file, opened);
  Close(file);
  return type;
}

bool IsSoundType(int type) { return type == FT_WAVE || type == FT_AIFF; }
bool IsProjektType(int type) {
  return type == FT_SHDP || type == FT_SRAP || type == FT_OLDHD || type == FT_OLDRAM;
}

// Size and last change of a file; false when it is not there.
bool Stamp(const std::string& path, int64_t& bytes, int64_t& changed) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  bytes = st.st_size;
  // Seconds and nanoseconds become one count, so 2 s and 5 ns give 2000000005; widening to 64 bits
  // comes before the multiplication.
  changed = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

SourceIdentity IdentityOf(ProjektInfo* p) {
  SourceIdentity id;
  // A null or non-physical project yields kind Unknown, which SameSource never matches.
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL) return id;
  id.frames = p->pi_Size;
  id.tracks = p->pi_Tracks.count;
  id.rate = p->pi_Rate;
  const SampleInfo* first = GetTrack(p, 0);
  // One wave holding the whole project: the wave is the source, whatever
  // project file is named after it.
  if ((p->pi_Mode & MEM_WAVE) && (p->pi_Mode & MEM_HD) && p->pi_Tracks.count == 1 && first &&
      first->si_Extension && !first->si_Extension->se_Path.empty()) {
    id.kind = SourceFileKind::SoundFile;
    id.path = first->si_Extension->se_Path;
    // With both stamps at -1, SourceChanges leaves out its test for a rewritten file.
    if (!Stamp(id.path, id.fileBytes, id.changed)) id.fileBytes = id.changed = -1;
    return id;
  }
  // The stamps keep their default of -1 here, since a project file's date says nothing about its
  // audio.
  id.kind = SourceFileKind::ProjektFile;
  id.path = (fs::path(p->pi_Directory) / p->pi_Name).string();
  return id;
}

bool SameSource(const SourceIdentity& a, const SourceIdentity& b) {
  // Two Unknown identities are not the same source, even with equal paths.
  return a.kind == b.kind && a.kind != SourceFileKind::Unknown && Canonical(a.path) == Canonical(b.path);
}

std::string SourceChanges(const SourceIdentity& stored, const SourceIdentity& found) {
  std::string out;
  // Puts a comma before every part but the first, so a changed length and rate read as one list.
  auto add = [&out](const std::string& what) { out += (out.empty() ? "" : ", ") + what; };
  if (stored.frames != found.frames)
    add("its length was " + std::to_string(stored.frames) + " samples and is " + std::to_string(found.frames));
  if (stored.tracks != found.tracks)
    add("it had " + std::to_string(stored.tracks) + " tracks and has " + std::to_string(found.tracks));
  if (stored.rate != found.rate)
    add("its rate was " + std::to_string(stored.rate) + " Hz and is " + std::to_string(found.rate) + " Hz");
  // Only a sound file is its audio: a project file is written again with
  // the same audio whenever its project closes.
  if (out.empty() && stored.kind == SourceFileKind::SoundFile && found.kind == SourceFileKind::SoundFile &&
      stored.fileBytes >= 0 && found.fileBytes >= 0 &&
      (stored.fileBytes != found.fileBytes || stored.changed != found.changed))
    add("the file was written after the VIP was saved");
  return out;
}

bool IsTypeOfKind(int type, SourceFileKind kind) {
  if (kind == SourceFileKind::SoundFile) return IsSoundType(type);
  if (kind == SourceFileKind::ProjektFile) return IsProjektType(type);
  return false;
}

bool IsFileOfKind(const std::string& path, SourceFileKind kind) { return IsTypeOfKind(TypeOf(path), kind); }

void PutSourceIdentity(ChunkBuilder& b, const SourceIdentity& id) {
  b.Put16(static_cast<uint16_t>(id.kind));
  // Fills bytes 2 and 3, so that frames starts at kFrames, 4 bytes in.
  b.Put16(0);
  b.PutI64(id.frames);
  b.PutI32(id.tracks);
  b.PutI32(id.rate);
  b.PutI64(id.fileBytes);
  b.PutI64(id.changed);
  // Capped at the limit ReadSourceIdentity accepts; an empty path is written with length 0 and
  // reads back as Unknown.
  const auto n = static_cast<uint32_t>(std::min<size_t>(id.path.size(), kMaxPath));
  b.Put32(n);
  b.PutBytes(id.path.data(), n);
}

SourceIdentity ReadSourceIdentity(const uint8_t* chunk, size_t size) {
  SourceIdentity id;
  if (size <= kSourceIdentityOffset) return id;
  const size_t tail = size - kSourceIdentityOffset;
  RecordReader r(chunk + kSourceIdentityOffset, tail, tail);
  const uint32_t n = r.U32(kPathLength, 0);
  const int kind = r.I16(kKind, 0);
  // Everything is checked before id is touched, so a damaged tail returns a plain Unknown and not
  // a half-filled record. The Has test also covers the assign below, which reads the chunk
  // directly.
  if (n == 0 || n > kMaxPath || !r.Has(kPath, n) ||
      (kind != static_cast<int>(SourceFileKind::ProjektFile) && kind != static_cast<int>(SourceFileKind::SoundFile)))
    return id;
  id.kind = static_cast<SourceFileKind>(kind);
  id.frames = r.I64(kFrames);
  id.tracks = r.I32(kTracks);
  id.rate = r.I32(kRate);
  id.fileBytes = r.I64(kBytes, -1);
  id.changed = r.I64(kChanged, -1);
  id.path.assign(reinterpret_cast<const char*>(chunk + kSourceIdentityOffset + kPath), n);
  return id;
}

std::string AmbiguousSoundFile(const std::string& directory, const std::string& name) {
  const fs::path named = fs::path(directory.empty() ? "/" : directory) / name;
  // Case is ignored, so "Take.HDP" goes on and any other extension ends the search.
  if (Lower(named.extension().string()) != ".hdp") return {};
  // The project file of that name must be another project's: a wave's own
  // project file names its wave and is no rival to it.
  if (TypeOf(named.string()) != FT_SHDP) return {};
  std::string opened = named.string();
  HMMIO file = MyOpenFile(opened, MMIO_READ, 0);
  if (!file) return {};
  const auto flags = static_cast<uint32_t>(GetProjektFileInfo(opened, file, 2));
  Close(file);
  if (flags & MEM_WAVE) return {};
  std::error_code ec;
  const std::string stem = Lower(named.stem().string());
  for (const auto& e : fs::directory_iterator(named.parent_path(), ec)) {
    const fs::path& p = e.path();
    // Matches on the stem alone: for "take.hdp", a "Take.wav" passes, while "take2.wav" and
    // another "TAKE.HDP" are skipped.
    if (Lower(p.stem().string()) != stem || Lower(p.extension().string()) == ".hdp") continue;
    // The regular-file test comes first because TypeOf opens the file, and opening a named pipe
    // could block. The first match in directory order is returned.
    if (e.is_regular_file(ec) && IsSoundType(TypeOf(p.string()))) return p.string();
  }
  return {};
}
