#pragma once
// Sound-file headers: the reader that finds CD audio (16-bit stereo 44100 Hz)
// in a RIFF or RIFX wave file or an AIFF file for the CD writer, and the AIFF
// reader of the file-type detection. AIFF and RIFX numbers are big-endian.
// ui thread.
#include <cstdint>
#include <string>

class ByteSource;

class SoundFileHeader {
 public:
  void Clear();
  // 1 when a header was found or the file is taken as raw data, 0 after a
  // reported error (length and offset are then 0).
  int Read(const std::string& path, ByteSource& file);
  // The same on a file of DosOpenFile.
  int Read(const std::string& path, int dosHandle);

  uint32_t sfh_DataLength = 0;  // bytes of sample data
  uint32_t sfh_DataOffset = 0;  // file position of the first sample byte
  uint32_t sfh_Format = 0;
  uint16_t sfh_FormatTag = 0;
  char sfh_Text[27] = {};
  int32_t sfh_BigEndian = 0;    // 1 for AIFF and RIFX data
  int32_t sfh_HeaderFound = 0;  // 1 when a wave or AIFF header was found
};

// Result codes of the two parsers.
constexpr int SFH_OK = 0;
constexpr int SFH_READERROR = 5;
constexpr int SFH_NOTCDAUDIO = 6;
constexpr int SFH_DAMAGED = 13;
constexpr int SFH_NOTTHISFORMAT = 22;

// The parsers alone (no message): the result code, and on success the data
// length, offset and byte order.
int ParseWaveHeader(ByteSource& file, uint32_t* length, uint32_t* offset, int32_t* bigEndian);
int ParseAiffHeader(ByteSource& file, uint32_t* length, uint32_t* offset);

// 43 for an AIFF file: fills ImportHeader and ImportDataOffset (the first
// sample byte). 0 otherwise; `damaged` is set when the file is an AIFF file
// whose channels, width or rate cannot be used.
int ReadAiffHeader(ByteSource& file, bool* damaged = nullptr);
// The data size of the first chunk with the id inside the FORM, with its data
// offset in *dataOffset; 0 when there is none.
uint32_t FindAiffChunk(ByteSource& file, uint32_t id, uint32_t formSize, int64_t* dataOffset);

// The 80-bit extended number of AIFF (big-endian); 0 for zero, infinity and
// not-a-number.
double ExtendedToDouble(const uint8_t bytes[10]);
void SwapBytes32(uint32_t& value);
void SwapBytes16(uint16_t& value);
