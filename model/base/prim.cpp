/*
 * Allocates memory under a type number and keeps a running byte total for each valid type, then
 * adds helpers for sample widths, path names and number lists. Blocks carry no size or type of
 * their own, so the caller has to pass the same pair when freeing, or the totals drift.
 * ChargeGlobalMemory and RefundGlobalMemory move the same totals without allocating. Extension
 * changes take a path apart with SplitFilePath, swap that part and join the pieces with MakePath.
 */
#include "model/base/prim.h"

#include <cstdlib>
#include <cstring>

#include "platform/ui/messages.h"

namespace {

const char* const kLabels[kMemTypeCount] = {
    "Base", "PLE", "PLE Pool", "BE", "BE POOL", "PE", "Pages", "PI", "SI", "FSI",
    "Pointer", "Blocks", "Temporär", "Buffer", "wHdr/inst", "", ""};

// Indexed by MemType like the labels above. Play-list and block entries are among the types left
// uncleared, so their makers must set what they read.
constexpr bool kZeroFilled[kMemTypeCount] = {
    true,  false, false, false, false, true, false, true, true, true,
    true,  false, true,  true,  true,  false, false};

void* Alloc(int64_t size, int type) {
  if (size < 0) {
    InternalError("Negative memory allocation!", "PRIM", __LINE__);
    return nullptr;
  }
  const bool valid = type >= 0 && type < kMemTypeCount;
  // A total may reach its limit but not pass it: with a limit of 100 and 60 in use, 40 more
  // succeed and 41 fail.
  const bool overLimit =
      valid && MemoryLimits[type] > 0 && MemoryTotals[type] + size > MemoryLimits[type];
  // calloc for the cleared types keeps fresh pages untouched until used.
  void* p = nullptr;
  // A size of 0 still asks for one byte, because malloc(0) may return null and null has to mean
  // failure here.
  if (!overLimit)
    p = valid && kZeroFilled[type] ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
  if (!p) {
    MessageBoxText("No global memory in MyAllocGlobalPtr");
    return nullptr;
  }
  // Tested only after allocating, so a bad type still gets memory; returning here keeps it from
  // indexing the totals.
  if (!valid) {
    InternalError("Bad MemType", "PRIM", __LINE__);
    return p;
  }
  MemoryTotals[type] += size;
  return p;
}

}  // namespace

const char* MemTypeLabel(int type) {
  return type >= 0 && type < kMemTypeCount ? kLabels[type] : "";
}

bool IsZeroFilledMemType(int type) {
  return type >= 0 && type < kMemTypeCount && kZeroFilled[type];
}

void* MyAllocGlobalPtr(int64_t size, int type) { return Alloc(size, type); }

// Linux memory does not move: the fixed variant is the same allocation.
void* MyAllocFixedPtr(int64_t size, int type) { return Alloc(size, type); }

bool ChargeGlobalMemory(int64_t size, int type) {
  if (size < 0 || type < 0 || type >= kMemTypeCount) {
    InternalError("Bad MemType", "PRIM", __LINE__);
    return false;
  }
  if (MemoryLimits[type] > 0 && MemoryTotals[type] + size > MemoryLimits[type]) {
    MessageBoxText("No global memory in MyAllocGlobalPtr");
    return false;
  }
  MemoryTotals[type] += size;
  return true;
}

void RefundGlobalMemory(int64_t size, int type) {
  if (type >= 0 && type < kMemTypeCount) MemoryTotals[type] -= size;
}

void MyFreeGlobalPtr(void* p, int64_t size, int type) {
  if (size < 0) {
    InternalError("Negative memory free!", "PRIM", __LINE__);
    return;
  }
  if (p)
    std::free(p);
  else
    InternalError("Negative memory deallocation!", "PRIM", __LINE__);
  if (type < 0 || type >= kMemTypeCount) {
    InternalError("Bad MemType", "PRIM", __LINE__);
    return;
  }
  MemoryTotals[type] -= size;
}

int BytesPerSample(int bits) {
  if (bits >= 0 && bits <= 8) return 1;
  if (bits >= 9 && bits <= 16) return 2;
  if (bits >= 17 && bits <= 24) return 4;
  InternalError("Bad bit resolution", "PRIM", __LINE__);
  return 0;
}

SplitPath SplitFilePath(const std::string& path) {
  SplitPath parts;
  const size_t sep = path.find_last_of("/\\");
  const size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
  parts.directory = path.substr(0, nameStart);
  std::string file = path.substr(nameStart);
  // Searched only behind the last separator, so a dot in a directory name is ignored:
  // /a.b/TAKE.1.WAV gives /a.b/, TAKE.1 and .WAV.
  const size_t dot = file.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot != std::string::npos && dot > 0) {
    parts.name = file.substr(0, dot);
    parts.extension = file.substr(dot);
  } else {
    parts.name = file;
  }
  return parts;
}

std::string MakePath(const SplitPath& parts) {
  std::string path = parts.drive;
  path += parts.directory;
  // Without a directory no separator is added, since that would turn a bare name into a path from
  // the root.
  if (!parts.directory.empty() && parts.directory.back() != '/' && parts.directory.back() != '\\')
    path += '/';
  path += parts.name;
  if (!parts.extension.empty()) {
    if (parts.extension.front() != '.') path += '.';
    path += parts.extension;
  }
  return path;
}

SplitPath SplitDirectoryPath(const std::string& path) {
  std::string copy = path;
  // The closing separator makes SplitFilePath find an empty file part, so a last directory such as
  // b.c is not split at its dot.
  if (copy.empty() || (copy.back() != '/' && copy.back() != '\\'))
    copy += copy.find('\\') != std::string::npos && copy.find('/') == std::string::npos ? '\\' : '/';
  return SplitFilePath(copy);
}

std::string& SetExtension(std::string& path, const std::string& extension, bool force) {
  SplitPath parts = SplitFilePath(path);
  if (force || parts.extension.empty()) parts.extension = extension;
  path = MakePath(parts);
  return path;
}

#define TESS_EXT_SETTER(fn, ext) \
  std::string& fn(std::string& path, bool force) { return SetExtension(path, ext, force); }
TESS_EXT_SETTER(SetExtHDP, ".HDP")
TESS_EXT_SETTER(SetExtRAP, ".RAP")
TESS_EXT_SETTER(SetExtWAV, ".WAV")
TESS_EXT_SETTER(SetExtVIP, ".VIP")
TESS_EXT_SETTER(SetExtASC, ".ASC")
TESS_EXT_SETTER(SetExtTEV, ".TEV")
TESS_EXT_SETTER(SetExtDMP, ".DMP")
TESS_EXT_SETTER(SetExtTCX, ".TCX")
TESS_EXT_SETTER(SetExtTOC, ".TOC")
TESS_EXT_SETTER(SetExtMPG, ".MPG")
TESS_EXT_SETTER(SetExtAVI, ".AVI")
TESS_EXT_SETTER(SetExtEDL, ".EDL")
#undef TESS_EXT_SETTER

int ScanWholeNumbers(const std::string& text, int64_t* out, int count) {
  const char* at = text.c_str();
  int n = 0;
  while (n < count) {
    char* end = nullptr;
    const long long v = std::strtoll(at, &end, 10);
    // No number starts here, either at the end of the text or at other characters: 12 -7 x gives
    // two numbers, 3,4 only one.
    if (end == at) break;
    out[n++] = v;
    at = end;
  }
  return n;
}
