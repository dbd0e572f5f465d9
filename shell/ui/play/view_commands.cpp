#include "shell/ui/play/view_commands.h"

#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viewsection.h"
#include "model/base/settings.h"
#include "shell/document.h"
#include "platform/sys/service.h"
#include "shell/services/open.h"
#include "shell/services/projekt_keys.h"
#include "shell/services/shortcuts.h"
#include "shell/services/transport.h"
#include "view/ui/print.h"
#include "view/ui/widget.h"
#include "shell/ui/main_window.h"
#include "shell/ui/popup_menus.h"
#include "shell/ui/shell_dialogs.h"
#include "model/store/sample.h"
#include "view/services/track_headers.h"
#include "view/open_commands.h"
#include "view/keys.h"
#include "view/view_commands.h"

namespace {

// A command whose work lies with an area that is not built is greyed.
CmdUpdate NeedsArea(const char* area) {
  return [area](CmdUI& ui) { ui.Enable(service::IsInstalled(area)); };
}

void FillViewCommands(ProjektInfo* p, CommandTable& t) {
  t.On(32787, [p](int) { ShowSections(p, 1); });
  t.On(32788, [p](int) { ShowSections(p, 2); });
  t.On(32789, [p](int) { ShowSections(p, 3); });
  t.On(32882, [p](int) { ToggleShowGrid(p); }, [p](CmdUI& ui) { ui.SetCheck(p->pi_ShowGrid ? 1 : 0); });
  t.On(32946, [p](int) { SetVipDisplayMode(p, 0); }, [p](CmdUI& ui) { ui.SetCheck(p->pi_DisplayMode == 0); });
  t.On(32947, [p](int) { SetVipDisplayMode(p, 1); }, [p](CmdUI& ui) { ui.SetCheck(p->pi_DisplayMode == 1); });
  t.On(32949, [p](int) { SetVipDisplayMode(p, -1); });
  t.On(32890, [p](int) { SplitRangeCommand(p, false); });
  t.On(33223, [p](int) { SplitRangeCommand(p, true); });
  t.OnRange(32843, 32852, [p](int id) { StoreCursor(p, id - 32843 + 1, 0); });
  t.OnRange(32820, 32829, [p](int id) { StoreRange(p, id - 32820 + 1); });
  // Get Cursor, Get Range and Get Range Length fetch what was stored under
  // their number: greyed while nothing is.
  const auto cursorStored = [p](int n) {
    return [p, n](CmdUI& ui) { UpdateAvailable(StoredCursor(p, n) != nullptr, ui); };
  };
  const auto rangeStored = [p](int n) {
    return [p, n](CmdUI& ui) { UpdateAvailable(StoredRange(p, n) != nullptr, ui); };
  };
  for (int n = 1; n <= 10; ++n) {
    t.On(32853 + n - 1, [p, n](int) { GetCursor(p, n); }, cursorStored(n));
    t.On(n == 1 ? 32831 : 32832 + n - 2, [p, n](int) { GetRange(p, n); }, rangeStored(n));
    t.On(33160 + n, [p, n](int) { GetRangeLength(p, n); }, rangeStored(n));
  }
  // Store Realtime Cursor 1 to 10: the ids are not in the order of the keys.
  constexpr int kRealtimeCursors[] = {33026, 33027, 33028, 33029, 33030, 33031, 33036, 33033, 33034, 33035};
  for (int n = 1; n <= 10; ++n) t.On(kRealtimeCursors[n - 1], [p, n](int) { StoreCursor(p, n, 1); });
  t.On(33063, [p](int) { CursorsToRangeBorders(p); }, [p](CmdUI& ui) {
    if (TheSettings.Flags & FLAGS_DISABLE_UNAVAILABLE) ui.Enable(HasRange(p));
  });
  t.On(32874, [p](int) { MoveRangeLeft(p, 4, 0); });
  t.On(32875, [p](int) { MoveRangeRight(p, 4, 0); });
  t.On(32876, [p](int) { RecallLastRange(p); });
  t.On(32809, [p](int) { NewObjectCommand(p); }, NeedsArea("project operations"));
  t.On(32980, [](int) { CloseAllProjekts(); });
  t.On(57607, [p](int) {
    if (CTevMDIChildWnd* w = CMainFrame::WindowOf(p)) PrintProjektView(p, w->View());
  });
  t.On(32842, [p](int) { StoreCursorOther(p); }, NeedsArea("name dialogs"));
  t.On(32830, [p](int) { StoreRangeOther(p); }, NeedsArea("name dialogs"));
  t.On(32931, [](int) { ChooseViewColor(0); });
  t.On(32930, [](int) { ChooseViewColor(1); });
  t.On(32965, [](int) { ChooseViewColor(2); });
  t.On(32950, [](int) { ChooseViewFont(); });
  // Window > Playback Control (P).
  t.On(32954, [](int) { OpenPlayParameterDialog(); }, [](CmdUI& ui) {
    const bool there = service::IsInstalled(ShellTransport::kArea);
    ui.Enable(there);
    ui.SetCheck(there && IsPlayParameterOpen() ? 1 : 0);
  });
  // In a VIP's window an opened physical project is placed into the VIP.
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    t.On(32897, [p](int) { OpenProjektRAMInto(p); });
    t.On(32898, [p](int) { OpenProjektHDInto(p); });
    t.On(32983, [p](int) { OpenProjektWaveInto(p); });
  }
  // Commands that are accepted and do nothing.
  for (int id : {32959, 32865, 32905, 32906, 32917, 32932, 32982}) t.Ignore(id);
}

// The main frame's open commands.
struct ViewOpenCommands final : ShellOpenCommands {
  void OpenProjektRAM(ProjektInfo* vip) override { OpenProjektRAMInto(vip); }
  void OpenProjektHD(ProjektInfo* vip) override { OpenProjektHDInto(vip); }
  void OpenProjektWave(ProjektInfo* vip) override { OpenProjektWaveInto(vip); }
  void OpenProjektVIP() override { OpenProjektVIPFile(); }
  void NewVIPCommand() override { NewVirtualProjekt(); }
};

// Keys a tool window (the time display) passes on to the active project, as
// its own window would take them; no mouse over it.
struct ViewProjektKeys final : ShellProjektKeys {
  void ProjektKeyDown(ProjektInfo* p, uint16_t key, uint8_t flags) override {
    ::ProjektKeyDown(p, key, 0, flags & kShiftCtrl, false, 0, 0);
  }
  void ProjektKeyUp(ProjektInfo* p, uint16_t key, uint8_t flags) override {
    ::ProjektKeyUp(p, key, 0, flags & kShiftCtrl);
  }
  // Shift and Ctrl are the same bits in the accelerator tables and in key flags.
  static constexpr uint32_t kShiftCtrl = 0x4 | 0x8;
};

// What a track header's click asks of the small dialogs: the pair partner
// (from the storage flags) and the track information dialog.
struct TrackDialogsForViews final : ViewTrackDialogs {
  SampleInfo* GetLinkedTrack(ProjektInfo*, SampleInfo* t) override { return ::GetLinkedTrack(t); }
  void EditTrackInfo(ProjektInfo* p, SampleInfo* t) override { ShowTrackInfo(p, t); }
};

}  // namespace

void InstallViewCommands() {
  static TrackDialogsForViews trackDialogs;
  Service<ViewTrackDialogs>::Install(&trackDialogs);
  static ViewProjektKeys keys;
  Service<ShellProjektKeys>::Install(&keys);
  static ViewOpenCommands open;
  Service<ShellOpenCommands>::Install(&open);
  SetFirstViewHoverHook([] {
    ReloadAccelerators();
    if (TheMainFrame) TheMainFrame->TrimMenus();
  });
  SetProjektViewCommandsHook([](ProjektInfo* p, CommandTable& view, CommandTable&) { FillViewCommands(p, view); });
  SetProjektPopupHook(&ShowProjektPopup);
}
