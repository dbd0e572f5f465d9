/*
 * Keeps a project's unit and the menu items that choose it in step. The unit belongs to the
 * project while SmpteFrameRate is shared, so picking another rate for one project also moves the
 * check in other SMPTE projects.
 */
#include "shell/units.h"

#include "model/project/projekt.h"
#include "model/services/views.h"
#include "shell/commands.h"

void ShellSetUnitOfMeasurement(ProjektInfo* p, int code) {
  if (!p) return;
  if (code >= 3 && code <= 5) {
    p->pi_Unit = UNIT_SMPTE;
    SmpteFrameRate = code == 3 ? 24 : code == 4 ? 25 : 30;
  } else {
    p->pi_Unit = code;
  }
  if (p->pi_ShowGrid)
    RedrawProjekt(p);
  else
    ShowRangeText(p, 1);
}

void FillUnitCommands(ProjektInfo* p, CommandTable& t) {
  struct Item {
    int id, code, unit, rate;
  };
  constexpr Item kItems[] = {
      {32884, 1, UNIT_SAMPLES, 0}, {32885, 2, UNIT_MS, 0},    {32886, 3, UNIT_SMPTE, 24},
      {32887, 4, UNIT_SMPTE, 25},  {32888, 5, UNIT_SMPTE, 30}, {32889, 6, UNIT_BARS, 0},
      {33152, 7, UNIT_CDMSF, 0},
  };
  // A rate of 0 leaves the check to the unit alone.
  for (const Item& i : kItems)
    t.On(i.id, [p, code = i.code](int) { ShellSetUnitOfMeasurement(p, code); },
         [p, i](CmdUI& ui) { ui.SetCheck(p->pi_Unit == i.unit && (!i.rate || SmpteFrameRate == i.rate) ? 1 : 0); });
}
