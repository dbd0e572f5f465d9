#pragma once
// The file access layer. Every file of the core is an HMMIO: a file handle
// (small reads buffered, writes straight through) with the multimedia file
// services' calling conventions (mmioOpen, mmioRead, mmioWrite, mmioSeek,
// mmioClose), the same handle that the RIFF chunk functions of platform/riff
// take. Above it sit the program's own
// wrappers: MyOpenFile with its fall-back names, Close with the open-file
// count, reads and writes that report short transfers, length changes,
// renames, deletes, attributes, path joining and the file dialogs.
//
// Paths are Linux paths ("/" separates; "\" is accepted when splitting paths
// read from old files). Sizes and offsets are 64-bit.
// ui thread, and a worker thread during an AVI job (never the same handle on
// two threads at once).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file/file_lock.h"

struct MioFile;
using HMMIO = MioFile*;

// ---------------------------------------------------------------------------
// Open flags of mmioOpen (and of MyOpenFile, which passes them through).
constexpr uint32_t MMIO_READ = 0x00000000;
constexpr uint32_t MMIO_WRITE = 0x00000001;
constexpr uint32_t MMIO_READWRITE = 0x00000002;
constexpr uint32_t MMIO_RWMODE = 0x00000003;
// Sharing modes are accepted and ignored (Linux has no mandatory locks).
constexpr uint32_t MMIO_COMPAT = 0x00000000;
constexpr uint32_t MMIO_EXCLUSIVE = 0x00000010;
constexpr uint32_t MMIO_DENYWRITE = 0x00000020;
constexpr uint32_t MMIO_DENYREAD = 0x00000030;
constexpr uint32_t MMIO_DENYNONE = 0x00000040;
// Create the file, or truncate it to 0 when it exists.
constexpr uint32_t MMIO_CREATE = 0x00001000;
// Buffered I/O: every handle buffers its small reads, so this is accepted as is.
constexpr uint32_t MMIO_ALLOCBUF = 0x00010000;

// Error codes of the multimedia file and RIFF functions.
constexpr int MMIOERR_BASE = 256;
constexpr int MMIOERR_FILENOTFOUND = 257;
constexpr int MMIOERR_OUTOFMEMORY = 258;
constexpr int MMIOERR_CANNOTOPEN = 259;
constexpr int MMIOERR_CANNOTCLOSE = 260;
constexpr int MMIOERR_CANNOTREAD = 261;
constexpr int MMIOERR_CANNOTWRITE = 262;
constexpr int MMIOERR_CANNOTSEEK = 263;
constexpr int MMIOERR_CANNOTEXPAND = 264;
constexpr int MMIOERR_CHUNKNOTFOUND = 265;
constexpr int MMIOERR_UNBUFFERED = 266;

// mmioSeek origins.
constexpr int MMIO_SEEK_SET = 0;
constexpr int MMIO_SEEK_CUR = 1;
constexpr int MMIO_SEEK_END = 2;

// ---------------------------------------------------------------------------
// The multimedia file services. Any thread (one handle on one thread at a time).

// Opens a file; null on failure, with the MMIOERR_ code in *error when given
// (MMIOERR_FILENOTFOUND for a missing file, MMIOERR_CANNOTOPEN otherwise).
// Only regular files open (never waiting on a named pipe): a pipe, a device
// or a directory gives MMIOERR_CANNOTOPEN.
// Only this exact name is tried: the fall-back names are MyOpenFile's.
HMMIO mmioOpen(const std::string& path, uint32_t flags, int* error = nullptr);
// Closes and frees the handle: 0, or MMIOERR_CANNOTCLOSE (the handle is freed
// either way). A null handle gives MMIOERR_CANNOTCLOSE.
int mmioClose(HMMIO file, uint32_t flags = 0);
// Reads from the current position: the bytes read (short only at the end of
// the file, 0 there), or -1 on an error (also after part of the bytes came:
// a short count always means the end of the file), with the position as it
// was before the call.
int64_t mmioRead(HMMIO file, void* buffer, int64_t count);
// Writes at the current position: the bytes written (short when the disk is
// full), or -1 when nothing could be written.
int64_t mmioWrite(HMMIO file, const void* buffer, int64_t count);
// Moves the position (origin MMIO_SEEK_SET/CUR/END); the new position, or -1
// (and the position unchanged) for a position before the start. A position
// past the end is allowed: a later write fills the gap with zeros.
int64_t mmioSeek(HMMIO file, int64_t offset, int origin);
// Makes what was written durable (data and length on the disk): 0, or
// MMIOERR_CANNOTWRITE (a full disk may show only here).
int mmioFlush(HMMIO file, uint32_t flags = 0);
// Asks the system to start writing the bytes [offset, offset + count) to the
// disk now, without waiting: a writer of a long file that ends in a flush
// calls it for each part it has written, so that the disk works while the
// writer goes on and the flush finds little left. Only a hint: nothing fails.
void mmioStartWriteback(HMMIO file, int64_t offset, int64_t count);
// Asks the system to start reading the bytes [offset, offset + count) from
// the disk now, without waiting: a reader that takes a long stretch in parts
// and works on each calls it once, so that the disk reads ahead while the
// reader works. Only a hint: nothing fails.
void mmioWillRead(HMMIO file, int64_t offset, int64_t count);
// Copies count bytes from the position of `from` to the position of `to`,
// moving both on: the bytes copied (short at the end of `from`, after a read
// error or when the disk is full), or -1 when nothing could be copied. They
// pass by mmioRead and mmioWrite through a buffer of 1 MiB, or of
// blockBytes while a test instrumentation is installed.
int64_t mmioCopy(HMMIO from, HMMIO to, int64_t count, int64_t blockBytes);
// Copies up to count bytes from offset fromAt of `from` to offset toAt of
// `to` inside the system (copy_file_range), moving neither position: the
// bytes copied (short at the end of `from` or after an error), or -1 with
// nothing copied when the system cannot copy between the two files (another
// file system, an old kernel, a file kind it does not take). The caller
// writes what is left itself, which also says any error. Never taken while a
// test instrumentation is installed: its failures and records see writes.
int64_t mmioCopyRange(HMMIO from, int64_t fromAt, HMMIO to, int64_t toAt, int64_t count);
// Writes count bytes at offset `at` of the file without moving its position
// (its read buffer is dropped), so that another thread may write a handle
// the first one leaves alone meanwhile: the bytes written (short when the
// disk is full), or -1 with errno set when nothing was written. Never taken
// while a test instrumentation is installed (-1 with errno EPERM): the
// caller writes through mmioWrite then, which the instrumentation sees.
int64_t mmioWriteAt(HMMIO file, const void* buffer, int64_t count, int64_t at);
// Makes count bytes at offset `at` read as zeros, writing zeros only where
// the file holds data: a hole of a sparse file reads as zeros already, and
// writing there would take new blocks, which a full disk does not have. So
// taking back a lengthened file needs no free block. Moves the position; true
// when every byte reads as zero, false (errno set) after a failed write.
bool mmioZeroRange(HMMIO file, int64_t at, int64_t count);

// The current position, the file's length (-1 when it cannot be had) and the
// path the handle was opened with.
int64_t mmioTell(HMMIO file);
int64_t mmioLength(HMMIO file);
const std::string& mmioPath(HMMIO file);
// True when the handle was opened for writing (MMIO_WRITE or MMIO_READWRITE).
bool mmioWritable(HMMIO file);

// ---------------------------------------------------------------------------
// The program's file layer. ui thread, and the AVI worker.

// Handles that MyOpenFile gave and Close has not closed yet.
extern std::atomic<int32_t> OpenFileCount;
// Set while a read or write error message is on screen; the read and write
// wrappers are silent (-1) meanwhile.
extern std::atomic<int32_t> FileErrorShowing;

// Shared path buffers: the full path chosen in the last file dialog (also the
// result of BuildPath: copy it before the next call), the name buffer the
// file dialogs are handed, and the directory of the last directory dialog.
extern std::string FileDialogPath;
extern std::string CurrentFileName;
extern std::string DirectoryDialogPath;
// Filter index with which the last file dialog ended with OK (1-based; 0
// before any); every file dialog starts with it.
extern int32_t LastFilterIndex;

// Opens path with the caller's mode, trying in order: the path; for a file
// the user made read-only, the path for reading only (never for creating: a
// file's mode is never changed, and a file without write permission bits is
// not written even by the superuser); for a channel file name (ending in H0,
// H1, S0 or S1, any case) the name followed by "°" (or the single byte 0xB0,
// for files made elsewhere), again read-only as the case may be; the name
// without a trailing "°", 0xB0 or "x", again read-only as the case may be. A
// missing name is also looked for in its folder without regard to case (not
// when creating). The caller's path then holds the name that was opened
// (mmioWritable tells whether it was opened for writing). A handle raises
// OpenFileCount. When every attempt failed and showMessage is set, 61223 is
// shown; the result is null.
HMMIO MyOpenFile(std::string& path, uint32_t mode, int showMessage);
// The same without the name fall-backs ("°"/0xB0/"x"): for a file whose name
// is meant exactly, such as a preset's curve twin (a name ending in "x"),
// which must never open the preset itself. A file that may not be written
// opens read-only and the case-insensitive lookup is made as in MyOpenFile.
HMMIO MyOpenFileExact(const std::string& path, uint32_t mode, int showMessage);

// Closes a handle of MyOpenFile and lowers OpenFileCount; mmioClose's result.
// A null handle is reported as an internal error and gives MMIOERR_CANNOTCLOSE.
int Close(HMMIO file);

// Seek modes of SeekFile.
constexpr int SEEK_FROM_START = 1;
constexpr int SEEK_FROM_CURRENT = 2;
constexpr int SEEK_FROM_END = 3;
// Moves the position; the new position, or -1.
int64_t SeekFile(HMMIO file, int64_t offset, int mode);

// Reads count bytes. A full read gives count. A short read gives -1 while
// another file error message shows; otherwise 61225 is shown when asked and
// the actual count (possibly -1) is given.
int64_t CheckedRead(HMMIO file, void* buffer, int64_t count, const std::string& name,
                    int showMessage);
// Reads without a message: the actual count, or -1 while an error message shows.
int64_t QuietRead(HMMIO file, void* buffer, int64_t count);
// The file's bytes from its start up to its end or the first failed read,
// without a message: a text file is read whole and damage shows as a short text.
// At most kWholeFileLimit bytes are read, however long the file (or grows).
constexpr int64_t kWholeFileLimit = int64_t{16} << 20;
std::string ReadWholeFile(HMMIO file);
// Writes count bytes. A full write gives count. A short write gives -1 when
// no message was asked or another one shows; otherwise 61224 is shown and the
// actual count (possibly -1) is given.
int64_t CheckedWrite(HMMIO file, const void* buffer, int64_t count, const std::string& name,
                     int showMessage);

// A file the user named could not be written whole (a full disk, say): one
// box naming it, the system's reason (an errno value; 0 gives "input/output
// error") and what is left under its name: the file that was there before,
// kept as it was, or nothing.
void ShowWriteFailed(const std::string& path, int error, bool oldFileKept);

// SetFileSize's failure value: no file length equals it.
constexpr int64_t kSetFileSizeFailed = -1;
// Changes the length of the file path to length bytes and gives the length
// afterwards (61409 and the actual length when it differs from the one asked
// for), or kSetFileSizeFailed after a message. The length changes on the open
// handle, which stays valid and open in every case and ends positioned at the
// end of the file. With a null *file the path is opened read/write and the new
// handle (counted in OpenFileCount) is stored there.
int64_t SetFileSize(HMMIO* file, int64_t length, const std::string& path);

// Gives oldPath the name newPath (which may lie in another folder of the same
// file system): -1 done, or nothing to do (the names are equal ignoring case);
// 0 failed after a message: 61389 when a file of the new name exists (it is
// never overwritten, also when it appears meanwhile), else 61221.
int RenameFile(const std::string& oldPath, const std::string& newPath);
// Gives oldPath the name newPath, replacing a file of that name in one step:
// until the new file has the name, the old one stays whole under it. For a
// file the user chose to overwrite. -1 done; 0 failed after 61221, with both
// files as they were.
int ReplaceFile(const std::string& oldPath, const std::string& newPath);

// A file replaced whole (a project file, an export, a session): written to a
// temporary beside the file it replaces, synced, renamed over it in one step
// and its folder synced, so that a crash, a power cut or a full disk at any
// point leaves the old file or the new one, whole. Saving through a symbolic
// link writes the link's target (the link stays) and a replaced file keeps its
// permissions. The temporary's name is this running copy's own (its writer
// tag), and the replacement holds its lock while it is written: two copies
// saving one file never write one temporary, and a start that clears what a
// killed copy left (RemoveIfUnheld) never takes one a live copy writes.
enum class TempNaming {
  Suffix,      // the target's name + "." + tag + "-" + serial + ".saving~"
  HiddenPart,  // "." + the target's name + "." + tag + "-" + serial + ".part"
};
// A new temporary of this running copy for target (a serial number tells
// this copy's replacements apart).
std::string ReplacementTempPath(const std::string& target, TempNaming naming);
// Whether a file name (no folder) is a replacement's temporary, of any copy,
// or the fixed name older versions used ("NAME.saving~", ".NAME.part").
bool IsReplacementTemp(const std::string& fileName);
// The name (no folder) of the file such a temporary was to replace; empty
// for a name that is no temporary.
std::string ReplacementTempTarget(const std::string& fileName);
// Removes what killed saves of target left beside it (any copy's temporaries
// of it, and the fixed names older versions used), except a temporary a
// running program still writes: only a file nobody holds goes. Every
// replacement of target does it first.
void RemoveDeadTemporariesOf(const std::string& target);
struct FileReplacement {
  std::string target;  // the file that gets the new bytes (links followed)
  std::string temp;
  HMMIO file = nullptr;  // open on temp between Begin and End
  bool existed = false;  // the target was there: it is replaced
  FileLock lock;         // on temp while it is written; after the rename, on target until End returns
};
// Opens the temporary for writing (counted in OpenFileCount); null when it
// cannot be had (61223 when showMessage is set, naming path).
HMMIO BeginFileReplacement(const std::string& path, TempNaming naming, FileReplacement* r,
                           int showMessage);
// With ok: syncs and closes the temporary (a message when the disk does not
// take it), renames it over the target (61221 on failure; a target that did
// not exist is never overwritten by one that appeared meanwhile, 61389) and
// syncs the folder: 1. Otherwise, or when a step fails, the temporary is
// closed and deleted and the target left as it was: 0.
int EndFileReplacement(FileReplacement* r, bool ok);

// Deletes path; when that fails and the name ends in "°", 0xB0 or "x", that
// character is removed from the caller's path and the delete tried once more.
// 0 after 61260 when it still failed and showMessage is set, else 1.
int RemoveFile(std::string& path, int showMessage);
// The same without the name fall-back (a preset's curve twin).
int RemoveFileExact(const std::string& path, int showMessage);

// DOS attribute bits: read-only is the lack of every write permission bit,
// hidden a name beginning with "."; other bits are masked off.
constexpr uint32_t DOSATTR_READONLY = 0x01;
constexpr uint32_t DOSATTR_HIDDEN = 0x02;
constexpr uint32_t DOSATTR_SYSTEM = 0x04;
constexpr uint32_t DOSATTR_DIRECTORY = 0x10;
constexpr uint32_t DOSATTR_ARCHIVE = 0x20;
constexpr uint32_t DOSATTR_MASK = 0x37;
// 0 with the attributes in *attributes, 1 when the path cannot be examined.
int GetDosAttributes(const std::string& path, uint32_t* attributes);
// Sets the read-only attribute as asked (clearing it gives the owner write
// permission back; setting it takes every write permission away). Hidden,
// system, directory and archive cannot be changed on Linux and are ignored.
// 0 success, 1 failure.
int SetDosAttributes(const std::string& path, uint32_t attributes);

// The time of a file's last data change in nanoseconds since 1970; -1 when
// the path cannot be examined.
int64_t FileModifiedAt(const std::string& path);
// Gives the file that time of last data change (its access time kept);
// false when the file system refuses.
bool SetFileModifiedAt(const std::string& path, int64_t at);

// Joins a directory and a file name with exactly one separator between them
// ("/" is added unless the directory ends in "/" or "\"; an empty directory
// gives "/name"). BuildPath writes into FileDialogPath and returns it.
const std::string& BuildPath(const std::string& directory, const std::string& name);
std::string& BuildPathTo(const std::string& directory, const std::string& name,
                         std::string& out);
// The directory of a path with its trailing separator ("" for a bare name),
// and its file name with the extension. "/" and "\" both separate.
std::string GetPathDir(const std::string& path);
std::string GetPathFileName(const std::string& path);

// The open-style file dialog, in which a name that does not exist yet may be
// typed (OK button "OK", no default extension, no question about an existing
// file), so that it serves the save-as choices too; the caller decides what
// the name means. Empties FileDialogPath; removes one trailing
// separator from directory and starts there (with fileName, when given, as the
// initial name); the title is the text of titleId, the filter the text of
// filterId ("Description|pattern|...||"), the filter index LastFilterIndex.
// OK: LastFilterIndex takes the chosen index, *fileName the chosen name,
// directory the chosen folder (with a trailing "/"), FileDialogPath the full
// path; result 1. Cancel: 0. Either way CloseMciDevice runs before returning.
int ChooseFile(int titleId, std::string& directory, std::string* fileName, int filterId);
// The same with the filter given as text.
int ChooseFileFilter(int titleId, std::string& directory, std::string* fileName,
                     const std::string& filter);
// Before a file the user named is written: true when nothing is at path yet,
// when path is own (the file being saved again), or when the user answers
// "Overwrite" to 61950, which names the file; Cancel leaves it untouched. A
// write-protected file (no write bit in its mode) is asked for with 62380,
// which says so, and its button "Replace protected file", own or not.
bool MayReplaceFile(const std::string& path, const std::string& own = {});
// The open dialog with a video preview: first every play unit is closed; the
// dialog starts in *directory (unchanged, may be null) with fileName, default
// extension "AVI", and takes only a file that exists. OK: LastFilterIndex, FileDialogPath, *directory (when given)
// and fileName (name and extension alone) are set; result 1. Cancel: 0.
int OpenAviFileDialog(int titleId, std::string* directory, std::string& fileName,
                      int filterId);

// The directory chooser. DoModal gives IDOK with the chosen directory in
// DirectoryDialogPath, or IDCANCEL. The directory chosen may not exist yet.
class CDirectoryDialog {
 public:
  CDirectoryDialog(std::string title, std::string initialDirectory)
      : title_(std::move(title)), initial_(std::move(initialDirectory)) {}
  int DoModal();

 private:
  std::string title_;
  std::string initial_;
};

// Calls into areas built above this layer; each installs its function at
// start. Until then they do nothing. ui thread.
using FileLayerHook = void (*)();
void SetCloseMciDeviceHook(FileLayerHook hook);      // the video link's MCI device
void SetCloseAllPlayUnitsHook(FileLayerHook hook);   // the engine's play units
void CloseMciDevice();
void CloseAllPlayUnits();

// ---------------------------------------------------------------------------
// The closed file library's calls, as the CD header reader and the CD
// area use them: a plain read-only file. Each gives 0 on success or an
// errno value. Any thread.
using DosHandle = int;
constexpr DosHandle kDosInvalidHandle = -1;
int DosOpenFile(const std::string& path, DosHandle* handle);
// Sets the position to offset from the start; *position the new position.
int DosSeekSet(DosHandle handle, int64_t offset, int64_t* position);
// Sets the position to offset from the end; *position the new position (the
// file size for offset 0).
int DosSeekEnd(DosHandle handle, int64_t offset, int64_t* position);
// Reads up to count bytes; *bytesRead the count read (short at the end).
int DosReadFile(DosHandle handle, void* buffer, int64_t count, int64_t* bytesRead);
int DosCloseFile(DosHandle handle);

// ---------------------------------------------------------------------------
// Instrumentation for tests: off by default, installed by a test to watch the
// writes that reach the files, to make them fail as on a full disk, to make
// reads fail as on a damaged disk, or to fail or interrupt renames.
struct FileWriteEvent {
  std::string path;
  int64_t offset = 0;
  int64_t size = 0;   // the bytes the caller asked to write
};
struct FileInstrumentation {
  // Every mmioWrite is appended here (in call order) while set.
  bool recordWrites = false;
  std::vector<FileWriteEvent> writes;
  // Every mmioRead is appended here (in call order) while set; size is the
  // count asked for.
  bool recordReads = false;
  std::vector<FileWriteEvent> reads;
  // Simulated full disk: matching writes succeed for this many more bytes in
  // total, then come out short (the part that fits is written). -1 is off.
  int64_t failWritesAfterBytes = -1;
  // Simulated read error: matching reads give this many more bytes in total;
  // a read that would pass them fails (-1) and delivers nothing. -1 is off.
  int64_t failReadsAfterBytes = -1;
  // Both of the above only on this handle (null: any) and only on files
  // whose path ends so (empty: any).
  HMMIO failHandle = nullptr;
  std::string failPathSuffix;
  // ... and begin so (empty: any): a temporary's name holds its writer's tag.
  std::string failPathPrefix;
  // The length change of SetFileSize fails.
  bool failSetFileSize = false;
  // SetDosAttributes fails (also inside MyOpenFile).
  bool failSetAttributes = false;
  // DosSeekSet and DosSeekEnd fail as on an I/O error.
  bool failDosSeeks = false;
  // RenameFile and ReplaceFile fail as on an I/O error.
  bool failRenames = false;
  // Only the rename with this number (from 1, counted while installed) fails;
  // 0 is off. renamesSeen counts the renames tried.
  int failRenameNumber = 0;
  int renamesSeen = 0;
  // Runs inside RenameFile after it found the new name free and before the
  // rename: a test makes a file of that name appear there.
  std::function<void()> beforeRename;
  // Opens for writing (and creations) of paths that start so fail with
  // EACCES, as for a user who may read but not write there (permission bits
  // do not stop the superuser the tests may run as). Empty is off.
  std::string denyWritesUnder;
  // Runs before every mmioWrite (size: the bytes asked for) and every length
  // change of a file (offset: the new length, size -1): a crash test ends the
  // process at a step it chose, whatever the machine's speed.
  std::function<void(const FileWriteEvent&)> beforeWrite;
};
// Installs (not owned) or, with null, removes the instrumentation.
void SetFileInstrumentation(FileInstrumentation* instrumentation);

// Back to the start state: counts, flags, path buffers, filter index, hooks.
void ResetFileLayerState();
