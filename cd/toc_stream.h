#pragma once
// The sealed form of a table of contents: the text as UTF-16 little-endian,
// scrambled by a key stream seeded from its MD5 digest, followed by the digest
// in reverse byte order. A sealed text changed outside the program no longer
// verifies and reads as empty. The narrow side is UTF-8. ui thread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Where a sealed text goes: the bytes, then a flush. False when the medium
// did not take them.
class TocByteSink {
 public:
  virtual ~TocByteSink() = default;
  virtual bool WriteBytes(const uint8_t* data, size_t n) = 0;
  virtual bool Flush() { return true; }
};
// Where a sealed text comes from: up to n bytes, fewer at the end.
class TocByteSource {
 public:
  virtual ~TocByteSource() = default;
  virtual size_t ReadBytes(uint8_t* data, size_t n) = 0;
};

class MemoryTocSink final : public TocByteSink {
 public:
  bool WriteBytes(const uint8_t* data, size_t n) override {
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }
  std::vector<uint8_t> bytes;
};
class MemoryTocSource final : public TocByteSource {
 public:
  explicit MemoryTocSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t ReadBytes(uint8_t* data, size_t n) override;

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// The most text a sealed stream holds, in bytes of the narrow side; the
// sealed bytes of the most it reads.
constexpr size_t kTocMaxText = 65520;
constexpr size_t kTocMaxSealed = 131072;
// Seed of the key stream when every byte of the digest is 0.
constexpr uint8_t kTocZeroDigestSeed = 0x5A;

// XORs the bytes with the key stream of the digest (its own byte order).
void ScrambleTocBytes(std::span<uint8_t> bytes, const uint8_t digest[16]);
// The text bytes followed by the reversed digest, scrambled; nothing for an
// empty text.
std::vector<uint8_t> SealTocBytes(std::span<const uint8_t> text);
// The restored text bytes when the sealed bytes verify, else nothing.
bool UnsealTocBytes(std::span<const uint8_t> sealed, std::vector<uint8_t>* text);

// UTF-8 to UTF-16 little-endian and back; a sequence that is not valid
// becomes U+FFFD.
std::vector<uint8_t> Utf8ToUtf16Le(std::string_view text);
std::string Utf16LeToUtf8(std::span<const uint8_t> bytes);

class CTOCStream {
 public:
  // Write mode: the text is sealed and written to the sink on Close.
  explicit CTOCStream(TocByteSink& sink);
  // Read mode: the whole sealed text is read, verified and converted at once.
  explicit CTOCStream(TocByteSource& source);
  CTOCStream(const CTOCStream&) = delete;
  CTOCStream& operator=(const CTOCStream&) = delete;

  bool Storing() const { return sink_ != nullptr; }
  // Appends text (write mode). Beyond kTocMaxText the stream is marked as
  // overflowed and Close writes nothing.
  void Write(const char* text, size_t n);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Copies up to n bytes of the text from the read position (read mode); 0
  // at the end.
  size_t Read(char* out, size_t n);
  // Write mode: seals and writes the text, then flushes: true when written
  // (or when there was no text, which writes nothing). An overflowed text
  // shows its message and writes nothing: false. Read mode: true.
  bool Close();
  bool Overflowed() const { return overflowed_; }
  const std::string& Text() const { return text_; }

 private:
  TocByteSink* sink_ = nullptr;
  std::string text_;
  size_t position_ = 0;
  bool overflowed_ = false;
  bool closed_ = false;
};
