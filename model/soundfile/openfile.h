#pragma once
// Sample files as projects: opening a wave or raw file in place as an HD
// project, importing wave, AIFF and raw files into new RAM or HD projects,
// exporting wave files and raw dumps, and deleting the files of HD projects.
// ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;
struct MioFile;

// Open kinds of OpenPhysProjektFile (model/projfile/openprojekt.h) and
// OpenSampleFileAsProjekt.
constexpr int OPEN_RAM = 1;
constexpr int OPEN_HD = 2;
constexpr int OPEN_SAMPLEFILE = 32;  // a wave or raw file, in place
constexpr int OPEN_RAWFILE = 8192;   // (OpenSampleFileAsProjekt) a raw file in place

// Places a project just opened into a VIP as objects, with one undo level of
// the VIP: a stereo VIP appends it after its last object and the CD pause,
// another VIP at its selection start (from the first selected track when a
// range is selected). type is the opened file's type code. An interleaved
// stereo project is not placed on mono tracks; its window is then shown when
// show is set.
void InsertOpenedIntoVIP(ProjektInfo* opened, ProjektInfo* vip, int show, int type);
// The same at a place the user chose (a file dropped onto a track of the
// VIP's window): from track `track` at sample `at`. False when nothing was
// placed (a stereo project over mono tracks: message 61423).
bool InsertOpenedIntoVIPAt(ProjektInfo* opened, ProjektInfo* vip, int32_t at, int track);
// Closes a file of a type that cannot be opened this way and says so (61270); null.
ProjektInfo* RefuseToOpen(MioFile* file);
// The project on the file whose ImportHeader is filled; the file is closed
// (on every path). Null on failure.
ProjektInfo* OpenSampleFileAsProjekt(MioFile* file, int show, int kind, const std::string& path);
// A sound file imported into a new project (File > Import Sample reaches it
// through ImportSample, which takes the older HD files itself): the new
// project, or null (refused or cancelled).
ProjektInfo* ImportSoundFile(const std::string& path, const std::string& directory, int ask,
                             int show);
// File > Export Sample > Wave: 1 (also when cancelled), 0 refused or failed.
int ExportWave(ProjektInfo* projekt, const std::string* path);
// File > Export Sample > Dump: the writer's result, 0 refused or cancelled.
int ExportDump(ProjektInfo* projekt, const std::string* path);
// Writes the project as a raw dump in the mode: 1 written, 0 failure.
int WriteDumpFile(const std::string& path, ProjektInfo* projekt, int mode);

// Deletes an HD project's channel files, overview files and the project file:
// 1 done (or not an HD project, after 61259), 0 when a delete failed.
int DeleteHDProjektFiles(const std::string& path);
// A project file that a wave opened in place wrote for itself: an HD
// project ("SHDP" first) whose track is a wave file, not channel files.
bool IsWaveProjektFile(const std::string& path);
// The name (no folder) of the project file a wave opened in place writes,
// after which its overview is named too: the wave's with ".HDP" for its
// extension (W.wav: W.HDP, W.H0). Waves in one folder whose names differ
// only in the case of their extension (W.WAV, W.wav) would share those: the
// one named ".WAV" keeps them, each other one is known by its whole name
// (W.wav.HDP, W.wav.H0), so that they stay two projects.
std::string WaveProjektName(const std::string& wavePath);
// Deletes the overview files and the file of an older HD sample file.
int DeleteOldSampleFiles(const std::string& path);
// Deletes track n's channel file and overview file; 0 for a project that is
// not an HD project.
int DeleteTrackFiles(ProjektInfo* projekt, int n);
// The track number (from 0) of a sample of the project, or -1 (reported).
int FindSampleInfoNum(ProjektInfo* projekt, SampleInfo* sample);
