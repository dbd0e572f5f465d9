#pragma once
// What tells the source of a VIP's objects apart from every other file: the
// file it was opened from (a wave opened in place is named after its wave,
// so it shares its project name, and its folder, with an HD project made
// from that wave), what kind of file that is, and what the source was like
// when the VIP was saved. A VIP file keeps it behind the fields of each
// "file" chunk of its source list, where earlier readers, which read a
// chunk only as far as their record goes, never look. ui thread.
#include <climits>
#include <cstdint>
#include <string>

struct ProjektInfo;
class ChunkBuilder;

enum class SourceFileKind : int16_t {
  Unknown = 0,      // a "file" chunk without the identity (an older VIP)
  ProjektFile = 1,  // an HD or RAM project file of ours
  SoundFile = 2,    // a sound file opened in place
};

struct SourceIdentity {
  SourceFileKind kind = SourceFileKind::Unknown;
  std::string path;    // the file's full path
  int64_t frames = 0;  // the source's length
  int32_t tracks = 0;
  int32_t rate = 0;
  // The file's size and last change (ns since 1970) when it was taken:
  // kept for a sound file, whose every change is a change of its audio;
  // -1 when unknown.
  int64_t fileBytes = -1;
  int64_t changed = -1;
};

// Where the identity starts in a "file" chunk: behind its 260-byte record.
constexpr size_t kSourceIdentityOffset = 260;
// The longest path the identity keeps: the longest the system opens.
constexpr size_t kMaxSourcePath = PATH_MAX - 1;

// The identity of an open physical project as it stands now.
SourceIdentity IdentityOf(ProjektInfo* projekt);
// The same file of the same kind (paths compared once made canonical).
bool SameSource(const SourceIdentity& a, const SourceIdentity& b);
// What differs between the identity stored and the source found, in words
// for the user ("" when nothing does).
std::string SourceChanges(const SourceIdentity& stored, const SourceIdentity& found);
// Whether a file of the identity's kind lies at the path.
bool IsFileOfKind(const std::string& path, SourceFileKind kind);
// The same for a file type (FT_) already known.
bool IsTypeOfKind(int fileType, SourceFileKind kind);

// Appended to a "file" chunk being built (after its record).
void PutSourceIdentity(ChunkBuilder& b, const SourceIdentity& id);
// Read from a whole "file" chunk; Unknown when the chunk ends with its record
// or what follows is damaged.
SourceIdentity ReadSourceIdentity(const uint8_t* chunk, size_t size);

// For a source named only by folder and project name (an older VIP): a
// sound file of that folder that a wave opened in place would take the same
// project name from, when the folder also holds a project file of that name
// that is not the wave's own. Empty when the name is not ambiguous.
std::string AmbiguousSoundFile(const std::string& directory, const std::string& name);
