// The defaults that do more than answer a neutral value.
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/services/shell.h"
#include "model/services/video.h"

void DefaultModelVideo::CloseVideoDevice(ProjektInfo* p) {
  TESS_DEFAULT_REACHED();
  if (p) p->pi_VideoFlags &= ~0x4u;
}

int DefaultModelShell::SaveOrSaveAs(ProjektInfo* p) {
  TESS_DEFAULT_REACHED();
  if (!p || !p->pi_HasFile) return 0;
  return p->pi_Kind == PROJEKT_VIRTUAL ? SaveVIP(p) : SaveProjekt(p);
}
