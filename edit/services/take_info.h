#pragma once
// The take information of recorded objects as the recording area keeps it:
// the Take Manager's statistic VIP gives a stereo take's partner object the
// take's original track, time and position the way a recording does. Nothing
// happens until the recording area installs itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct PlayListEntry;

struct DefaultEditTakeInfo;
struct EditTakeInfo {
  static constexpr const char* kArea = "take info";
  static constexpr const char* kName = "EditTakeInfo";
  using Default = DefaultEditTakeInfo;
  virtual ~EditTakeInfo() = default;
  // The first object of the project (tracks in order) in the object's group
  // gets the original track, the take time and the original position.
  virtual void SetGroupTakeInfo(ProjektInfo* projekt, PlayListEntry* object, int32_t track, int32_t time,
                                int64_t position) = 0;
};
struct DefaultEditTakeInfo final : EditTakeInfo {
  void SetGroupTakeInfo(ProjektInfo*, PlayListEntry*, int32_t, int32_t, int64_t) override { TESS_DEFAULT_REACHED(); }
};
inline void SetGroupTakeInfo(ProjektInfo* p, PlayListEntry* o, int32_t track, int32_t time, int64_t position) {
  Service<EditTakeInfo>::Get().SetGroupTakeInfo(p, o, track, time, position);
}
