#pragma once
// The control messages between programs as the views reach them: the peers
// hear the file of an activated project window. Nothing is sent until the
// control area installs itself. ui thread.
#include <cstdint>
#include <string>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultViewControl;
struct ViewControl {
  static constexpr const char* kArea = "control";
  static constexpr const char* kName = "ViewControl";
  using Default = DefaultViewControl;
  virtual ~ViewControl() = default;
  virtual void CmSendFileName(ProjektInfo* projekt, const std::string& path) = 0;
  // A track's record arming, for peers that mirror it.
  virtual void CmSendTrackParameter(int32_t track, int32_t armed) = 0;
  // The selection's new start.
  virtual void CmSendProjektPosition(ProjektInfo* projekt) = 0;
};

struct DefaultViewControl final : ViewControl {
  void CmSendFileName(ProjektInfo*, const std::string&) override { TESS_DEFAULT_REACHED(); }
  void CmSendTrackParameter(int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
  void CmSendProjektPosition(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void CmSendFileName(ProjektInfo* p, const std::string& path) {
  Service<ViewControl>::Get().CmSendFileName(p, path);
}
inline void CmSendTrackParameter(int32_t track, int32_t armed) {
  Service<ViewControl>::Get().CmSendTrackParameter(track, armed);
}
inline void CmSendProjektPosition(ProjektInfo* p) { Service<ViewControl>::Get().CmSendProjektPosition(p); }
