#pragma once
// The CD recorder functions the CD work calls (the Dev... calls): the drive
// table, opening a recorder, its configuration and the inserted disc's table
// of contents, the disc layout (which the recorder may change to meet the Red
// Book), the audio data, and closing tracks and the disc. Backends: "image"
// (TESSAROVEN_CD=image: one recorder writing each disc as disc-<k>.bin and
// disc-<k>.cue into TESSAROVEN_CD_IMAGES, default <data>/cd-images/) and the
// system's recorders otherwise. Every failure leaves a status that
// DevGetStatus gives and DevPrintErrorMessage shows. ui thread.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Capability bits of the configuration.
constexpr uint32_t kCdCapSpeed = 0x2;
constexpr uint32_t kCdCapSimulate = 0x4;
constexpr uint32_t kCdCapSelftest = 0x8;
constexpr uint32_t kCdCapBigEndian = 0x10;
constexpr uint32_t kCdCapDao = 0x80;
constexpr uint32_t kCdCapIsrc = 0x100;
constexpr uint32_t kCdCapCatalog = 0x200;
constexpr uint32_t kCdCapCopyProt = 0x400;
constexpr uint32_t kCdCapCopyGen = 0x800;
constexpr uint32_t kCdCapSubIndex = 0x1000;
constexpr uint32_t kCdCapLastExtra = 0x2000;

// Track flags of the layout.
constexpr uint32_t kCdTrackAudio = 0x10;
constexpr uint32_t kCdTrackPreEmphasis = 0x1;
constexpr uint32_t kCdTrackCopyProt = 1u << 16;
constexpr uint32_t kCdTrackCopyGen = 1u << 17;
inline uint32_t CdSubIndexCount(uint32_t flags) { return (flags >> 8) & 0xFF; }
inline uint32_t CdGapSectors(uint32_t flags) { return (flags >> 21) & 0x3; }

// The Red Book rules every backend applies to a layout.
constexpr uint32_t kCdMinFirstPause = 150;
constexpr uint32_t kCdMinTrack = 300;
constexpr uint32_t kCdLeadIn = 4500;
constexpr uint32_t kCdLeadOut = 6750;
constexpr uint32_t kCdBlankDiscFrames = 80 * 60 * 75;
constexpr uint32_t kCdSectorBytes = 2352;

struct CdLayoutTrack {
  uint32_t length = 0;      // sectors, pause excluded
  uint32_t extraPause = 0;  // given by the recorder, added to the pause
  uint32_t pause = 0;       // index 0, sectors
  uint32_t lastExtra = 0;   // 150 on the last track when the recorder asks
  uint32_t flags = 0;
  std::array<uint32_t, 98> subIndex{};  // sectors after the pause
  std::string isrc;          // 12 characters or empty
  uint8_t changed = 0;       // 1 or 8 length changed, 2 or 4 pause changed
  uint8_t number = 0;        // the track's number on the disc
};

// The disc as the CD work hands it to the recorder (and gets it back).
struct CDLayout {
  bool discAtOnce = false;
  bool trackAtOnce = false;  // the recorder cannot write disc-at-once
  std::string catalog;       // 13 digits or empty
  std::string title;         // the disc's title (CD-TEXT), or empty
  uint32_t leadIn = 0, leadOut = 0, needed = 0, free = 0;  // the recorder's
  uint8_t firstTrack = 1;
  uint8_t trackCount = 0;
  std::array<CdLayoutTrack, 99> tracks;
};

struct CdDriveEntry {
  uint8_t hostAdapter = 0, target = 0, lun = 0;
  std::string vendor, product;
  char letter = 0;
  std::string device;  // the backend's name of it
};

struct CdDevConf {
  uint8_t firstTrack = 0, lastTrack = 0, firstSession = 0, currentSession = 0;
  bool discPresent = false;
  uint32_t freeFrames = 0;
  uint8_t discType = 0;  // 0 empty, 1 single session, 2 multi-session, 3 CD-BRIDGE, 4 CD-I
  bool discClosed = false;
  std::string vendor, product, revision;
  uint32_t cacheBytes = 0;
  uint32_t speed = 0;      // sectors per second, 75 per X
  uint32_t speedMask = 0;  // bit n-1 for nX
  uint32_t simulation = 0;
  uint32_t caps = 0;
};

struct CdDiscTrack {
  uint8_t session = 0, number = 0, control = 0;
  uint32_t start = 0, length = 0;  // sectors
};

// The handle of an open recorder, -1 for none.
using CdHandle = int;

// 0 on success; the table of the recorders found.
int DevSetIOParms(int polled, int aspi, uint32_t bufferBytes);
int DevGetDevList(std::vector<CdDriveEntry>* table);
// The backend's device name of a drive letter; 0 on success.
int DevMapLetter(char letter, std::string* device);
// 0 on success with *handle set.
int DevOpen(const std::string& device, CdHandle* handle);
int DevClose(CdHandle handle);
int DevGetConf(CdHandle handle, CdDevConf* conf);
int DevGetToc(CdHandle handle, std::vector<CdDiscTrack>* tracks);
// mode 2 prepares writing, 0 ends it; the handle may change.
int DevReOpen(CdHandle handle, int mode, CdHandle* newHandle);
int DevSetSpeed(CdHandle handle, uint32_t speedFactor, bool simulate);
// Takes the layout (nonzero = refused); DevGetSession gives it back with the
// recorder's changes and fields.
int DevSetSession(CdHandle handle, const CDLayout& layout);
int DevGetSession(CdHandle handle, CDLayout* layout);
// The bytes taken, or -1.
int64_t DevWrite(CdHandle handle, const uint8_t* data, size_t n);
// Skips n bytes from the current position (written as silence), or -1.
int64_t DevLSeek(CdHandle handle, uint64_t n);
// Ends the track (pads its last sector); last: the last track of a
// disc-at-once disc, whose close writes the lead-out.
int DevCloseTrack(CdHandle handle, int last);
int DevFinalise(CdHandle handle);
int DevSelftest(CdHandle handle);

// The last failure of the handle (-1: of the device list): code, 0 for none.
int DevGetStatus(CdHandle handle);
std::string DevGetErrorText(CdHandle handle);
// Shows the backend's error text (type 5: Retry / Cancel, else OK) and prints
// it into the message layer; the button pressed (4 = retry).
int DevPrintErrorMessage(CdHandle handle, int type);

// The Red Book rules: a first pause under 150 sectors becomes 150 (changed
// 2), a track under 300 sectors becomes 300 (changed 1); the lead-in,
// lead-out and needed sectors filled in.
void ApplyRedBookRules(CDLayout& layout);

// Which backend answers: "image" or the system's.
bool CdImageBackend();
