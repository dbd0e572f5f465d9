#pragma once
// Typed memory, sample widths and the path helpers of the core. ui thread.
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

enum MemType : int {
  MEMTYPE_BASE = 0,
  MEMTYPE_PLE = 1,
  MEMTYPE_PLE_POOL = 2,
  MEMTYPE_BE = 3,
  MEMTYPE_BE_POOL = 4,
  MEMTYPE_PE = 5,
  MEMTYPE_PAGES = 6,
  MEMTYPE_PI = 7,
  MEMTYPE_SI = 8,
  MEMTYPE_FSI = 9,
  MEMTYPE_POINTER = 10,
  MEMTYPE_BLOCKS = 11,
  MEMTYPE_TEMP = 12,
  MEMTYPE_BUFFER = 13,
  MEMTYPE_WHDR = 14,
};
constexpr int kMemTypeCount = 17;

// Bytes allocated per memory type (read by the memory survey).
extern int64_t (&MemoryTotals)[kMemTypeCount];
// Test hook: an allocation that would take its type's total past the type's
// limit fails as exhausted memory does (0: no limit).
extern int64_t (&MemoryLimits)[kMemTypeCount];
// The survey's label of a type ("Base", "PLE", ...); empty for 15 and 16.
const char* MemTypeLabel(int type);
bool IsZeroFilledMemType(int type);

// Allocates size bytes counted under type; null (and a report) on a negative
// size or when memory is exhausted. A type outside 0..16 is reported and
// served, but counted nowhere. Zero-filled types come back cleared.
void* MyAllocGlobalPtr(int64_t size, int type);
// The same for memory that must not move (device buffer headers).
void* MyAllocFixedPtr(int64_t size, int type);
// Frees a block of the size and type it was allocated with.
void MyFreeGlobalPtr(void* p, int64_t size, int type);
// Counts memory that a caller takes from a larger mapping of its own (the
// page runs of the page cache): false, with the same message as an
// allocation, when the type's limit would be passed. Refund gives it back.
bool ChargeGlobalMemory(int64_t size, int type);
void RefundGlobalMemory(int64_t size, int type);

// Records of the core that hold more than plain words (strings, containers)
// are built in typed memory with their constructor and torn down with their
// destructor, so the survey still counts them. Fields are value-initialised.
template <typename T>
T* NewRecord(int type) {
  void* p = MyAllocGlobalPtr(static_cast<int64_t>(sizeof(T)), type);
  return p ? ::new (p) T{} : nullptr;
}
template <typename T>
void DeleteRecord(T* p, int type) {
  if (!p) return;
  p->~T();
  MyFreeGlobalPtr(p, static_cast<int64_t>(sizeof(T)), type);
}

// 1 for 0..8 bits, 2 for 9..16, 4 for 17..24; any other value is reported
// ("Bad bit resolution") and gives 0.
int BytesPerSample(int bits);

// Paths. A path is split into directory, name and extension; "/" and "\"
// both separate (paths read from old files use "\"). SetExtension gives the
// path the extension when force is set or when it has none (a "." is added
// when the extension lacks one) and returns the path.
std::string& SetExtension(std::string& path, const std::string& extension, bool force);
std::string& SetExtHDP(std::string& path, bool force);
std::string& SetExtRAP(std::string& path, bool force);
std::string& SetExtWAV(std::string& path, bool force);
std::string& SetExtVIP(std::string& path, bool force);
std::string& SetExtASC(std::string& path, bool force);
std::string& SetExtTEV(std::string& path, bool force);
std::string& SetExtDMP(std::string& path, bool force);
std::string& SetExtTCX(std::string& path, bool force);
std::string& SetExtTOC(std::string& path, bool force);
std::string& SetExtMPG(std::string& path, bool force);
std::string& SetExtAVI(std::string& path, bool force);
std::string& SetExtEDL(std::string& path, bool force);

struct SplitPath {
  std::string drive;      // always empty on Linux; kept for callers that rebuild paths
  std::string directory;  // ends in the separator it was split at ("/a/b/")
  std::string name;
  std::string extension;  // with its "." (".WAV"), or empty
};
// Splits a path that names a file.
SplitPath SplitFilePath(const std::string& path);

// Up to count whole numbers of a text, read one after the other as "%lld"
// reads them (blanks skipped, a sign allowed); a number beyond 64 bits gives
// the nearest end of the range instead of undefined behaviour. The count read.
int ScanWholeNumbers(const std::string& text, int64_t* out, int count);
// Splits a path that names a directory: name and extension come out empty and
// the directory ends in a separator ("/" unless the path used "\").
SplitPath SplitDirectoryPath(const std::string& path);
// Joins the parts again (the inverse of SplitFilePath).
std::string MakePath(const SplitPath& parts);
