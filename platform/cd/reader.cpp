// CD reading over libcdio and cdio-paranoia, and the image drive.
#include "platform/cd/reader.h"

#include <cdio/cdio.h>
// After cdio.h, whose types it uses.
#include <cdio/audio.h>
#include <cdio/mmc.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/cd/image.h"
#include "platform/cd/recorder.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/profile/profile.h"
#include "platform/ui/messages.h"

namespace {

namespace fs = std::filesystem;

// Finds CD drives, controls the disc in one of them and copies its audio into a wave file. A
// CdDriveTable record carries a SCSI address, which CdDisc turns back into a device node when it
// opens; with the image backend it opens a CUE sheet instead. CdExtract borrows the disc's libcdio
// handle, pulls frames through cdio-paranoia and hands them to a CdWaveWriter, whose Close fills
// in the final sizes. One process-wide ReaderState holds the faults and the tray and play flags,
// so CdDisc objects share them. The extraction keeps its callback target in a global too, so two
// must not run at once.
struct ReaderState {
  CdReaderFaults faults;
  bool trayOpen = false;
  bool changed = true;  // the first asking sees a new CD
  bool playing = false, paused = false;
  int32_t largestRead = 0;
};
ReaderState& Reader() {
  static ReaderState s;
  return s;
}

// The CUE the image drive holds: TESSAROVEN_CD_DISC, else the newest disc.
std::string ImageDisc() {
  if (const char* d = std::getenv("TESSAROVEN_CD_DISC"); d && *d) return d;
  // 0 means no disc was recorded yet; the empty path then makes Open fail without naming an image
  // problem.
  const int k = CdImageLastDisc();
  return k ? CdImagePath(k, "cue") : std::string();
}

// The device node of a drive record: the sysfs SCSI address of each /dev/sr*.
std::string DeviceOf(const CdDriveInfo& d) {
  std::error_code ec;
  // With ec given, a folder that cannot be opened yields an empty listing, and the result is then
  // an empty string.
  for (const auto& e : fs::directory_iterator("/sys/class/block", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("sr", 0) != 0) continue;
    const fs::path dev = fs::canonical(e.path() / "device", ec);
    int h = -1, c = -1, t = -1, l = -1;
    // The link resolves to a folder named by host, channel, target and LUN, such as 2:0:1:0. The
    // channel is parsed only to reach the numbers after it.
    if (std::sscanf(dev.filename().string().c_str(), "%d:%d:%d:%d", &h, &c, &t, &l) == 4 && h == d.hostAdapter &&
        t == d.target && l == d.lun)
      return "/dev/" + name;
  }
  return {};
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(hi, v)); }

}  // namespace

CdReaderFaults& CdReaderTestFaults() { return Reader().faults; }
int32_t CdReaderLargestRead() { return Reader().largestRead; }
// Also sets changed again, so the image drive's next MediaChanged answers true.
void ResetCdReader() { Reader() = ReaderState{}; }

const char* CdDriveTypeName(int type) {
  static const char* const names[kCdDriveTypes] = {
      "Generic SCSI-3 (MMC)", "ATAPI (MMC)",      "Generic SCSI-2",    "Generic SCSI-1", "USB (MMC)",
      "Read as Audio",        "Big-endian drive", "Little-endian drive", "Slow drive",   "Fast drive",
      "Drive without cache",  "Drive with cache", "Jittering drive",   "Exact drive",    "Changer",
      "Portable drive",       "Drive 17",         "Drive 18",          "Drive 19",       "Drive 20"};
  return type >= 0 && type < kCdDriveTypes ? names[type] : "";
}

bool CdReaderReady() {
  if (CdImageBackend()) return true;
  return cdio_have_driver(DRIVER_DEVICE) || cdio_have_driver(DRIVER_LINUX);
}

// ---- the drive table

void CdDriveTable::Reset() {
  drives_.clear();
  if (CdImageBackend()) {
    CdDriveInfo d;
    d.name = "Image drive";
    drives_.push_back(d);
    return;
  }
  char** list = cdio_get_devices(DRIVER_DEVICE);
  for (char** p = list; p && *p; ++p) {
    CdDriveInfo d;
    // /dev/sr0 gives "sr0". The sysfs lookup below is built from this name.
    d.name = fs::path(*p).filename().string().substr(0, 16);
    // Its SCSI address, so that the record finds the drive again.
    std::error_code ec;
    const fs::path dev = fs::canonical(fs::path("/sys/class/block") / d.name / "device", ec);
    int h = 0, c = 0, t = 0, l = 0;
    // A drive whose address cannot be read is still listed, with the default 0/0/0.
    if (!ec && std::sscanf(dev.filename().string().c_str(), "%d:%d:%d:%d", &h, &c, &t, &l) == 4) {
      d.hostAdapter = h;
      d.target = t;
      d.lun = l;
    }
    drives_.push_back(d);
  }
  if (list) cdio_free_device_list(list);
}

int CdDriveTable::GetMaxHostAdapters() const {
  int most = 0;
  // Adapters count from 0, so a highest number of 2 gives 3. An empty table still gives 1.
  for (const CdDriveInfo& d : drives_) most = std::max(most, d.hostAdapter + 1);
  return std::max(most, 1);
}

void CdDriveTable::DeleteInfo(int i) {
  // An index outside the table is ignored. The drives behind the erased one move down, so indexes
  // and references from GetInfo no longer fit.
  if (i >= 0 && i < GetMaxDrives()) drives_.erase(drives_.begin() + i);
}

bool CdDriveTable::Store(const std::string& path) const {
  IniFile ini;
  // A value the file cannot hold (a line break in a name) fails the store
  // rather than leaving its key out of a file that then reads otherwise.
  bool ok = ini.Set("Drives", "Count", std::to_string(drives_.size()));
  for (size_t i = 0; i < drives_.size(); ++i) {
    const CdDriveInfo& d = drives_[i];
    const std::string s = "Drive" + std::to_string(i);
    // Set stands before ok so that it runs even after an earlier failure; once false, ok stays
    // false and Save is not reached.
    ok = ini.Set(s, "Name", d.name) && ok;
    ok = ini.Set(s, "HostAdapter", std::to_string(d.hostAdapter)) && ok;
    ok = ini.Set(s, "Target", std::to_string(d.target)) && ok;
    ok = ini.Set(s, "Lun", std::to_string(d.lun)) && ok;
    ok = ini.Set(s, "Type", std::to_string(d.type)) && ok;
    ok = ini.Set(s, "SectorsPerRead", std::to_string(d.sectorsPerRead)) && ok;
    ok = ini.Set(s, "SyncSectors", std::to_string(d.syncSectors)) && ok;
    ok = ini.Set(s, "CopyMode", std::to_string(d.copyMode)) && ok;
  }
  return ok && ini.Save(path);
}

bool CdDriveTable::Read(const std::string& path) {
  IniFile ini;
  if (ini.Load(path) != IniFile::LoadResult::Loaded) return false;
  auto number = [&](const std::string& s, const char* key, long* v) {
    const std::optional<std::string> t = ini.Get(s, key);
    // Eleven characters hold -2147483648, the longest 32-bit value. The test of end below then
    // refuses text with a tail, such as "27x".
    if (!t || t->empty() || t->size() > 11) return false;
    char* end = nullptr;
    *v = std::strtol(t->c_str(), &end, 10);
    return *end == 0;
  };
  long count = 0;
  if (!number("Drives", "Count", &count) || count < 0 || count > 64) return false;
  // Filled apart from drives_, so that a refusal halfway leaves the table as it was.
  std::vector<CdDriveInfo> read;
  for (long i = 0; i < count; ++i) {
    const std::string s = "Drive" + std::to_string(i);
    CdDriveInfo d;
    long v[7];
    // The order must match the use of v[0] to v[6] below. All seven keys are required, while a
    // missing Name reads as empty.
    const char* keys[7] = {"HostAdapter", "Target", "Lun", "Type", "SectorsPerRead", "SyncSectors", "CopyMode"};
    for (int k = 0; k < 7; ++k)
      if (!number(s, keys[k], &v[k])) return false;
    // A lone carriage return inside a line reads as part of the name, but no
    // setup file can hold one again: it reads as a space.
    std::string name = ini.Get(s, "Name").value_or("").substr(0, 16);
    std::replace(name.begin(), name.end(), '\r', ' ');
    d.name = std::move(name);
    d.hostAdapter = Clamp(static_cast<int32_t>(v[0]), 0, 7);
    d.target = Clamp(static_cast<int32_t>(v[1]), 0, 7);
    d.lun = Clamp(static_cast<int32_t>(v[2]), 0, 7);
    d.type = Clamp(static_cast<int32_t>(v[3]), 0, kCdDriveTypes - 1);
    d.sectorsPerRead = Clamp(static_cast<int32_t>(v[4]), 3, 999);
    d.syncSectors = Clamp(static_cast<int32_t>(v[5]), 1, 9);
    d.copyMode = Clamp(static_cast<int32_t>(v[6]), 0, 2);
    read.push_back(d);
  }
  // A section beyond the count: a file that is not what it says.
  if (ini.Get("Drive" + std::to_string(count), "Name")) return false;
  drives_ = std::move(read);
  return true;
}

// ---- one drive's CD

struct CdDisc::Impl {
  CdDriveInfo drive;
  // Null while closed. Owned here; CdExtract only borrows it.
  CdIo_t* cdio = nullptr;
  // The path of the last attempt to open. It outlives Close, so LastImageProblem can still name
  // it.
  std::string source;
  // Fixed when the CdDisc is made, so a later change of the environment does not switch its
  // backend.
  bool image = false;
  CdDisc::ImageProblem problem = CdDisc::ImageProblem::None;
  void Close() {
    if (cdio) cdio_destroy(cdio);
    cdio = nullptr;
  }
  bool Open() {
    // An open handle is reused as it is; a fresh look at the disc needs Close first.
    if (cdio) return true;
    if (image) {
      problem = CdDisc::ImageProblem::None;
      if (Reader().trayOpen) return false;
      source = ImageDisc();
      if (source.empty()) return false;
      std::error_code ec;
      if (!fs::exists(source, ec)) {
        problem = CdDisc::ImageProblem::Missing;
        return false;
      }
      // Only a regular file is opened: a named pipe would wait for ever.
      if (fs::is_regular_file(source, ec)) cdio = cdio_open(source.c_str(), DRIVER_BINCUE);
      // Still null when the path is a folder or a pipe, or when the BIN/CUE driver refused the
      // sheet.
      if (!cdio) problem = CdDisc::ImageProblem::NotCueSheet;
    } else {
      source = DeviceOf(drive);
      if (source.empty()) return false;
      cdio = cdio_open(source.c_str(), DRIVER_DEVICE);
    }
    return cdio != nullptr;
  }
};

// Opens nothing yet: the first method that needs the CD does.
CdDisc::CdDisc(const CdDriveInfo& drive) : impl_(std::make_unique<Impl>()) {
  impl_->drive = drive;
  impl_->image = CdImageBackend();
}

// Impl has no destructor of its own, so without this call the handle would leak.
CdDisc::~CdDisc() { impl_->Close(); }

CdDisc::ImageProblem CdDisc::LastImageProblem(std::string* path) const {
  if (path) *path = impl_->source;
  return impl_->problem;
}

// False means the drive itself failed, and *present is then left untouched. A drive without a CD
// returns true with *present false; the track count decides, since a drive may open with no disc
// in it.
bool CdDisc::Status(bool* present) {
  error_ = 0;
  if (impl_->image && Reader().faults.statusFails) {
    error_ = kCdErrNotReady;
    return false;
  }
  if (!impl_->image && DeviceOf(impl_->drive).empty()) {
    error_ = kCdErrDriveNotFound;
    return false;
  }
  *present = impl_->Open() && cdio_get_num_tracks(impl_->cdio) != CDIO_INVALID_TRACK;
  return true;
}

bool CdDisc::MediaChanged() {
  if (impl_->image) {
    // Asking clears the flag, so a second call answers false until the tray has moved.
    const bool c = Reader().changed;
    Reader().changed = false;
    return c;
  }
  // A drive not opened yet reports no change, and so does an error from libcdio.
  return impl_->cdio && cdio_get_media_changed(impl_->cdio) == 1;
}

bool CdDisc::AudioStatus(bool* paused, bool* playing) {
  error_ = 0;
  if (impl_->image || !impl_->cdio) {
    *paused = Reader().paused;
    *playing = Reader().playing;
    return true;
  }
  cdio_subchannel_t sub;
  // A failed query counts as stopped, not as an error.
  if (cdio_audio_read_subchannel(impl_->cdio, &sub) != DRIVER_OP_SUCCESS) {
    *paused = *playing = false;
    return true;
  }
  *paused = sub.audio_status == CDIO_MMC_READ_SUB_ST_PAUSED;
  *playing = sub.audio_status == CDIO_MMC_READ_SUB_ST_PLAY;
  return true;
}

bool CdDisc::Play(int32_t start, int32_t length) {
  error_ = 0;
  if (!impl_->Open()) {
    error_ = kCdErrNoCd;
    return false;
  }
  if (!impl_->image) {
    msf_t a, b;
    cdio_lsn_to_msf(start, &a);
    // The end is the first frame after the stretch. Addresses include the two-second lead of 150
    // frames: start 0 and length 4500 play from 00:02:00 to 01:02:00.
    cdio_lsn_to_msf(start + length, &b);
    if (cdio_audio_play_msf(impl_->cdio, &a, &b) != DRIVER_OP_SUCCESS) {
      error_ = kCdErrGeneral;
      return false;
    }
  }
  Reader().playing = true;
  Reader().paused = false;
  return true;
}

bool CdDisc::Stop() {
  error_ = 0;
  // Without an open handle nothing is sent to the drive, and only the flags change.
  if (!impl_->image && impl_->cdio && cdio_audio_stop(impl_->cdio) != DRIVER_OP_SUCCESS) {
    error_ = kCdErrGeneral;
    return false;
  }
  Reader().playing = Reader().paused = false;
  return true;
}

bool CdDisc::Pause() {
  error_ = 0;
  if (!impl_->image && impl_->cdio && cdio_audio_pause(impl_->cdio) != DRIVER_OP_SUCCESS) {
    error_ = kCdErrGeneral;
    return false;
  }
  // Tested before playing is cleared: pausing a stopped CD leaves both flags false, and a second
  // Pause keeps paused set.
  if (Reader().playing) Reader().paused = true;
  Reader().playing = false;
  return true;
}

bool CdDisc::Resume() {
  error_ = 0;
  if (!impl_->image && impl_->cdio && cdio_audio_resume(impl_->cdio) != DRIVER_OP_SUCCESS) {
    error_ = kCdErrGeneral;
    return false;
  }
  // The mirror of Pause: only a paused CD goes on playing.
  if (Reader().paused) Reader().playing = true;
  Reader().paused = false;
  return true;
}

bool CdDisc::OpenTray() {
  error_ = 0;
  if (impl_->image) {
    // Open returns early while a handle exists, so without this the CD would still be seen with
    // the tray open.
    impl_->Close();
    Reader().trayOpen = true;
    Reader().changed = true;
    return true;
  }
  impl_->Close();
  std::string dev = DeviceOf(impl_->drive);
  if (dev.empty() || cdio_eject_media_drive(dev.c_str()) != DRIVER_OP_SUCCESS) {
    error_ = kCdErrGeneral;
    return false;
  }
  return true;
}

bool CdDisc::CloseTray() {
  error_ = 0;
  if (impl_->image) {
    // Closing a tray that is already closed is no change of CD.
    if (Reader().trayOpen) Reader().changed = true;
    Reader().trayOpen = false;
    return true;
  }
  std::string dev = DeviceOf(impl_->drive);
  if (dev.empty() || cdio_close_tray(dev.c_str(), nullptr) != DRIVER_OP_SUCCESS) {
    error_ = kCdErrGeneral;
    return false;
  }
  return true;
}

bool CdDisc::ReReadToc() {
  // Without Close first, Open would keep the old handle and its old table of contents.
  impl_->Close();
  return impl_->Open();
}

int CdDisc::ReadMaxTracks() {
  error_ = 0;
  if (!impl_->Open()) {
    error_ = kCdErrNoCd;
    return 0;
  }
  const track_t n = cdio_get_num_tracks(impl_->cdio);
  // Both this 0 and the one above mean no tracks; LastError is kCdErrNoCd only when the CD could
  // not be opened.
  return n == CDIO_INVALID_TRACK ? 0 : n;
}

bool CdDisc::ReadTrackInfo(CdTrackInfo* t) {
  error_ = 0;
  if (!impl_->Open()) {
    error_ = kCdErrNoCd;
    return false;
  }
  const track_t first = cdio_get_first_track_num(impl_->cdio);
  // The caller sets number, counted from 1 on this disc: if the first track is 3, number 2 means
  // track 4.
  const track_t n = static_cast<track_t>(first + t->number - 1);
  const lsn_t start = cdio_get_track_lsn(impl_->cdio, n);
  const lsn_t last = cdio_get_track_last_lsn(impl_->cdio, n);
  if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN) {
    error_ = kCdErrSectorNotFound;
    return false;
  }
  t->start = start;
  // last is the track's own final frame, so 0 to 14999 gives 15000.
  t->length = last - start + 1;
  t->data = cdio_get_track_format(impl_->cdio, n) != TRACK_FORMAT_AUDIO;
  // Only a clear permission counts as unprotected; an unknown or failed answer reads as protected.
  t->copyProtected = cdio_get_track_copy_permit(impl_->cdio, n) != CDIO_TRACK_FLAG_TRUE;
  return true;
}

// ---- the wave writer

// The sectors wait in `pending` and go to the file a block at a time: one
// write per 2352-byte sector made the extraction wait on the system far more
// often than the drive.
struct CdWaveWriter::File {
  static constexpr size_t kBlock = size_t{1} << 20;
  FileReplacement r;
  std::vector<uint8_t> pending;
};

namespace {
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  // Least significant byte first, whatever the machine's order: 44100, which is 0xAC44, becomes 44
  // AC 00 00.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The RIFF WAVE header of 16-bit stereo at 44100 Hz with `data` bytes.
void WaveHeader(uint8_t h[44], uint32_t data) {
  std::memcpy(h, "RIFF", 4);
  // The size leaves out the first 8 of the 44 header bytes, hence 36. One sector of 2352 bytes
  // gives 2388.
  Put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, 2);
  Put32(h + 24, 44100);
  // Bytes per second: 44100 times two channels of two bytes.
  Put32(h + 28, 176400);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
}
}  // namespace

void CdWaveWriter::Fail() {
  // The first failure keeps its reason. Callers clear errno before the operation, so that an old
  // value is not taken for it; EIO stands in when none was set.
  if (!error_) systemError_ = errno ? errno : EIO;
  error_ = 1;
}

CdWaveWriter::CdWaveWriter(const std::string& path) : file_(std::make_unique<File>()) {
  std::error_code ec;
  replaces_ = std::filesystem::exists(path, ec);
  errno = 0;
  if (!BeginFileReplacement(path, TempNaming::HiddenPart, &file_->r, 0)) {
    // Comes first, as the calls below may change errno.
    Fail();
    // A wave that another running copy of the program holds: the box names
    // that copy rather than the system's reason.
    const WriteAccess access = MayWriteFileNow(path);
    if (access.Held()) {
      MessageBoxText(HeldFileText(path, access));
      told_ = true;
    }
    // A null file_ makes Write and Flush return false, and Close report the stored error.
    file_.reset();
    return;
  }
  uint8_t h[44];
  // Holds the place of the header, so that the samples begin at byte 44; Close writes the real
  // sizes over it.
  WaveHeader(h, 0);
  errno = 0;
  if (mmioWrite(file_->r.file, h, 44) != 44) Fail();
  file_->pending.reserve(File::kBlock);
}

CdWaveWriter::~CdWaveWriter() { Close(); }

bool CdWaveWriter::Write(const uint8_t* data, size_t n) {
  if (!file_ || error_) return false;
  std::vector<uint8_t>& pending = file_->pending;
  while (n) {
    // A block is no whole number of sectors: after 445 of them 1936 bytes are free, so the next
    // sector is split into 1936 and 416.
    const size_t take = std::min(n, File::kBlock - pending.size());
    pending.insert(pending.end(), data, data + take);
    data += take;
    n -= take;
    bytes_ += take;
    // A full block must be emptied here, or the next take would be 0 and the loop would not end.
    if (pending.size() == File::kBlock && !Flush()) return false;
  }
  return true;
}

bool CdWaveWriter::Flush() {
  if (!file_ || error_) return false;
  std::vector<uint8_t>& pending = file_->pending;
  const int64_t size = static_cast<int64_t>(pending.size());
  errno = 0;
  if (size && mmioWrite(file_->r.file, pending.data(), size) != size) Fail();
  pending.clear();
  return error_ == 0;
}

bool CdWaveWriter::Close() {
  if (!file_) return error_ == 0;
  Flush();
  // The RIFF size is the data plus 36 and must fit 32 bits, so the limit is 4294967259 bytes.
  if (!error_ && bytes_ > 0xFFFFFFFFull - 36) {
    // More than a wave's 32-bit sizes can name.
    errno = EFBIG;
    Fail();
  }
  bool ok = error_ == 0;
  if (ok) {
    uint8_t h[44];
    WaveHeader(h, static_cast<uint32_t>(bytes_));
    errno = 0;
    ok = mmioSeek(file_->r.file, 0, 0) == 0 && mmioWrite(file_->r.file, h, 44) == 44;
    if (!ok) Fail();
  }
  // A temporary that was written whole and still not taken (not synced,
  // or not renamed) is told about by the replacement itself.
  const bool written = ok;
  // The call stands first in the condition so that the replacement is ended after a failed write
  // too.
  if (!EndFileReplacement(&file_->r, ok) && written) {
    told_ = true;
    Fail();
  }
  file_.reset();
  ok = error_ == 0;
  return ok;
}

// ---- extraction

namespace {

// The paranoia callback takes no user pointer, so its target has to be a global.
CdExtractCallbacks* gCallbacks = nullptr;
int32_t gLastRead = -1;
long (*gDriveRead)(cdrom_drive_t*, void*, lsn_t, long) = nullptr;

// Every read the extraction asks of the drive, noted by its size.
long NotedDriveRead(cdrom_drive_t* d, void* to, lsn_t begin, long sectors) {
  Reader().largestRead = std::max(Reader().largestRead, static_cast<int32_t>(sectors));
  return gDriveRead(d, to, begin, sectors);
}

void ParanoiaCallback(long inpos, paranoia_cb_mode_t function) {
  CdExtractCallbacks* c = gCallbacks;
  if (!c) return;
  // The position counts 16-bit samples, 1176 to a sector: 11760 is sector 10.
  const int32_t sector = static_cast<int32_t>(inpos / CD_FRAMEWORDS);
  switch (function) {
    case PARANOIA_CB_READ:
      // gLastRead is the highest sector seen. If it is 500 and a read comes at 480, the 20 sectors
      // from 480 are told as read again.
      if (sector < gLastRead) c->ReRead(sector, gLastRead - sector);
      gLastRead = std::max(gLastRead, sector);
      break;
    case PARANOIA_CB_VERIFY:
    case PARANOIA_CB_OVERLAP:
      c->Synchronising(true);
      c->Synchronising(false);
      break;
    case PARANOIA_CB_FIXUP_EDGE:
    case PARANOIA_CB_FIXUP_ATOM:
    case PARANOIA_CB_FIXUP_DROPPED:
    case PARANOIA_CB_FIXUP_DUPED:
      c->SyncError();
      break;
    case PARANOIA_CB_SKIP:
      c->Skipped(sector, 1);
      break;
    case PARANOIA_CB_READERR:
      c->ReRead(sector, 1);
      break;
    default:
      break;
  }
}

}  // namespace

int CdExtract(CdDisc& disc, const CdDriveInfo& drive, CdWaveWriter& writer, int32_t start, int32_t length,
              CdExtractCallbacks& cb) {
  if (disc.Inner().image && Reader().faults.extractError) return Reader().faults.extractError;
  if (!disc.Inner().Open()) return kCdErrNoCd;
  // The handle stays with the CdDisc, which is why each way out uses the close that does not free
  // it.
  cdrom_drive_t* d = cdio_cddap_identify_cdio(disc.Inner().cdio, CDDA_MESSAGE_FORGETIT, nullptr);
  if (!d) return kCdErrNoAudio;
  if (cdio_cddap_open(d) != 0) {
    cdio_cddap_close_no_free_cdio(d);
    return kCdErrNotReady;
  }
  // Little-endian, as the audio is: the guess from the samples swaps noise.
  d->bigendianp = 0;
  // The drive configuration's sectors per read: what each read asks of the
  // drive (the library's own guess otherwise).
  d->nsectors = std::clamp(drive.sectorsPerRead > 0 ? drive.sectorsPerRead : 27, 3, 999);
  Reader().largestRead = 0;
  if (d->read_audio) {
    // d is made anew for each extraction, so the noting wrapper is never put around itself.
    gDriveRead = d->read_audio;
    d->read_audio = &NotedDriveRead;
  }
  cdrom_paranoia_t* p = cdio_paranoia_init(d);
  if (!p) {
    cdio_cddap_close_no_free_cdio(d);
    return kCdErrStart;
  }
  // The full mode includes never skipping; the XOR takes that bit out, so an unreadable spot is
  // skipped and told instead of being retried for ever.
  int mode = PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP;
  if (drive.copyMode == 1) mode = PARANOIA_MODE_OVERLAP | PARANOIA_MODE_VERIFY;
  if (drive.copyMode == 2) mode = PARANOIA_MODE_DISABLE;
  cdio_paranoia_modeset(p, mode);
  if (drive.copyMode != 2) cdio_paranoia_overlapset(p, std::clamp(drive.syncSectors, 1, 9));
  cdio_paranoia_seek(p, start, SEEK_SET);
  gCallbacks = &cb;
  gLastRead = start;
  cb.Start();
  int result = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (cb.Cancelled()) {
      result = kCdErrAborted;
      break;
    }
    cb.Reading(true);
    // The buffer belongs to the paranoia reader and lasts until its next read, so it is written at
    // once. Each read moves on by one sector from the seek above.
    const int16_t* samples = cdio_paranoia_read(p, ParanoiaCallback);
    cb.Reading(false);
    if (!samples) {
      result = kCdErrRead;
      break;
    }
    cb.Writing(true);
    const bool written = writer.Write(reinterpret_cast<const uint8_t*>(samples), CDIO_CD_FRAMESIZE_RAW);
    cb.Writing(false);
    if (!written) {
      result = kCdErrGeneral;
      break;
    }
    // Every 64 frames and at the last: a length of 100 reports 64 percent, then 100.
    if ((i & 63) == 63 || i + 1 == length) cb.Progress(100.0f * static_cast<float>(i + 1) / static_cast<float>(length));
  }
  // What is still held goes to the file now, so that a disk that fills is
  // this track's failure, as it was when each sector was written at once.
  if (result == 0) {
    cb.Writing(true);
    if (!writer.Flush()) result = kCdErrGeneral;
    cb.Writing(false);
  }
  gCallbacks = nullptr;
  // Reached however the loop ended, so each Start has its End; the returns before Start call
  // neither.
  cb.End();
  // Freed before the drive it reads from.
  cdio_paranoia_free(p);
  cdio_cddap_close_no_free_cdio(d);
  return result;
}
