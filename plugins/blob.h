#pragma once
// A chain as a project file stores it: a record per entry (a 128-byte name,
// a 16-byte class id, a 64-bit length L and L bytes) and an end record. Our
// own records carry "TSLV2", a version, the plug-in's URI and its state as
// text; a record we cannot use is kept whole and written back as it came.
// ui thread.
#include <cstdint>
#include <string>

struct PlugInChain;

namespace plugins {

constexpr size_t kNameBytes = 128;
constexpr size_t kClassIdBytes = 16;

// The class id of a URI: the name-based (MD5) UUID of it in the URL name
// space, in the GUID byte layout (first three fields little-endian).
void ClassIdOfUri(const std::string& uri, uint8_t out[16]);

// The name cut to at most 127 bytes without splitting a UTF-8 character.
std::string StoredName(const std::string& name);

std::string ChainToBlob(PlugInChain* chain);

// Appends the blob's records to the chain. False when the blob is cut off
// or malformed (the records before the fault stay). The messages of the
// records that give no usable plug-in are joined into one (empty: none).
bool ChainFromBlob(PlugInChain* chain, const std::string& blob, std::string* message);

}  // namespace plugins
