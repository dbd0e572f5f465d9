#pragma once
// The table of contents in memory: a root (CTOC) holding the disc's fields and
// a ring of entries sorted by their byte address on the disc: track starts
// (CTOCIndex, whose pause comes first), subindexes and audio files. Built by
// parsing the lines of a TOC text, written back as text, and during a write
// pass each entry sends its part of the disc to the recorder. Addresses and
// lengths are bytes of 16-bit stereo audio (2352 per CD frame, 4 per sample
// frame), 64 bits wide inside; what the disc layout cannot hold (beyond
// 2^32 - 1 bytes) is refused when read. ui thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cd/recorder.h"

class CCDRecorder;
class CdStatusBar;
class CTOCLineList;
class CTOCStream;

constexpr int32_t TOC_ENTRY_ROOT = 0;
constexpr int32_t TOC_ENTRY_INDEX = 1;
constexpr int32_t TOC_ENTRY_SUBINDEX = 2;
constexpr int32_t TOC_ENTRY_FILE = 3;

constexpr uint64_t kCdFrameBytes = 2352;
constexpr uint64_t kTocMaxBytes = 0xFFFFFFFFull;
constexpr size_t kTocTransferBuffer = 262144;

// How the write pass gets its transfer buffer: a machine out of memory throws
// std::bad_alloc there. The tests put in one that does; null is the plain
// allocation (also after a reset of the run-time state).
using TocBufferAllocator = void (*)(std::vector<uint8_t>& buffer, size_t bytes);
void SetTocBufferAllocator(TocBufferAllocator allocate);

// The two fixed lines that open every sealed table of contents.
constexpr const char* kTocFirstLine = "TABLE OF CONTENTS (TOC) FILE";
constexpr const char* kTocSecondLine = "TESSAROVEN CD MASTERING - TOC FORMAT 1";

// Where the write pass sends a disc: blocks of audio, skipped stretches (the
// recorder writes silence there) and the end of each track. The CD writing
// area connects it to the recorder.
class CdTransferSink {
 public:
  virtual ~CdTransferSink() = default;
  // True when the recorder took all n bytes.
  virtual bool WriteBlock(const uint8_t* data, size_t n) = 0;
  // True when the recorder moved by n bytes.
  virtual bool SkipBytes(uint64_t n) = 0;
  virtual bool CloseTrack() = 0;
  // The recorder wants big-endian samples.
  virtual bool WantsBigEndian() const = 0;
};
// The audio of a disc written on the fly: the next n bytes into data, or
// dropped when data is null; the bytes delivered (0 on a failed render).
class CdRenderSource {
 public:
  virtual ~CdRenderSource() = default;
  virtual size_t Read(uint8_t* data, size_t n) = 0;
};

class CTOC;

class CTOCEntry {
 public:
  explicit CTOCEntry(CTOC* owner, int32_t kind);
  virtual ~CTOCEntry();  // unlinks the entry from the ring
  CTOCEntry(const CTOCEntry&) = delete;
  CTOCEntry& operator=(const CTOCEntry&) = delete;

  // Its line(s) of TOC text; false when the stream refused them.
  virtual bool WriteLine(CTOCStream& stream);
  // Reads its line; false after the line's message.
  virtual bool ParseLine(std::string_view line, uint16_t lineNo);
  // Splits at a byte address: the entry that now ends there, or null.
  virtual CTOCEntry* Split(uint64_t at);
  // Sends its part of the disc; false after a message.
  virtual bool Transfer();

  void LinkAfter(CTOCEntry* where);
  void LinkBefore(CTOCEntry* where);
  void Unlink();
  uint64_t End() const { return address + length; }

  CTOCEntry* prev = this;
  CTOCEntry* next = this;
  CTOC* owner;
  int32_t kind;
  uint64_t length = 0;   // file: audio bytes; index: its pause; subindex: 0
  uint64_t address = 0;  // where it begins (an index: where its pause begins)
  // Silence the Red Book rules put after it (a short track lengthened): on
  // the disc, but not in the rendered stream.
  uint64_t padding = 0;

 protected:
  bool TransferGap();
};

class CTOCIndex final : public CTOCEntry {
 public:
  explicit CTOCIndex(CTOC* owner) : CTOCEntry(owner, TOC_ENTRY_INDEX) {}
  ~CTOCIndex() override;
  bool WriteLine(CTOCStream& stream) override;
  bool ParseLine(std::string_view line, uint16_t lineNo) override;
  CTOCEntry* Split(uint64_t at) override;
  bool Transfer() override;
  void LinkIntoChain();
  uint64_t TrackStart() const { return End(); }

  bool copyProtected = false;  // "COPYPROT"
  bool copyGeneration = false; // "COPYGEN"
  bool preEmphasis = false;    // "PREEMPHASIS"
  std::string isrc;            // 12 characters or empty
  std::string title;
  CTOCIndex* prevIndex = nullptr;
  CTOCIndex* nextIndex = nullptr;
};

class CTOCSubIndex final : public CTOCEntry {
 public:
  explicit CTOCSubIndex(CTOC* owner) : CTOCEntry(owner, TOC_ENTRY_SUBINDEX) {}
  bool WriteLine(CTOCStream& stream) override;
  bool ParseLine(std::string_view line, uint16_t lineNo) override;
  CTOCEntry* Split(uint64_t at) override;
  bool Transfer() override { return TransferGap(); }

  std::string title;
};

class CTOCFileEntry final : public CTOCEntry {
 public:
  explicit CTOCFileEntry(CTOC* owner) : CTOCEntry(owner, TOC_ENTRY_FILE) {}
  bool WriteLine(CTOCStream& stream) override;
  bool ParseLine(std::string_view line, uint16_t lineNo) override;
  CTOCEntry* Split(uint64_t at) override;
  bool Transfer() override;

  std::string path;
  uint64_t dataEnd = 0;   // end of the audio data, bytes from the file start
  uint64_t offset = 0;    // first byte of the audio data
  bool offsetFromHeader = false;
  bool msbFirst = false;
  uint64_t from = 0, to = 0;  // sample frames relative to the audio data
};

class CTOC final : public CTOCEntry {
 public:
  CTOC();
  ~CTOC() override;

  // The header (with the flag), then every entry's lines in ring order;
  // false at the first refusal.
  bool Write(CTOCStream& stream, bool header);
  // Parses what the list holds, removing the lines each pass consumes; false
  // after the failing line's message and 8132.
  bool Parse(CTOCLineList& lines, bool headerRequired);

  // Entries in ring order (not the root).
  std::vector<CTOCEntry*> Entries() const;
  int EntryCount() const;
  CTOCEntry* First() const { return next == this ? nullptr : next; }
  // The last entry whose address is at most `at`, or the root.
  CTOCEntry* LastAtOrBefore(uint64_t at);
  // Adds delta to the address of `from` and of every later entry.
  void ShiftAddresses(CTOCEntry* from, int64_t delta);

  // The write pass: every entry's transfer in ring order, then the last
  // track closed. False at the first failure.
  bool TransferAll(CdTransferSink& sink, CdRenderSource* render = nullptr);
  bool WriteBlock(const uint8_t* data, size_t n);
  bool SkipBytes(uint64_t n);
  bool CloseTrack();
  std::vector<uint8_t>& Buffer() { return buffer_; }

  // The disc layout from the index chain, handed to the recorder: true when
  // it took it (the root then holds its version); false after the message
  // (the layout dropped). A layout the recorder changed moves the entries
  // and sets CDWriteAgain.
  bool BuildLayout(CCDRecorder& recorder, const CdDevConf& conf, CdStatusBar* bar);
  // Every entry's audio to the recorder, the tracks and the disc closed: true
  // when all went; the layout is dropped in every case.
  bool WriteDisc(CCDRecorder& recorder, const CdDevConf& conf, CdStatusBar* bar);
  std::unique_ptr<CDLayout> layout;

  uint16_t startIndex = 1;
  CTOCIndex* firstIndex = nullptr;
  std::string title;
  std::string catalog;  // 13 digits or empty
  bool onTheFly = false;  // files are rendered, not read
  CdTransferSink* sink = nullptr;
  CdRenderSource* render = nullptr;
  uint64_t bytesSinceTrackStart = 0;

 private:
  bool PlaceAt(CTOCEntry* entry, uint64_t at, uint16_t lineNo);
  bool ParseHeader(CTOCLineList& lines, bool* seen);
  bool ParsePause(std::string_view line, uint16_t lineNo);
  void MergePass();
  bool FinalPass();
  friend class CTOCIndex;
  friend class CTOCSubIndex;
  friend class CTOCFileEntry;
  std::vector<uint8_t> buffer_;
};

// CD frames as mm:ss:ff; minutes from 100 on as "+" and their last digit.
std::string FormatTocTime(uint64_t frames);
// A text in double quotes, every quote inside doubled.
std::string QuoteTocText(std::string_view text);

// The TOC text's lines into the list keyed by line number: CR dropped, runs of
// blanks and control characters as one blank, empty and ";" lines skipped
// (but counted), lines cut to 511 bytes.
void ReadTocLines(CTOCStream& stream, CTOCLineList& lines);
// Load: the stream's lines parsed into a new table (its header required), a
// table of fewer than two entries refused unless on the fly; null after the
// messages. Store: the table with its header; false when not written.
std::unique_ptr<CTOC> LoadToc(CTOCStream& stream, bool onTheFly);
bool StoreToc(CTOC& toc, CTOCStream& stream);
