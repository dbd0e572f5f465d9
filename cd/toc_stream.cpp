/*
 * Converts a table's text between UTF-8 and its sealed bytes. Writing collects text in CTOCStream
 * and leaves the rest to Close: conversion to UTF-16, digest, scrambling, then the sink. Reading
 * does the reverse in the constructor, so Read only copies from text that has already been
 * verified. Whether sink_ is set decides the mode. A stream in write mode must be closed, since
 * nothing reaches the sink otherwise.
 */
#include "cd/toc_stream.h"

#include <md5.h>

#include <algorithm>
#include <cstring>

#include "platform/textkit/textkit.h"

size_t MemoryTocSource::ReadBytes(uint8_t* data, size_t n) {
  const size_t take = std::min(n, bytes_.size() - at_);
  if (take) std::memcpy(data, bytes_.data() + at_, take);
  at_ += take;
  return take;
}

namespace {

void Digest(std::span<const uint8_t> bytes, uint8_t out[16]) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, bytes.data(), bytes.size());
  MD5Final(out, &ctx);
}

}  // namespace

// XOR is its own inverse, so the same call scrambles and restores. The 15-bit register starts from
// the first digest byte that is not 0, since a register of 0 would stay 0 and change nothing. It
// steps seven times for each text byte: from 1 it goes to 0x80 and then to 0x4001, so the first
// two bytes are XORed with 0x80 and 0x01.
void ScrambleTocBytes(std::span<uint8_t> bytes, const uint8_t digest[16]) {
  uint16_t state = kTocZeroDigestSeed;
  for (int i = 0; i < 16; ++i)
    if (digest[i]) {
      state = digest[i];
      break;
    }
  for (uint8_t& b : bytes) {
    for (int k = 0; k < 7; ++k) {
      const uint16_t feedback = ((state >> 13) ^ (state >> 14)) & 1;
      state = static_cast<uint16_t>(((state & 0x3FFF) << 1) | feedback);
    }
    b ^= static_cast<uint8_t>(state);
  }
}

std::vector<uint8_t> SealTocBytes(std::span<const uint8_t> text) {
  if (text.empty()) return {};
  std::vector<uint8_t> out(text.begin(), text.end());
  uint8_t digest[16];
  Digest(text, digest);
  // The digest is appended after this step and stays unscrambled, because reading needs it to seed
  // the key stream.
  ScrambleTocBytes(out, digest);
  for (int i = 15; i >= 0; --i) out.push_back(digest[i]);
  return out;
}

// The text is handed over only when its digest matches the stored one; on false it is empty.
bool UnsealTocBytes(std::span<const uint8_t> sealed, std::vector<uint8_t>* text) {
  text->clear();
  if (sealed.size() < 16) return false;
  const size_t n = sealed.size() - 16;
  uint8_t stored[16];
  for (int i = 0; i < 16; ++i) stored[i] = sealed[sealed.size() - 1 - i];
  std::vector<uint8_t> restored(sealed.begin(), sealed.begin() + static_cast<ptrdiff_t>(n));
  ScrambleTocBytes(restored, stored);
  uint8_t digest[16];
  Digest(restored, digest);
  if (std::memcmp(digest, stored, 16) != 0) return false;
  *text = std::move(restored);
  return true;
}

std::vector<uint8_t> Utf8ToUtf16Le(std::string_view s) {
  std::vector<uint8_t> out;
  out.reserve(s.size() * 2);
  auto put = [&](uint32_t u) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  };
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    // The defaults for a bad sequence: one byte is used up, gives one U+FFFD, and reading resumes
    // at the byte after it.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else {
      const int need = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
      if (need && i + need < s.size()) {
        uint32_t v = c & (0x3F >> need);
        bool ok = true;
        for (int k = 1; k <= need; ++k) {
          const auto cc = static_cast<uint8_t>(s[i + k]);
          if ((cc & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          v = (v << 6) | (cc & 0x3F);
        }
        // Refuses forms longer than the value needs, surrogates and values past U+10FFFF.
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (ok && v >= least[need] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
          cp = v;
          len = static_cast<size_t>(need) + 1;
        }
      }
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which is split into 0xD83D and 0xDE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
    i += len;
  }
  return out;
}

std::string Utf16LeToUtf8(std::span<const uint8_t> bytes) {
  std::string out;
  const size_t n = bytes.size() / 2;
  auto unit = [&](size_t k) { return static_cast<uint32_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)); };
  for (size_t k = 0; k < n; ++k) {
    uint32_t cp = unit(k);
    // The test of k + 1 comes first, so unit does not read past the end. Half a pair on its own
    // becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < n && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

CTOCStream::CTOCStream(TocByteSink& sink) : sink_(&sink) {}

CTOCStream::CTOCStream(TocByteSource& source) {
  std::vector<uint8_t> sealed(kTocMaxSealed);
  size_t got = 0;
  // A source may deliver less than was asked for, so it is read until it gives 0 or the buffer is
  // full.
  while (got < sealed.size()) {
    const size_t n = source.ReadBytes(sealed.data() + got, sealed.size() - got);
    if (n == 0) break;
    got += n;
  }
  sealed.resize(got);
  std::vector<uint8_t> text;
  // Our writer never seals half a character.
  if (UnsealTocBytes(sealed, &text) && text.size() % 2 == 0) text_ = Utf16LeToUtf8(text);
}

void CTOCStream::Write(const char* text, size_t n) {
  if (!sink_ || closed_ || overflowed_) return;
  // 65520 bytes of UTF-8 make at most 131040 of UTF-16, and with the 16 of the digest these 131056
  // fit in kTocMaxSealed.
  if (text_.size() + n > kTocMaxText) {
    overflowed_ = true;
    return;
  }
  text_.append(text, n);
}

size_t CTOCStream::Read(char* out, size_t n) {
  if (sink_) return 0;
  const size_t take = std::min(n, text_.size() - position_);
  if (take) std::memcpy(out, text_.data() + position_, take);
  position_ += take;
  return take;
}

bool CTOCStream::Close() {
  if (!sink_ || closed_) return true;
  // Set before anything is written, so a second Close writes nothing, even after a failure.
  closed_ = true;
  if (overflowed_) {
    // A disc written from a cut table would lack its last tracks.
    MsgBoxById(0x2010, 3006, 8134, 1, {});
    return false;
  }
  const std::vector<uint8_t> sealed = SealTocBytes(Utf8ToUtf16Le(text_));
  if (sealed.empty()) return true;
  return sink_->WriteBytes(sealed.data(), sealed.size()) && sink_->Flush();
}
