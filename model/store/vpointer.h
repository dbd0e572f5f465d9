#pragma once
// Sample pointers: the one way every area reads and writes sample data.
// A pointer walks the blocks of one sample, asks the page cache for the block
// under it and steps a cursor through the block's memory; the cache is
// entered only when the cursor leaves a block. Running past either end keeps
// the cursor on the first or last sample and counts an overrun.
//
// Values travel as floats: 8-bit samples are signed bytes, 16-bit samples
// signed shorts, 4-byte samples floats on the 24-bit scale.
//
// Hot loops take the run access instead of a call per sample: PointerRun()
// samples lie contiguously at the cursor (memory form: int8_t, int16_t or
// float), and PointerAdvance() steps over those the loop consumed, changing
// blocks exactly as the per-sample calls do. ui thread.
#include <cstdint>
#include <cstring>

#include "model/base/list.h"
#include "model/store/sample.h"

constexpr uint32_t VP_READ = 0x1;
// The page becomes dirty; on a track, every block the pointer leaves (or is
// freed on) gets its overview levels computed again from its values, so that
// whatever writes sample data leaves a true picture and true peaks behind.
constexpr uint32_t VP_WRITE = 0x2;

// Overruns above this are reported when the pointer is freed.
constexpr int32_t kOverrunReportLimit = 100;

struct VPointer : ListNode {
  SampleInfo* vp_Sample;
  BlockEntry* vp_Block;
  int32_t vp_BytesPerSample;
  uint8_t* vp_Cursor;
  uint8_t* vp_BlockStart;
  uint8_t* vp_BlockEnd;
  uint32_t vp_Mode;
  int32_t vp_ProgressStart;
  int32_t vp_ProgressEnd;
  int32_t vp_ProgressOn;
  int32_t vp_Overruns;
  uint32_t vp_Failures;        // blocks the file could not give (read as silence)
  int32_t vp_Value;            // the caller's last argument, kept unchanged
  void* vp_OverviewPointer;    // always null
};

// Creation; sourceFile and line are the caller's, used in the reports.
VPointer* CreateVPointer(SampleInfo* sample, int32_t address, uint32_t mode,
                         int32_t bytesPerSample, const char* sourceFile, long line,
                         int32_t value);
VPointer* CreateBytePointer(SampleInfo* sample, int32_t address, uint32_t mode,
                            const char* sourceFile, long line, int32_t value);
VPointer* CreateShortPointer(SampleInfo* sample, int32_t address, uint32_t mode,
                             const char* sourceFile, long line, int32_t value);
VPointer* CreateSamplePointer(SampleInfo* sample, int32_t address, uint32_t mode,
                              const char* sourceFile, long line, int32_t value);
void FreeVPointer(VPointer* vp, const char* sourceFile, long line);
inline void FreeBytePointer(VPointer* vp, const char* f, long l) { FreeVPointer(vp, f, l); }
inline void FreeShortPointer(VPointer* vp, const char* f, long l) { FreeVPointer(vp, f, l); }
inline void FreeSamplePointer(VPointer* vp, const char* f, long l) { FreeVPointer(vp, f, l); }

// Block changes: 1, or 0 at the ends of the sample (an overrun is counted and
// the cursor stays on the last or first sample) or when no page can be had.
int NextPage(VPointer* vp);
int PrevPage(VPointer* vp);
int MovePointer(VPointer* vp, int32_t address);

// The sample address under the cursor.
inline int32_t PointerAddress(const VPointer* vp) {
  return vp->vp_Block->be_FirstSample +
         static_cast<int32_t>((vp->vp_Cursor - vp->vp_BlockStart) / vp->vp_BytesPerSample);
}

void SkipSamples(VPointer* vp, int32_t n);
void SkipSamples8(VPointer* vp, int32_t n);
void SkipSamples16(VPointer* vp, int32_t n);

// Recomputes the overview levels of a write pointer's current block on a
// track (nothing for a read pointer or a pointer on a level).
void BuildSubSampleForPage(VPointer* vp);

// --- per-sample access (inline: a cursor step and a compare)

inline float PeekSample(const VPointer* vp) {
  switch (vp->vp_BytesPerSample) {
    case 1:
      return static_cast<float>(*reinterpret_cast<const int8_t*>(vp->vp_Cursor));
    case 2: {
      int16_t v;
      std::memcpy(&v, vp->vp_Cursor, 2);
      return static_cast<float>(v);
    }
    case 4: {
      float v;
      std::memcpy(&v, vp->vp_Cursor, 4);
      return v;
    }
    default:
      return 0.0f;
  }
}

// A value as an 8- or 16-bit sample keeps it: clipped, truncated towards 0.
inline int8_t StoredByte(float value) {
  if (value > 127.0f) return 127;
  if (value >= -128.0f) return static_cast<int8_t>(value);
  return -128;  // also a value that compares with nothing
}
inline int16_t StoredShort(float value) {
  if (value > 32767.0f) return 32767;
  if (value >= -32768.0f) return static_cast<int16_t>(value);
  return -32768;
}

inline void PokeSample(VPointer* vp, float value) {
  switch (vp->vp_BytesPerSample) {
    case 1:
      *reinterpret_cast<int8_t*>(vp->vp_Cursor) = StoredByte(value);
      break;
    case 2: {
      const int16_t v = StoredShort(value);
      std::memcpy(vp->vp_Cursor, &v, 2);
      break;
    }
    case 4:
      std::memcpy(vp->vp_Cursor, &value, 4);
      break;
    default:
      break;
  }
}

inline void SkipSample(VPointer* vp) {
  vp->vp_Cursor += vp->vp_BytesPerSample;
  if (vp->vp_Cursor >= vp->vp_BlockEnd) NextPage(vp);
}

inline float ReadSample(VPointer* vp) {
  const float v = PeekSample(vp);
  SkipSample(vp);
  return v;
}

inline void WriteSample(VPointer* vp, float value) {
  PokeSample(vp, value);
  SkipSample(vp);
}

inline float ReadSampleBack(VPointer* vp) {
  const float v = PeekSample(vp);
  if (vp->vp_Cursor - vp->vp_BlockStart >= vp->vp_BytesPerSample)
    vp->vp_Cursor -= vp->vp_BytesPerSample;
  else
    PrevPage(vp);
  return v;
}

// --- run access

// Samples from the cursor to the end of the current block (at least 1).
inline int32_t PointerRun(const VPointer* vp) {
  return static_cast<int32_t>((vp->vp_BlockEnd - vp->vp_Cursor) / vp->vp_BytesPerSample);
}
template <typename T>
inline T* PointerData(const VPointer* vp) {
  return reinterpret_cast<T*>(vp->vp_Cursor);
}
// Steps over n samples of the run (0 < n <= PointerRun); at the block end the
// pointer changes blocks as SkipSample does.
inline void PointerAdvance(VPointer* vp, int32_t n) {
  vp->vp_Cursor += static_cast<intptr_t>(n) * vp->vp_BytesPerSample;
  if (vp->vp_Cursor >= vp->vp_BlockEnd) NextPage(vp);
}

// Copies count samples in memory form between the sample and a buffer,
// run by run; the pointer ends as count ReadSample/WriteSample calls leave it.
void ReadSamples(VPointer* vp, void* buffer, int32_t count);
void WriteSamples(VPointer* vp, const void* buffer, int32_t count);
// Writes count values as count WriteSample calls would, run by run.
void WriteSampleValues(VPointer* vp, const float* values, int32_t count);

// --- progress in status pane 0

void StartPointerProgress(VPointer* vp, int32_t start, int32_t end, int textId);
void UpdatePointerProgress(VPointer* vp, BlockEntry* block);
void EndPointerProgress();
// The same display driven by hand.
void StartProgress(int32_t start, int32_t end, int textId);
void SetProgress(int32_t position);
void EndProgress();
// True while a progress display runs.
bool ProgressActive();

// --- crossfades

// Mix count samples of a (fading out) and b (fading in) into out.
void CrossFade16(VPointer* a, VPointer* b, VPointer* out, int32_t count);
void CrossFade8(VPointer* a, VPointer* b, VPointer* out, int32_t count);
void CrossFadeFloat(VPointer* a, VPointer* b, VPointer* out, int32_t count);
// Crossfades the target from position on into the start of the source over
// count samples, then recomputes the target's overview over that span.
void CrossFadeSamples(SampleInfo* source, SampleInfo* target, int32_t position, int32_t count);
