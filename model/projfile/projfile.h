#pragma once
// The project file (".vip", ".hdp", ".rap"): a RIFF file of form "VURL" with
// a head chunk naming its kind, the RAM project's sample data, the VIP's
// source list and tracks, ranges, cursors, the project information and the
// master's chunks. Saving writes a temporary file beside the target and
// renames it over the old file only when every byte was written; loading
// checks every size and value before use and deletes a project it could not
// finish. ui thread.
#include <cstdint>
#include <string>

#include "model/projfile/source_identity.h"
#include "platform/file/file.h"

struct ProjektInfo;
struct SampleInfo;
struct ProjektLoad;
class ChunkBuilder;

// One "file" chunk of a VIP's source list.
struct SourceRecord {
  std::string directory;  // without a trailing separator
  std::string name;       // file name with extension
  int32_t kind = 0;       // 0 HD project, 1 RAM project
  SourceIdentity identity;  // Unknown in the chunks of older VIPs
};

// True for a path with the extension ".AVI" (any case).
bool IsAviFileName(const std::string& path);
// Saves to the project's own path (directory and name); 0 without a project.
int SaveProjekt(ProjektInfo* projekt);
// A VIP only, once every source of every track has been saved (61242 names
// the first that has not); then as SaveProjekt. The two words are the
// document's and are passed through unused.
int SaveVIP(ProjektInfo* vip, int reserved1 = 0, int reserved2 = 0);
// 1 written (or nothing to write: a read-only HD project without force, a
// project of another kind), 0 after a message. ProjektSaved is set on success.
int SaveProjektFile(ProjektInfo* projekt, const std::string& path, int force);
// 0 (after 61242) when an object of the track plays from a project that was
// never saved.
int CheckSourcesSaved(SampleInfo* track);

// Reads a project file from an open file (path for messages and for the
// project's name and directory); the new project, or null (nothing left
// behind). show: the window opens normally (1) or minimised (0).
ProjektInfo* LoadProjektFile(const std::string& path, HMMIO file, int show);
// Query 1: the track count of a "SRAP", "SVIP" or "SHDP" head; query 2: the
// storage flag word of a "SHDP" head. 0 when there is none.
int32_t GetProjektFileInfo(const std::string& path, HMMIO file, int query);

// The project information chunk ("PROI", 688 bytes) written from, and applied
// to, a project. A shorter chunk changes only the fields it holds (the CD
// fields fall back to track 1 and empty texts). Returns 1.
void WriteProjektInfoChunk(ProjektInfo* projekt, ChunkBuilder& out, uint32_t writeTime);
int ReadProjektInfoChunk(ProjektInfo* projekt, const uint8_t* data, size_t size);

// Finds the source of a VIP being read. A record with the source's identity
// takes only that file: open already, at its path, or of its name in the
// VIP's folder; a missing file is said and left to the user's search (61365),
// a source changed since the VIP was saved is said. A record without one (an
// older VIP) takes an open project of that name, the stored folder, the
// VIP's folder, the default folder of its kind, then the user's search, and
// says so when a sound file of the folder could be meant as well. 0 when
// found (it gets the file index), 1 when the user skipped it.
int RelinkSource(ProjektLoad& load, const SourceRecord& record, int index);

// True when the path lies on a CD-ROM (an ISO 9660 or UDF file system);
// replaceable so that tests can stand in for a disc.
extern bool (*IsCDROMDrive)(const std::string& path);

