// The defaults that do more than answer a neutral value.
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/services/avijobs.h"
#include "model/services/shell.h"
#include "model/services/video.h"
#include "platform/ui/messages.h"

void DefaultModelVideo::CloseVideoDevice(ProjektInfo* p) {
  TESS_DEFAULT_REACHED();
  // The other bits stay: 0x6 becomes 0x2. A null project is let through.
  if (p) p->pi_VideoFlags &= ~0x4u;
}

int DefaultModelShell::SaveOrSaveAs(ProjektInfo* p) {
  TESS_DEFAULT_REACHED();
  // 0 means nothing was saved, here because the project is null or has no file to write to.
  if (!p || !p->pi_HasFile) return 0;
  // The writer's own result is passed on.
  return p->pi_Kind == PROJEKT_VIRTUAL ? SaveVIP(p) : SaveProjekt(p);
}

int DefaultModelVipRender::RenderProjektToWaveFile(ProjektInfo*, const std::string&, int32_t) {
  TESS_DEFAULT_REACHED();
  MessageBoxText("The mix of a virtual project cannot be rendered into a wave file yet.");
  return 0;
}
