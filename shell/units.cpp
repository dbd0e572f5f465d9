#include "shell/units.h"

#include "model/project/projekt.h"
#include "model/services/views.h"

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
