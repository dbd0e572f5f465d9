#include "shell/document_switches.h"

#include <optional>

#include "model/base/list.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/services/mixer.h"
#include "platform/ui/services.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/services/mixer_window.h"
#include "shell/services/oscillograph.h"
#include "view/layout.h"
#include "view/redraw.h"
#include "view/services/time_display.h"
#include "view/services/track_headers.h"

namespace {

// A colour setting chosen anew; true when it changed.
bool ChooseSettingColour(uint32_t& setting) {
  const std::optional<uint32_t> chosen = Ui().ChooseColor(setting);
  if (!chosen || *chosen == setting) return false;
  setting = *chosen;
  return true;
}

void EnableForVip(ProjektInfo* p, CmdUI& ui) {
  if (TheSettings.Flags & FLAGS_DISABLE_UNAVAILABLE) ui.Enable(p && p->pi_Kind == PROJEKT_VIRTUAL);
}

}  // namespace

void RedrawAllProjekts() {
  if (!TheSampleBase) return;
  for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p)) RedrawProjektWindow(p);
}

void ToggleMultipleCards(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return;
  HeaderButton& button = p->pi_MultiCardButton;
  if (p->pi_CardMode == VIPCARDS_SINGLE) {
    p->pi_CardMode = VIPCARDS_MULTI;
    button.hb_Flags |= HB_PRESSED;
    p->pi_MixMaster.mm_Flags &= ~0x600u;
    RebuildMixerWindow(p);
  } else {
    p->pi_CardMode = VIPCARDS_SINGLE;
    button.hb_Flags &= ~HB_PRESSED;
  }
  RedrawHeaderButton(p, button);
}

namespace {

// The first of the mixer's eight strips for the selection's first track.
int32_t MixerStartForSelection(ProjektInfo* p) {
  constexpr int32_t kStrips = 8;
  const int32_t tracks = TrackCount(p);
  int32_t first = p->pi_RangeInfo.ri_StartChannel;
  if (first + kStrips >= tracks) first = tracks - kStrips;
  if (first < 0) first = 0;
  return first;
}

}  // namespace

void ChangeMixerStartChannel(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL || !HasRange(p)) return;
  p->pi_MixerStartTrack = MixerStartForSelection(p);
  // The strips are filled anew from that track and the mixer window rebuilt.
  SetMixerProjekt(p);
}

void FillDocumentSwitches(ProjektInfo* p, CommandTable& t) {
  if (!p) return;
  // Greyed while the mixer already starts where the selection would put it.
  t.On(33293, [p](int) { ChangeMixerStartChannel(p); }, [p](CmdUI& ui) {
    UpdateAvailable(p->pi_Kind == PROJEKT_VIRTUAL && HasRange(p) && MixerStartForSelection(p) != p->pi_MixerStartTrack,
                    ui);
  });
  // New VipType > Single Card, Multi Card: the VIP's output mode as it
  // stands; greyed for the mode it has already.
  for (const int32_t mode : {VIPCARDS_SINGLE, VIPCARDS_MULTI})
    t.On(33289 + mode, [p, mode](int) {
      if (p->pi_Kind == PROJEKT_VIRTUAL) p->pi_CardMode = mode;
    }, [p, mode](CmdUI& ui) { UpdateAvailable(p->pi_Kind == PROJEKT_VIRTUAL && p->pi_CardMode != mode, ui); });
  t.On(33001, [p](int) { ToggleMultipleCards(p); }, [p](CmdUI& ui) {
    EnableForVip(p, ui);
    ui.SetCheck(p->pi_CardMode != VIPCARDS_SINGLE ? 1 : 0);
  });
  t.On(33274, [](int) { TheSettings.Flags ^= FLAGS_CPU_LOAD; },
       [](CmdUI& ui) { ui.SetCheck(TheSettings.Flags & FLAGS_CPU_LOAD ? 1 : 0); });

  // File > Preferences > VIP Mouse Mode and HDP / RAP Mouse Mode.
  const struct {
    int id;
    int32_t mode;
  } vipModes[] = {{33009, 0},   {33010, 1},   {33011, 2},   {33012, 4},  {33013, 6},
                  {33137, 32},  {33139, 64},  {33307, 256}, {33299, 512}};
  for (const auto& m : vipModes)
    t.On(m.id, [mode = m.mode](int) { TheSettings.MouseMode = mode; },
         [mode = m.mode](CmdUI& ui) { ui.SetCheck(TheSettings.MouseMode == mode ? 1 : 0); });
  const struct {
    int id;
    int32_t mode;
  } physicalModes[] = {{33138, 1}, {33135, 8}, {33136, 16}};
  for (const auto& m : physicalModes)
    t.On(m.id, [mode = m.mode](int) { TheSettings.MouseModeP = mode; },
         [mode = m.mode](CmdUI& ui) { ui.SetCheck(TheSettings.MouseModeP == mode ? 1 : 0); });

  // File > Preferences > Video Height.
  const int32_t heights[] = {25, 50, 100, 200};
  for (int i = 0; i < 4; ++i)
    t.On(33219 + i, [h = heights[i]](int) {
      VideoStripHeight = h;
      RedrawAllProjekts();
    }, [h = heights[i]](CmdUI& ui) { ui.SetCheck(VideoStripHeight == h ? 1 : 0); });

  // View > Grid Setup: the line style of every project's grid.
  const struct {
    int id;
    int32_t style;
  } styles[] = {{32892, 0}, {32893, 1}, {32894, 2}, {32896, 3}, {32895, 4}};
  for (const auto& s : styles)
    t.On(s.id, [style = s.style](int) {
      TheSettings.GridType = style;
      RedrawAllProjekts();
    }, [style = s.style](CmdUI& ui) { ui.SetCheck(TheSettings.GridType == style ? 1 : 0); });

  // Edit > Auto Crossfade active, and its on and off commands.
  const auto crossfade = [p](int on) { return [p, on](CmdUI& ui) {
    EnableForVip(p, ui);
    ui.SetCheck((p->pi_AutoCrossfade != 0) == (on != 0) ? 1 : 0);
  }; };
  t.On(33050, [p](int) { p->pi_AutoCrossfade = p->pi_AutoCrossfade ? 0 : 1; }, crossfade(1));
  t.On(33049, [p](int) { p->pi_AutoCrossfade = 1; }, crossfade(1));
  t.On(33051, [p](int) { p->pi_AutoCrossfade = 0; }, crossfade(0));

  // File > Preferences > Colors.
  t.On(32992, [](int) { ShellChooseAutomationColor(0); });
  t.On(33233, [](int) { ShellChooseAutomationColor(1); });
  t.On(33002, [](int) {
    if (ChooseSettingColour(TheSettings.Window)) RedrawAllProjekts();
  });
  // The oscillograph's colours, shown at once in an open one.
  t.On(32996, [](int) {
    if (ChooseSettingColour(TheSettings.OsciBackColor)) RepaintOscillographWindow();
  });
  t.On(32995, [](int) {
    if (ChooseSettingColour(TheSettings.OsciGridColor)) RepaintOscillographWindow();
  });
  // The scrubbing modes of the keys without a menu item.
  for (int32_t mode = 0; mode < 3; ++mode)
    t.On(33200 + mode, [mode](int) { TheSettings.ScrubbingMode = mode; },
         [mode](CmdUI& ui) { ui.SetCheck(TheSettings.ScrubbingMode == mode ? 1 : 0); });
  t.On(32997, [](int) {
    if (ChooseSettingColour(TheSettings.OsciWaveColor)) RepaintOscillographWindow();
  });
  // The time display's ink and paper, shown at once.
  t.On(33143, [](int) {
    ChooseSettingColour(TheSettings.TimeWindowFont);
    RefreshTimeDisplay();
  });
  t.On(33142, [](int) {
    ChooseSettingColour(TheSettings.TimeWindowBack);
    RefreshTimeDisplay();
  });
}
