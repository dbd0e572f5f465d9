/*
 * Binds command ids to the zoom, scroll, snap and range operations of one project. The table
 * passes through three fillers, which add handlers and, where an item shows a state, a rule that
 * reads it from the project at each update. Handlers run after the fillers have returned and hold
 * the bare project pointer, so the project must outlive the use of its table.
 */
#include "shell/view_rows.h"

#include "model/base/list.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "shell/commands.h"
#include "view/redraw.h"
#include "view/zoom.h"

namespace {

using Run = void (*)(ProjektInfo*);

// A rule that greys only while "Flags" asks to grey unavailable commands.
void EnableIf(CmdUI& ui, bool on) {
  // With the flag clear Enable is not called at all, so a handler cannot count on its condition
  // holding.
  if (TheSettings.Flags & FLAGS_DISABLE_UNAVAILABLE) ui.Enable(on);
}

void FillZoom(ProjektInfo* p, CommandTable& t) {
  const struct {
    int id;
    Run run;
  } plain[] = {
      {32768, HorzSectionToBeginning},
      {32769, HorzSectionLeft},
      {32770, HorzHalfSectionLeft},
      {32771, HorzOnePixelOneSample},
      {32772, HorzZoomIn},
      {32773, [](ProjektInfo* q) { HorzRangeToSection(q, 1); }},
      {32774, HorzZoomOut},
      {32775, HorzShowAll},
      {32776, HorzHalfSectionRight},
      {32777, HorzSectionRight},
      {32778, HorzSectionToEnd},
      {32784, [](ProjektInfo* q) { HorzStepLeft(q, 0); }},
      {32785, [](ProjektInfo* q) { HorzStepRight(q, 0); }},
      {32790, VertSectionToUpperEnd},
      {32791, VertSectionUp},
      {32792, VertHalfSectionUp},
      {32793, VertSingle},
      {32794, VertZoomIn},
      {32795, VertRangeToSection},
      {32796, VertZoomOut},
      {32797, VertShowAll},
      {32798, VertHalfSectionDown},
      {32799, VertSectionDown},
      {32800, VertSectionToLowerEnd},
      {33181, VertWaveZoomIn},
      {33182, VertWaveZoomOut},
  };
  // Copies the function pointer out of the row, since the array is gone once this function
  // returns.
  for (const auto& row : plain) t.On(row.id, [p, run = row.run](int) { run(p); });
  const auto hasCursors = [p](CmdUI& ui) { EnableIf(ui, p->pi_Cursors.count > 0); };
  t.On(32978, [p](int) { HorzCursorLeft(p); }, hasCursors);
  t.On(32979, [p](int) { HorzCursorRight(p); }, hasCursors);
  const auto vipOnly = [p](CmdUI& ui) { EnableIf(ui, p->pi_Kind == PROJEKT_VIRTUAL); };
  // The handler asks again, because the rule may not have greyed the item for a project that is
  // not virtual.
  t.On(32976, [p](int) { if (CheckVirtualProjekt(p)) HorzObjectBorderLeft(p); }, vipOnly);
  t.On(32977, [p](int) { if (CheckVirtualProjekt(p)) HorzObjectBorderRight(p); }, vipOnly);
  constexpr double kSeconds[] = {1, 10, 60, 600};
  // Ids run in step with the array: i = 2 binds 33147 to 60 seconds.
  for (int i = 0; i < 4; ++i) t.On(33145 + i, [p, s = kSeconds[i]](int) { SetSectionSeconds(p, s); });
}

void FillSwitches(ProjektInfo* p, CommandTable& t) {
  t.On(32881, [p](int) { p->pi_FullHeightRange = p->pi_FullHeightRange ? 0 : 1; },
       [p](CmdUI& ui) { ui.SetCheck(p->pi_FullHeightRange == 1 ? 1 : 0); });
  const auto setSnap = [p](int on) {
    p->pi_SnapOn = on;
    // The grid's ticks follow the snap: a shown grid changes with it.
    if (p->pi_ShowGrid) RedrawProjekt(p);
  };
  t.On(33048, [p, setSnap](int) { setSnap(p->pi_SnapOn ? 0 : 1); },
       [p](CmdUI& ui) { ui.SetCheck(p->pi_SnapOn ? 1 : 0); });
  // Unlike the toggle, these two set a fixed state, and the off item carries the inverted check.
  t.On(33047, [setSnap](int) { setSnap(1); }, [p](CmdUI& ui) { ui.SetCheck(p->pi_SnapOn ? 1 : 0); });
  t.On(32944, [setSnap](int) { setSnap(0); }, [p](CmdUI& ui) { ui.SetCheck(p->pi_SnapOn ? 0 : 1); });
  t.OnUpdate(32945, [p](CmdUI& ui) { ui.SetCheck(p->pi_SnapOn ? 1 : 0); });
}

void FillRange(ProjektInfo* p, CommandTable& t) {
  // Refers to the project's own record, not a copy, so the rules that capture it see the range as
  // it is at each update.
  const RangeInfo& r = p->pi_RangeInfo;
  // In a project of size 0 with its range at 0, this check and the next two hold together.
  t.On(32781, [p](int) { MoveRangeRight(p, 7, 0); },
       [p, &r](CmdUI& ui) { ui.SetCheck(r.ri_Left == 0 && r.ri_Right == p->pi_Size ? 1 : 0); });
  t.On(32782, [p](int) { MoveRangeLeft(p, 6, 0); },
       [&r](CmdUI& ui) { ui.SetCheck(r.ri_Left == 0 && r.ri_Right == 0 ? 1 : 0); });
  t.On(32783, [p](int) { MoveRangeRight(p, 6, 0); },
       [p, &r](CmdUI& ui) { ui.SetCheck(r.ri_Left == p->pi_Size && r.ri_Right == p->pi_Size ? 1 : 0); });
  t.On(33024, [p](int) { MoveRangeLeft(p, 3, 0); });
  t.On(33025, [p](int) { MoveRangeRight(p, 3, 0); });
  t.On(32779, [p](int) { MoveRangeLeft(p, 5, 0); });
  t.On(32780, [p](int) { MoveRangeRight(p, 5, 0); });
  t.On(33067, [p](int) { MoveRangeLeft(p, 0, -20); });
  t.On(33068, [p](int) { MoveRangeRight(p, 0, 20); });
  for (int type = 0; type < 4; ++type) t.On(33176 + type, [p, type](int) { NudgeRangeEdge(p, type); });
}

}  // namespace

void FillViewRangeCommands(ProjektInfo* p, CommandTable& t) {
  // A null project binds nothing, so the handlers need no null test of their own.
  if (!p) return;
  FillZoom(p, t);
  FillSwitches(p, t);
  FillRange(p, t);
}
