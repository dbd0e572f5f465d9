#pragma once
// The CD drive functions the CD reading calls: the table of drives with their
// reading parameters and its setup file, one drive's CD (status, media
// change, tracks, play, pause, tray) and the digital extraction of a stretch
// into a wave file with progress callbacks. Backends: libcdio's drives and
// cdio-paranoia, or with TESSAROVEN_CD=image one drive 0/0/0 holding the CUE
// named by TESSAROVEN_CD_DISC, else the newest disc-<k>.cue of the image
// recorder's folder, read by libcdio's BIN/CUE driver (its tray and play are
// a state of ours). ui thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One drive and how it is read.
struct CdDriveInfo {
  int32_t target = 0;
  int32_t lun = 0;
  int32_t hostAdapter = 0;
  int32_t type = 0;            // 0..19, a name of CdDriveTypeName
  int32_t sectorsPerRead = 27; // 3..999 (0 is taken as 27)
  int32_t syncSectors = 3;     // 1..9
  int32_t copyMode = 0;        // 0 normal, 1 sector synchronisation, 2 burst
  std::string name;            // at most 16 characters
};

// The drive types' names (the type changes nothing in how a drive is read).
constexpr int kCdDriveTypes = 20;
const char* CdDriveTypeName(int type);

// The reading layer is there (libcdio answers, or the image drive).
bool CdReaderReady();

class CdDriveTable {
 public:
  // The drives the system has (or the image drive).
  void Reset();
  int GetMaxDrives() const { return static_cast<int>(drives_.size()); }
  CdDriveInfo& GetInfo(int i) { return drives_[static_cast<size_t>(i)]; }
  int GetMaxHostAdapters() const;
  void AppendInfo(const CdDriveInfo& info) { drives_.push_back(info); }
  void DeleteInfo(int i);
  // The table as a setup file (an INI of ours, replaced whole) and back:
  // false when it cannot be written, or read (the table is then unchanged).
  // Values out of their ranges are clamped; a count that does not match the
  // sections refuses the file.
  bool Store(const std::string& path) const;
  bool Read(const std::string& path);

 private:
  std::vector<CdDriveInfo> drives_;
};

struct CdTrackInfo {
  uint8_t number = 0;
  int32_t start = 0;   // CD frames (LSN)
  int32_t length = 0;  // CD frames, up to the next track
  bool data = false;
  bool copyProtected = false;
};

// Error codes of the drive functions (Lasterror).
constexpr int kCdErrUnknownDrive = 1;
constexpr int kCdErrNotReady = 2;
constexpr int kCdErrSeek = 6;
constexpr int kCdErrSectorNotFound = 8;
constexpr int kCdErrRead = 11;
constexpr int kCdErrGeneral = 12;
constexpr int kCdErrNoCd = 14;
constexpr int kCdErrDriveNotFound = 256;
constexpr int kCdErrNoMemory = 257;
constexpr int kCdErrNoAudio = 258;
constexpr int kCdErrAborted = 260;
// The extraction could not be set up (no paranoia reader).
constexpr int kCdErrStart = 1000;

// The CD in one drive.
class CdDisc {
 public:
  explicit CdDisc(const CdDriveInfo& drive);
  ~CdDisc();
  CdDisc(const CdDisc&) = delete;
  CdDisc& operator=(const CdDisc&) = delete;

  // Whether a CD is in (false with LastError set when the drive fails).
  bool Status(bool* present);
  // The CD changed since the last asking.
  bool MediaChanged();
  bool AudioStatus(bool* paused, bool* playing);
  bool Play(int32_t start, int32_t length);
  bool Stop();
  bool Pause();
  bool Resume();
  bool OpenTray();
  bool CloseTray();
  bool ReReadToc();
  int ReadMaxTracks();
  bool ReadTrackInfo(CdTrackInfo* track);
  int LastError() const { return error_; }
  // Why the image drive found no CD at its last look, beside there being no
  // image at all: the file it was given is not there, or is no CUE sheet it
  // can read (a TOC file, a CUE sheet without its BIN file). The file in *path.
  enum class ImageProblem { None, Missing, NotCueSheet };
  ImageProblem LastImageProblem(std::string* path) const;

  struct Impl;
  Impl& Inner() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  int error_ = 0;
};

// A 16-bit stereo 44100 Hz wave file written from its start, in blocks of a
// megabyte: Write keeps what is short of a block, Flush and Close write it.
// Closing (or destroying) it fixes its sizes. LastError nonzero when it cannot
// be made or a write failed, SystemError then the system's reason (an errno
// value; FailureTold when a message said so already). It is written beside
// the file of its name and takes the name at Close: until then a file that
// had the name (ReplacesFile) stays whole.
class CdWaveWriter {
 public:
  explicit CdWaveWriter(const std::string& path);
  ~CdWaveWriter();
  bool Write(const uint8_t* data, size_t n);
  bool Flush();
  bool Close();
  uint64_t DataBytes() const { return bytes_; }
  int LastError() const { return error_; }
  int SystemError() const { return systemError_; }
  bool ReplacesFile() const { return replaces_; }
  bool FailureTold() const { return told_; }

 private:
  void Fail();
  struct File;
  std::unique_ptr<File> file_;
  uint64_t bytes_ = 0;
  int error_ = 0;
  int systemError_ = 0;
  bool replaces_ = false;
  bool told_ = false;
};

// What an extraction tells while it runs; every call may pump messages.
class CdExtractCallbacks {
 public:
  virtual ~CdExtractCallbacks() = default;
  virtual void Start() {}
  virtual void Progress(float percent) { (void)percent; }
  virtual void Reading(bool on) { (void)on; }
  virtual void Synchronising(bool on) { (void)on; }
  virtual void Writing(bool on) { (void)on; }
  virtual void SyncError() {}
  virtual void ReRead(int32_t first, int32_t count) { (void)first, (void)count; }
  virtual void Skipped(int32_t first, int32_t count) { (void)first, (void)count; }
  virtual void End() {}
  // The user asked to stop.
  virtual bool Cancelled() { return false; }
};

// Reads length frames from start of the disc into the writer, with the
// drive's copy mode, sectors per read and sync sectors: 0, or the error code
// (kCdErrAborted when cancelled).
int CdExtract(CdDisc& disc, const CdDriveInfo& drive, CdWaveWriter& writer, int32_t start, int32_t length,
              CdExtractCallbacks& callbacks);

// The image drive's faults for the tests: an extraction failing with a code,
// a status that fails. The tray and play state go back to closed and stopped.
struct CdReaderFaults {
  int extractError = 0;
  bool statusFails = false;
};
CdReaderFaults& CdReaderTestFaults();
// The most sectors one read of the last extraction asked of the drive.
int32_t CdReaderLargestRead();
void ResetCdReader();
