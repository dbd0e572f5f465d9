/*
 * Connects the recording code to the service interfaces through which the engine, the shell and
 * the editor call it. Each adapter has no fields and forwards to free functions or to the open
 * record dialog. InstallRecording hands one static instance of each to its Service slot, so the
 * stored pointers stay valid after it returns. The dialog is looked up anew in every call, so
 * calls made while no record dialog is open do nothing to it.
 */
#include "engine/record/record_frontend.h"

#include <algorithm>
#include <climits>

#include "engine/level_meter.h"
#include "engine/record/multitrack.h"
#include "engine/record/frontend.h"
#include "engine/record/recordunit.h"
#include "engine/record/install.h"
#include "engine/record/record_dialog.h"
#include "engine/services/recording.h"
#include "platform/msg/msg.h"
#include "engine/record/punch.h"
#include "engine/record/takes.h"
#include "edit/services/take_info.h"
#include "shell/services/punch.h"
#include "shell/services/recording.h"

namespace {

struct DialogsForRecorder final : RecordFrontEnd {
  bool IsRecordDialogOpen() override { return OpenRecordDialog() != nullptr; }
  void StopRecordingFromEngine() override {
    if (RecordParameterRules* d = OpenRecordDialog()) {
      d->StopRecording();
      d->Changed();
    }
  }
  // The leading :: picks the free function; without it the method would call itself without end.
  void StopMultiTrackFromEngine(ProjektInfo* vip) override { ::StopMultiTrackFromEngine(vip); }
  void ShowRecordTime(RecordUnit* unit, const std::string& text) override {
    if (RecordParameterRules* d = OpenRecordDialog()) {
      d->Control(RD_RECORDTIME).text = text;
      d->Changed();
    }
    // This does not depend on the dialog above: a master unit feeds the multitrack time display as
    // well, so one call may write both.
    if (unit && unit->ru_Master) ShowMultiRecordTime(text.c_str());
  }
  void UpdateRecordMeters(RecordUnit* unit) override {
    RecordParameterRules* d = OpenRecordDialog();
    if (!d || !unit) return;
    ::UpdateRecordMeters(unit->ru_PeakLeft, unit->ru_PeakRight, d->Fill());
  }
  void ShowTrackInputPeaks(RecordUnit* unit, int32_t left, int32_t right) override {
    ::ShowTrackInputPeaks(unit, left, right);
  }
};

struct MultiTrackForEngine final : EngineRecording {
  void StartMultiTrackRecording(ProjektInfo* vip, int32_t rate, int noDialog) override {
    record::StartMultiTrackRecording(vip, rate, noDialog);
  }
  // The interface names no project, so the VIP being recorded is asked from MultiTrackVip().
  void StopMultiTrackRecording() override { ::StopMultiTrackRecording(MultiTrackVip()); }
};

// The punch commands of a project document.
struct PunchForShell final : ShellPunch {
  void SetPunchMarker(ProjektInfo* p, int which) override { record::SetPunchMarker(p, which); }
  void RemovePunchMarkers(ProjektInfo* p) override { record::RemovePunchMarkers(p); }
  bool IsRecordActive() override { return RecordingRuns(); }
};

struct RecordingForShell final : ShellRecording {
  void RunRecordParameterDialog(ProjektInfo* projekt) override { OpenRecordParameterDialog(projekt); }
  void WimData(const Message& m) override { OnWimData(m); }
  void InitRecordUnits() override { ::InitRecordUnits(); }
  void StartMultiMonitor(ProjektInfo* vip, int32_t rate) override { ::StartMultiMonitor(vip, rate); }
};

// The Take Manager's statistic VIP gives a stereo take's partner object the
// take information a recording gives it.
struct TakeInfoForEdit final : EditTakeInfo {
  // A position beyond 32 bits is held at the limit instead of wrapping: 3000000000 is passed on as
  // 2147483647.
  void SetGroupTakeInfo(ProjektInfo* p, PlayListEntry* object, int32_t track, int32_t time,
                        int64_t position) override {
    // Positions of a VIP fit 32 bits; a take's stored one was made from one.
    ::SetGroupTakeInfo(p, object, track, time,
                       static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX)));
  }
};

}  // namespace

// IsRecording is a number here; any nonzero value counts as running.
bool RecordingRuns() { return IsRecording != 0; }

void InstallRecording() {
  static DialogsForRecorder dialogs;
  static MultiTrackForEngine multi;
  static RecordingForShell shell;
  InstallRecordEngine();
  Service<RecordFrontEnd>::Install(&dialogs);
  Service<EngineRecording>::Install(&multi);
  Service<ShellRecording>::Install(&shell);
  static PunchForShell punch;
  Service<ShellPunch>::Install(&punch);
  static TakeInfoForEdit takeInfo;
  Service<EditTakeInfo>::Install(&takeInfo);
  InstallViewRecording();
}
