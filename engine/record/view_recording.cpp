// The views' calls into the recording.
#include "engine/record/punch.h"
#include "engine/record/record_frontend.h"
#include "view/services/recording.h"

namespace {

struct RecordingForViews final : ViewRecording {
  void OrderPunchMarkers(ProjektInfo* p) override { EngineOrderPunchMarkers(p); }
  bool IsRecording() override { return RecordingRuns(); }
};

}  // namespace

void InstallViewRecording() {
  // Static because Install receives its address: the object has to outlive this call, and a
  // repeated call passes the same one.
  static RecordingForViews views;
  Service<ViewRecording>::Install(&views);
}
