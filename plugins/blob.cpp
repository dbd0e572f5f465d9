/*
 * Turns a plug-in chain into one byte string and back. ChainToBlob writes each entry either from
 * its kept record or afresh through Payload, then the end marker. ChainFromBlob walks the records,
 * checks each length before using it, and hands every entry to AppendStoredEntry, which may make
 * its instances. `pie_Record` links the two directions: while it is filled, the entry is written
 * back byte for byte.
 */
#include "plugins/blob.h"

#include <md5.h>

#include <cstring>
#include <memory>

#include "plugins/chain.h"

namespace plugins {
namespace {

// Stored as a name field of the full 128 bytes, with no class id or length behind it.
constexpr char kEnd[] = "END_OF_FILTERGRAF";
constexpr char kMagic[] = "TSLV2";
// 2: values of ports in fractions of the rate are stored in hertz, as the
// port takes them; 1 stored those fractions.
constexpr uint8_t kVersion = 2;
constexpr uint8_t kFractionsVersion = 1;

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& b, uint64_t v) {
  for (int i = 0; i < 8; i++) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Does no bounds check: the caller must know that `bytes` bytes exist from `at` on.
uint64_t GetU(const std::string& b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; i++) v |= static_cast<uint64_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

void PutName(std::string& b, const std::string& text) {
  // At most 127 bytes of text, so at least one NUL ends the field; ChainFromBlob refuses a field
  // without one.
  std::string field = text.substr(0, kNameBytes - 1);
  field.resize(kNameBytes, '\0');
  b += field;
}

std::string Payload(PlugInEntry* e) {
  std::string p(kMagic, 5);
  p.push_back(static_cast<char>(kVersion));
  PutU32(p, static_cast<uint32_t>(e->pie_Uri.size()));
  p += e->pie_Uri;
  const std::string state = EntryState(e);
  PutU32(p, static_cast<uint32_t>(state.size()));
  p += state;
  return p;
}

// Our own payload: the URI and the state; false for anything else.
bool ParsePayload(const std::string& p, std::string* uri, std::string* state, bool* fractions) {
  // 14 bytes is the least possible: magic 5, version 1 and two lengths of 4.
  if (p.size() < 14 || p.compare(0, 5, kMagic, 5) != 0) return false;
  const uint8_t version = static_cast<uint8_t>(p[5]);
  if (version != kVersion && version != kFractionsVersion) return false;
  *fractions = version == kFractionsVersion;
  const uint64_t uriLen = GetU(p, 6, 4);
  // Bounding by p.size() - 14 leaves room for the second length, so the read at 10 + uriLen stays
  // inside.
  if (uriLen == 0 || uriLen > p.size() - 14) return false;
  *uri = p.substr(10, uriLen);
  const size_t at = 10 + uriLen;
  const uint64_t stateLen = GetU(p, at, 4);
  // The state must fill the rest exactly; both missing and surplus bytes refuse the payload.
  if (stateLen != p.size() - at - 4) return false;
  *state = p.substr(at + 4);
  return true;
}

}  // namespace

void ClassIdOfUri(const std::string& uri, uint8_t out[16]) {
  static const uint8_t kUrlSpace[16] = {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1,
                                        0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, kUrlSpace, 16);
  MD5Update(&ctx, reinterpret_cast<const uint8_t*>(uri.data()), uri.size());
  uint8_t h[16];
  MD5Final(h, &ctx);
  // Sets the UUID's version to 3 (name-based, MD5), and the next line its variant bits.
  h[6] = static_cast<uint8_t>((h[6] & 0x0F) | 0x30);
  h[8] = static_cast<uint8_t>((h[8] & 0x3F) | 0x80);
  // The UUID's big-endian fields into the GUID layout.
  const uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  // Reverses bytes 0 to 3 and swaps 4 with 5 and 6 with 7; the last eight keep their order.
  for (int i = 0; i < 16; i++) out[i] = h[order[i]];
}

std::string StoredName(const std::string& name) {
  // If a three-byte character starts at byte 126 of a longer name, n goes from 127 back to 126 and
  // the whole character is left out.
  size_t n = std::min(name.size(), kNameBytes - 1);
  // Back off continuation bytes so no character is cut.
  if (n < name.size())
    while (n > 0 && (static_cast<uint8_t>(name[n]) & 0xC0) == 0x80) n--;
  std::string out = name.substr(0, n);
  // A reader stops at the first NUL, so text behind one would be lost anyway.
  const size_t nul = out.find('\0');
  return nul == std::string::npos ? out : out.substr(0, nul);
}

std::string ChainToBlob(PlugInChain* chain) {
  std::string b;
  for (auto& e : chain->pc_PlugIns) {
    // Filled for entries that no instance answers for, so a project keeps the settings of a
    // plug-in missing on this machine.
    if (!e->pie_Record.empty()) {
      b += e->pie_Record;
      continue;
    }
    PutName(b, StoredName(e->pie_Name));
    b.append(reinterpret_cast<const char*>(e->pie_ClassId), kClassIdBytes);
    const std::string payload = Payload(e.get());
    PutU64(b, payload.size());
    b += payload;
  }
  PutName(b, kEnd);
  return b;
}

bool ChainFromBlob(PlugInChain* chain, const std::string& blob, std::string* message) {
  if (message) message->clear();
  size_t at = 0;
  for (;;) {
    // `at` moves only by lengths already checked, so this subtraction cannot wrap.
    if (blob.size() - at < kNameBytes) return false;
    const size_t len = strnlen(blob.data() + at, kNameBytes);
    if (len == kNameBytes) return false;
    const std::string name(blob.data() + at, len);
    if (name == kEnd) return true;
    if (blob.size() - at - kNameBytes < kClassIdBytes + 8) return false;
    const uint64_t l = GetU(blob, at + kNameBytes + kClassIdBytes, 8);
    const size_t head = kNameBytes + kClassIdBytes + 8;
    if (l > blob.size() - at - head) return false;
    auto e = std::make_unique<PlugInEntry>();
    e->pie_Name = name;
    std::memcpy(e->pie_ClassId, blob.data() + at + kNameBytes, kClassIdBytes);
    const std::string payload = blob.substr(at + head, l);
    const std::string record = blob.substr(at, head + l);
    std::string state;
    uint8_t id[16];
    // The class id must also match the one derived from the URI; the comma computes it just before
    // the comparison.
    if (!ParsePayload(payload, &e->pie_Uri, &state, &e->pie_StateInFractions) ||
        (ClassIdOfUri(e->pie_Uri, id), std::memcmp(id, e->pie_ClassId, 16) != 0)) {
      // ParsePayload can fail after filling the URI. An empty one also keeps RebuildChainIfNeeded
      // from trying this entry.
      e->pie_Uri.clear();
      e->pie_Placeholder = true;
      e->pie_Reason = "not an LV2 plug-in";
    } else {
      e->pie_State = state;
    }
    // Kept whole until an instance answers for the entry.
    e->pie_Record = record;
    std::string one;
    AppendStoredEntry(chain, std::move(e), &one);
    PlugInEntry* added = chain->pc_PlugIns.back().get();
    // In a chain not built yet there is no instance, and the record stays.
    if (!added->pie_Placeholder && added->pie_Instance[0]) added->pie_Record.clear();
    if (message && !one.empty()) *message += (message->empty() ? "" : "\n\n") + one;
    at += head + l;
  }
}

}  // namespace plugins
