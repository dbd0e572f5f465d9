/*
 * Passes the views' requests on to the control senders; the project given with a file name is
 * dropped, as the message carries only the path.
 */
#include "engine/sync/control.h"
#include "platform/sys/service.h"
#include "view/services/control.h"

namespace {

struct ControlForView final : ViewControl {
  void CmSendFileName(ProjektInfo*, const std::string& path) override { control::CmSendFileName(path); }
  void CmSendTrackParameter(int32_t track, int32_t armed) override { control::CmSendTrackParameter(track, armed); }
  void CmSendProjektPosition(ProjektInfo* p) override { control::CmSendProjektPosition(p); }
};

}  // namespace

void InstallViewControl() {
  // Static, so the address given to Install outlives this call.
  static ControlForView view;
  Service<ViewControl>::Install(&view);
}
