#pragma once
// What the VIP renderer asks of the recorder about a record track: the input
// buffers the live input mode plays in place of the track's objects (the
// record unit's ring, taken in the order it was filled), and the punch window
// inside which a punch recording mutes the track. Until the recording area
// installs itself no track has an input and none is muted. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct SampleInfo;

// Interleaved stereo 16-bit frames of one filled input buffer.
struct RecordInputFrames {
  const int16_t* frames = nullptr;
  int32_t count = 0;
};

struct DefaultVipRecordInput;
struct VipRecordInput {
  static constexpr const char* kArea = "recording";
  static constexpr const char* kName = "VipRecordInput";
  using Default = DefaultVipRecordInput;
  virtual ~VipRecordInput() = default;
  // Makes the next buffer of the track's ring its current one (none when the
  // ring holds no buffer not yet taken); once per rendered buffer.
  virtual void TakeRecordInput(SampleInfo* track) = 0;
  virtual RecordInputFrames CurrentRecordInput(SampleInfo* track) = 0;
  // The window [*in, *out] of VIP samples in which the track records now;
  // false when no punch recording mutes it.
  virtual bool RenderPunchWindow(ProjektInfo* vip, SampleInfo* track, int32_t* in, int32_t* out) = 0;
};

struct DefaultVipRecordInput final : VipRecordInput {
  void TakeRecordInput(SampleInfo*) override { TESS_DEFAULT_REACHED(); }
  RecordInputFrames CurrentRecordInput(SampleInfo*) override {
    TESS_DEFAULT_REACHED();
    return {};
  }
  bool RenderPunchWindow(ProjektInfo*, SampleInfo*, int32_t*, int32_t*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline void TakeRecordInput(SampleInfo* t) { Service<VipRecordInput>::Get().TakeRecordInput(t); }
inline RecordInputFrames CurrentRecordInput(SampleInfo* t) { return Service<VipRecordInput>::Get().CurrentRecordInput(t); }
inline bool RenderPunchWindow(ProjektInfo* vip, SampleInfo* t, int32_t* in, int32_t* out) {
  return Service<VipRecordInput>::Get().RenderPunchWindow(vip, t, in, out);
}
