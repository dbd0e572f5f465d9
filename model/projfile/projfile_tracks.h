#pragma once
// The project file's chunks beyond its head: range and cursor lists of every
// project, and for a VIP its tracks (mixer words, EQ, dynamics, echo,
// automation curves, plug-in chain, objects) and the master's chunks.
// Writers lay the chunks out in a ChunkBuilder; readers take chunk data held
// in memory and check every size against what is there. ui thread.
#include <cstdint>
#include <string>
#include <vector>

#include "model/projfile/projfile_chunks.h"

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// The state of one load of a project file.
struct ProjektLoad {
  std::string path;                  // for messages
  ProjektInfo* projekt = nullptr;    // made by the head chunk
  std::vector<ProjektInfo*> sources; // by file index; null for a skipped source
  int badObjects = 0;     // objects whose source track or span is invalid
  int badPoints = 0;      // automation points of a curve that does not exist
  int badChains = 0;      // plug-in chains whose data is damaged
  bool failed = false;    // a short read or the user's Cancel ends the load
  int64_t remaining = 0;  // bytes of the file after the chunk being read
};

// Writers. 0 after a message (an object whose source track is not a track of
// its source project), else 1.
int WriteRangeList(ProjektInfo* projekt, ChunkBuilder& out);
int WriteCursorList(ProjektInfo* projekt, ChunkBuilder& out);
int WriteTrackList(ProjektInfo* vip, ChunkBuilder& out);
int WriteTrackChunks(ProjektInfo* vip, SampleInfo* track, ChunkBuilder& out);
int WriteObjectChunk(ProjektInfo* vip, SampleInfo* track, PlayListEntry* object, ChunkBuilder& out);
int WriteMasterChunks(ProjektInfo* vip, ChunkBuilder& out);

// Readers: 1, or 0 after a short read (reported) or the user's Cancel.
int ReadRangeList(ProjektLoad& load, const ChunkView& list);
int ReadCursorList(ProjektLoad& load, const ChunkView& list);
int ReadTrackList(ProjektLoad& load, const ChunkView& list);
// The track list a chunk at a time, for a loader that reads the list's chunks
// one by one instead of the whole list at once: made with the list's size
// (which sizes the objects' pool), given each chunk of the list in order,
// finished with the walk's result (what ReadTrackList would give).
class TrackListReader {
 public:
  TrackListReader(ProjektLoad& load, size_t listBytes);
  bool Chunk(const ChunkView& ck);
  int Finish(int read);

 private:
  ProjektLoad& load_;
  SampleInfo* next_;
};
int ReadTrackChunks(ProjektLoad& load, const ChunkView& trck, SampleInfo* track);
int ReadObjectList(ProjektLoad& load, const ChunkView& objs, SampleInfo* track);
// A top-level chunk of the master ("teq1".."teq3", "tpq1".."tpq3", "comp",
// "mdrx", "q1dx", "q2dx"); other ids are left alone (result 1).
int ReadMasterChunk(ProjektLoad& load, const ChunkView& ck);
// Reports what the load skipped (invalid objects, points, chains), once.
void ReportSkipped(const ProjektLoad& load);

// An object from an "objc" record whose source track (number sourceTrack of
// source) has been validated; null when no entry is left.
PlayListEntry* BuildObjectFromRecord(SampleInfo* track, const RecordReader& rec,
                                     ProjektInfo* source, int sourceTrack);

// The mixer records as the file lays them out; fields the record does not
// hold keep their values.
struct EQBand;
struct EQFilterState;
struct DynamicsRecord;
struct EchoRecord;
void ReadEQBandRecord(const RecordReader& r, EQBand& band);
void ReadEQStateRecord(const RecordReader& r, EQFilterState& state);
void ReadDynamicsRecord(const RecordReader& r, DynamicsRecord& dynamics);
void ReadEchoRecord(const RecordReader& r, EchoRecord& echo);

// Named tracks: the base name of the object's source project (without a last
// "M"/"m" for a mono single-track source) against the base name of the VIP
// track's file text, without regard to case.
bool IsTrackNamedAfterSource(const PlayListEntry* object, const SampleInfo* track);
void NameTrackAfterSource(const PlayListEntry* object, SampleInfo* track);

// A chain blob is well formed: records of a 128-byte name, a 16-byte class
// id, a 64-bit count and that many bytes, each inside the blob, ended by the
// name "END_OF_FILTERGRAF". *empty is set when it holds only the end record.
bool CheckChainBlob(const uint8_t* data, size_t size, bool* empty);

// 61225 with the path and the counts; 0.
int ReportShortRead(const std::string& path, int64_t wanted, int64_t got);
// Calls fn for each sub-chunk of a list until fn gives false (then 0); a
// damaged sub-chunk is a short read that fails the load. 1 at the end.
template <typename Fn>
int WalkList(ProjektLoad& load, const ChunkView& list, Fn&& fn) {
  ChunkWalker w(list.data, list.size);
  ChunkView ck;
  for (;;) {
    const int r = w.Next(ck);
    if (r == 0) return 1;
    if (r < 0) {
      load.failed = true;
      return ReportShortRead(load.path, w.Wanted(), static_cast<int64_t>(w.Got()));
    }
    if (!fn(ck)) return 0;
  }
}

