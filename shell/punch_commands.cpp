#include "shell/punch_commands.h"

#include "engine/services/recording.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/vipinsert.h"
#include "shell/commands.h"
#include "shell/playback.h"
#include "shell/document.h"
#include "shell/services/punch.h"
#include "shell/services/recording.h"

namespace {

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

// Asked only of a recording area that is there: until then nothing records.
bool Recording() { return service::IsInstalled(ShellPunch::kArea) && IsRecordActive(); }

bool Busy() { return EngineIsPlaybackRunning() || Recording(); }

void Grey(CmdUI& ui, bool enabled) {
  if (TheSettings.Flags & FLAGS_DISABLE_UNAVAILABLE) ui.Enable(enabled);
}

// A recording mode switched on a VIP; each mode excludes the other.
void ToggleMode(ProjektInfo* p, uint32_t bit) {
  if (!IsVip(p)) return;
  if (TheSettings.Flags & bit) {
    TheSettings.Flags &= ~bit;
  } else {
    TheSettings.Flags &= ~FLAGS_VIP_RECORD_MODES;
    TheSettings.Flags |= bit;
  }
}

}  // namespace

int32_t& PunchState() {
  static int32_t none = 0;
  return TheSampleBase ? TheSampleBase->sb_RecordState : none;
}

void PunchInRecord(ProjektInfo* p) {
  TheSettings.Flags |= FLAGS_VIP_RECORD_PUNCH;
  if (!IsVip(p)) return;
  int32_t& state = PunchState();
  if (IsRecordActive()) {
    if (state == 1) {
      RemovePunchMarkers(p);
      SetPunchMarker(p, 0);
      state = 3;
    } else if (state == 3) {
      SetPunchMarker(p, 1);
      state = 1;
    }
    return;
  }
  state = 2;
  StartMultiTrackRecording(p, p->pi_Rate, 1);
}

void RecordMultipleFiles(ProjektInfo* p) {
  if (!IsVip(p)) return;
  // A plain recording: neither punch-in nor live input. The frame's idle
  // update shows the modes cleared while the record dialog runs.
  TheSettings.Flags &= ~FLAGS_VIP_RECORD_MODES;
  StartMultiTrackRecording(p, p->pi_Rate, 0);
}

void FillPunchCommands(ProjektInfo* p, CommandTable& t) {
  if (!p) return;
  // From a project's window the dialog records for that project: a VIP's
  // armed tracks give the mode, a physical project takes the take.
  t.On(32903, [p](int) { RunRecordParameterDialog(p); });
  t.On(33217, [p](int) { RecordMultipleFiles(p); }, [p](CmdUI& ui) { UpdateVirtual(p, ui); });
  t.On(33289, [p](int) {
    if (IsVip(p)) Service<ShellRecording>::Get().StartMultiMonitor(p, p->pi_Rate);
  }, [p](CmdUI& ui) { UpdateVirtual(p, ui); });
  t.On(33324, [p](int) { ToggleMode(p, FLAGS_VIP_RECORD_PUNCH); }, [p](CmdUI& ui) {
    const bool stereo = IsVip(p) && IsStereoVIP(p);
    Grey(ui, IsVip(p) && !Busy() && !stereo);
    ui.SetCheck((TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH) && !stereo ? 1 : 0);
  });
  t.On(33398, [p](int) { ToggleMode(p, FLAGS_VIP_RECORD_REALTIME); }, [p](CmdUI& ui) {
    Grey(ui, IsVip(p) && !Busy());
    ui.SetCheck(TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME ? 1 : 0);
  });
  const auto vipOnly = [p](CmdUI& ui) { Grey(ui, IsVip(p)); };
  t.On(33326, [p](int) { SetPunchMarker(p, 0); }, vipOnly);
  t.On(33399, [p](int) { SetPunchMarker(p, 1); }, vipOnly);
  t.On(33357, [p](int) { RemovePunchMarkers(p); }, vipOnly);
  t.On(33396, [p](int) { PunchInRecord(p); }, [p](CmdUI& ui) {
    const int32_t state = PunchState();
    ui.SetCheck(IsVip(p) && Recording() && (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH) &&
                        (state == 2 || state == 3)
                    ? 1
                    : 0);
  });
}
