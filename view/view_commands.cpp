/*
 * Carries out the window-level commands of a project: the number of displays, grid and display
 * mode, splitting around the range, recalling and storing ranges, and the colours and font that
 * the windows share. Commands for one project change its fields and then ask for a redraw, after
 * copying spans where a display newly comes into view. Colour and font choices come from the
 * platform's dialogs, replace a global value and then reach the open projects through one walk
 * over both project lists. A dialog that returns nothing leaves everything as it was.
 */
#include "view/view_commands.h"

#include <algorithm>

#include "model/base/settings.h"
#include "model/project/fixup.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "view/redraw.h"
#include "view/services/project_operations.h"
#include "view/services/play_parameters.h"
#include "view/services/recording.h"
#include "view/services/view_dialogs.h"
#include "platform/ui/services.h"
#include "model/base/samplebase.h"
#include "model/project/ranges.h"

namespace {
void ShowThisView(ProjektInfo* p) { RedrawProjektWindow(p); }
}  // namespace

void ShowSections(ProjektInfo* p, int count) {
  if (!p) return;
  const int shown = p->pi_Displays;
  if (count == 1) {
    if (shown <= 1) return;
    p->pi_ActiveDisplay = 0;
    MarkActiveSection(p);
    p->pi_Displays = 1;
  } else if (count == 2) {
    if (shown == 2) return;
    // Coming from one display, display 1 takes over display 0's span; coming from three, it is
    // already in view and keeps its own.
    if (shown <= 1) CopySectionSpan(p, 0, 1);
    // Display 2 is about to disappear. The zoom commands work on the active display, so leaving
    // the index at 2 would make them change a hidden one.
    if (p->pi_ActiveDisplay == 2) {
      p->pi_ActiveDisplay = 0;
      MarkActiveSection(p);
    }
    p->pi_Displays = 2;
  } else {
    if (shown == 3) return;
    if (shown <= 1) {
      CopySectionSpan(p, 0, 1);
      CopySectionSpan(p, 0, 2);
    } else {
      CopySectionSpan(p, 1, 2);
    }
    p->pi_Displays = 3;
  }
  ShowThisView(p);
}

void ToggleShowGrid(ProjektInfo* p) {
  if (!p || (p->pi_Kind != PROJEKT_PHYSICAL && p->pi_Kind != PROJEKT_VIRTUAL)) return;
  p->pi_ShowGrid = p->pi_ShowGrid ? 0 : 1;
  RedrawProjektWindow(p);
}

void SetVipDisplayMode(ProjektInfo* p, int mode) {
  if (!p) return;
  // When switching, 0 becomes 1 and every other mode goes back to 0.
  p->pi_DisplayMode = mode < 0 ? (p->pi_DisplayMode == 0 ? 1 : 0) : mode;
  RedrawProjektWindow(p);
}

void SplitRangeCommand(ProjektInfo* p, bool video) {
  if (!p) return;
  // Noted before the count changes, because the split must be told whether displays were added
  // just now.
  const bool added = p->pi_Displays < 3;
  if (added) {
    p->pi_Displays = 3;
    // Laid out anew from the window's size before the spans are split.
    RedrawProjektWindow(p);
  }
  const int changed = video ? SplitRangeViewVideo(p, added ? 1 : 0) : SplitRangeView(p, added ? 1 : 0);
  if (changed) RedrawProjektWindow(p);
  // Autoscroll goes off even when the split reports no change.
  TheSettings.Flags &= ~FLAGS_AUTOSCROLL;
  ShowPlayRate(p);
}

void RecallLastRange(ProjektInfo* p) {
  if (!p) return;
  RangeInfo previous = p->pi_PrevRangeInfo;
  SetRangeInfo(p, &p->pi_RangeInfo, &previous, 1);
}

void NewObjectCommand(ProjektInfo* p) {
  if (!CheckVirtualProjekt(p)) return;
  InsertProjektAtRange(p);
}

namespace {
// The next entry is read after fn returns, so fn must not remove or delete the project it is
// given.
template <typename F>
void ForEachProjekt(F&& fn) {
  if (!TheSampleBase) return;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); p; p = NextEntry(p)) fn(p);
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) fn(p);
}
}  // namespace

void ChooseViewColor(int which) {
  // A reference into the settings, so the assignment below stores the choice directly. A value
  // other than 0 or 1 means the grid.
  uint32_t& colour = which == 0 ? TheSettings.BackGround : which == 1 ? TheSettings.ForeGround : TheSettings.Grid;
  const std::optional<uint32_t> chosen = Ui().ChooseColor(colour);
  if (!chosen || *chosen == colour) return;
  colour = *chosen;
  ForEachProjekt([which](ProjektInfo* p) {
    // The foreground shows in physical projects, the grid where it is on.
    if (which == 1 && p->pi_Kind != PROJEKT_PHYSICAL) return;
    if (which == 2 && !p->pi_ShowGrid) return;
    RedrawProjekt(p);
  });
}

void StoreCursorOther(ProjektInfo* p) {
  if (!p) return;
  if (std::optional<std::string> name = AskEntryName(119)) StoreCursor(p, 11, 0, name->c_str());
}

void StoreRangeOther(ProjektInfo* p) {
  if (!p) return;
  if (std::optional<std::string> name = AskEntryName(120)) StoreRange(p, 12, name->c_str());
}

UiFont FontRecordToUi(const FontRecord& f) {
  UiFont u;
  u.face = f.FaceName;
  // A negative height is the characters' own height in pixels, a positive
  // one the cell's; the windows draw both as pixel sizes.
  u.pixelHeight = f.Height < 0 ? -f.Height : f.Height;
  u.weight = f.Weight > 0 ? f.Weight : 400;
  u.italic = f.Italic != 0;
  u.underline = f.Underline != 0;
  u.strikeOut = f.StrikeOut != 0;
  return u;
}

FontRecord UiToFontRecord(const UiFont& u, FontRecord record) {
  record.FaceName = u.face.substr(0, 31);
  // Points at the screen's 96 pixels per inch when the dialog gave no pixels.
  const int pixels = u.pixelHeight > 0 ? u.pixelHeight : (u.pointSize * 96 + 36) / 72;
  // For example, 11 points without pixels give (1056 + 36) / 72 = 15, stored as -15. The lower
  // bound of 1 keeps the height from becoming 0.
  record.Height = -std::max(1, pixels);
  record.Width = 0;
  record.Weight = u.weight;
  record.Italic = u.italic ? 1 : 0;
  record.Underline = u.underline ? 1 : 0;
  record.StrikeOut = u.strikeOut ? 1 : 0;
  return record;
}

void ChooseViewFont() {
  // The windows' texts stay readable in their small rows: at most 11 points.
  const std::optional<UiFont> chosen = Ui().ChooseFont(FontRecordToUi(DisplayFont), 11);
  if (!chosen) return;
  DisplayFont = UiToFontRecord(*chosen, DisplayFont);
  ForEachProjekt([](ProjektInfo* p) { RedrawProjektWindow(p); });
}
