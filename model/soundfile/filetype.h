#pragma once
// File-type detection: which reader takes a file, and ImportHeader, the
// description of the sample data that the openers and importers use. ui thread.
#include <cstdint>
#include <string>

#include "model/store/wavelayout.h"

class ByteSource;
struct MioFile;

// Type codes of GetFileType.
constexpr int FT_NONE = 0;      // unreadable, or a known container with unusable content
constexpr int FT_RAW = 2;       // no known header
constexpr int FT_OLDHD = 32;    // "VURL" "TEVH"
constexpr int FT_OLDPLAY = 34;  // "VURL" "PLAY"
constexpr int FT_OLDRAM = 37;   // "VURL" "TEVR"
constexpr int FT_WAVE = 40;     // RIFF "WAVE", PCM
constexpr int FT_OLDVIP = 41;   // "VURL" "VIP "
constexpr int FT_OLDVIP2 = 42;  // "VURL" "VIP2"
constexpr int FT_AIFF = 43;
constexpr int FT_MPEG = 44;
constexpr int FT_OLDVIP3 = 51;  // "VURL" "VIP3"
constexpr int FT_SVIP = 100;    // project files by their head chunk
constexpr int FT_SHDP = 101;
constexpr int FT_SRAP = 102;
constexpr int FT_SOBJ = 103;

// Seven words in the order of the 28-byte header of the older sample files.
struct ImportHeaderRec {
  int32_t ih_Type;
  int32_t ih_Bits;
  int32_t ih_BytesPerSample;
  int32_t ih_Channels;
  int32_t ih_Length;  // wave: bytes of sample data; AIFF: sample frames
  int32_t ih_Rate;
  int32_t ih_Flags;   // MEM_* storage flags
};
constexpr int kImportHeaderBytes = 28;

extern ImportHeaderRec& ImportHeader;
// Where the sample data of the detected wave or AIFF file begins (the file
// position the detection leaves a reader at).
extern int64_t& ImportDataOffset;

// Bytes of sample data the detected wave or AIFF file declares, and the bytes
// of it the file really holds: a road that opens fewer than declared says so
// once (ReportShortData).
extern int64_t& ImportDeclaredBytes;
extern int64_t& ImportHeldBytes;

// 61225 once when the detected file holds less data than it declares.
void ReportShortData(const std::string& path);

// The type of a file given as bytes; fills ImportHeader (and ImportDataOffset)
// for 32, 37, 40 and 43. Messages name the path. Detection never reads past
// what the source holds; a data length beyond the end of the file is cut to
// what the file holds.
int GetFileType(ByteSource& source, const std::string& path);
// True once after a GetFileType that showed why it refused the file.
bool TakeFileTypeRefusalShown();
// The same on an open file, which is left where its reader starts: at the
// sample data of a wave or AIFF file, after the header of an older file, else
// at the start.
int GetFileType(MioFile* file, const std::string& path);
// The RIFF part of GetFileType: 100..103, 40, 44, or 0. `recognised` is set
// when the file is a RIFF "VURL" or "WAVE" container at all (a 0 then means
// its content was refused with a message).
int GetRiffFileType(ByteSource& source, const std::string& path, bool* recognised = nullptr);

// Byte routines of the raw layouts. Counts of the 8-bit routines are bytes
// per output buffer; of the 16-bit ones, 16-bit words of the stereo stream.
void SplitBytes(const uint8_t* interleaved, uint8_t* first, uint8_t* second, int64_t count);
void SplitBytesToggled(const uint8_t* interleaved, uint8_t* first, uint8_t* second,
                       int64_t count);
void InterleaveBytes(const uint8_t* first, const uint8_t* second, uint8_t* interleaved,
                     int64_t count);
void InterleaveBytesToggled(const uint8_t* first, const uint8_t* second,
                            uint8_t* interleaved, int64_t count);
void ToggleSign8(uint8_t* bytes, int64_t count);
void SwapWordBytes(uint8_t* bytes, int64_t count);  // count in bytes; an odd last byte stays
void SplitStereoBE16(const uint8_t* stream, int16_t* first, int16_t* second, int64_t words);
void InterleaveStereoBE16(const int16_t* first, const int16_t* second, uint8_t* stream,
                          int64_t words);
void SplitStereoLE16(const uint8_t* stream, int16_t* first, int16_t* second, int64_t words);
// Its variants, value for value the same: SplitStereoLE16 takes the wide one
// where the processor runs it (HasWideVectors), which alone may call it.
void SplitStereoLE16Baseline(const uint8_t* stream, int16_t* first, int16_t* second, int64_t words);
void SplitStereoLE16Avx2(const uint8_t* stream, int16_t* first, int16_t* second, int64_t words);
void InterleaveStereoLE16(const int16_t* first, const int16_t* second, uint8_t* stream,
                          int64_t words);
