#include "cd/commands.h"

#include "cd/cd_doc.h"
#include "cd/cd_reading.h"
#include "cd/make_cd.h"
#include "cd/markers.h"
#include "cd/toc_writers.h"
#include "model/project/projekt.h"
#include "platform/ui/services.h"
#include "shell/commands.h"
#include "shell/document.h"

void cd::FillCdCommands(ProjektInfo* p, CommandTable& t) {
  if (!p) return;
  auto always = [&](int id, void (*run)(ProjektInfo*)) { t.On(id, [p, run](int) { run(p); }); };
  auto vipOnly = [&](int id, void (*run)(ProjektInfo*)) {
    t.On(id, [p, run](int) { run(p); }, [p](CmdUI& ui) { UpdateVirtual(p, ui); });
  };
  always(33150, [](ProjektInfo* q) { SetCDMarker(q, kCdTrack, ""); });
  always(33151, [](ProjektInfo* q) { SetCDMarker(q, kCdSubIndex, ""); });
  always(33160, [](ProjektInfo* q) { SetCDMarker(q, kCdPause, ""); });
  // Remove Index takes the marker at the selection start, Remove all Indices
  // the CD markers: greyed while there is none to take.
  t.On(33155, [p](int) { DeleteCursorAtPosition(p); },
       [p](CmdUI& ui) { UpdateAvailable(FindCursorAt(p, p->pi_RangeInfo.ri_Left) != nullptr, ui); });
  t.On(33157, [p](int) { RemoveAllCDIndices(p); }, [p](CmdUI& ui) { UpdateAvailable(CountCDMarkers(p) > 0, ui); });
  vipOnly(33156, [](ProjektInfo* q) { SetTrackIndicesOnObjectEdges(q); });
  vipOnly(33172, [](ProjektInfo* q) {
    BounceRange(q, 0);
    Ui().ActivateProjektWindow(q);
  });
  vipOnly(33267, [](ProjektInfo* q) {
    BounceRange(q, 1);
    Ui().ActivateProjektWindow(q);
  });
  // The TOC that names the objects' own files: a physical project has no
  // objects (Make CD writes its own file).
  vipOnly(33171, [](ProjektInfo* q) { SaveTOCFromObjects(q); });
  vipOnly(33153, [](ProjektInfo* q) { SaveTOCWithNewFile(q); });
  always(33183, [](ProjektInfo* q) { MakeCD(q); });
  always(33174, [](ProjektInfo*) { SetCDStartPause(); });
  always(33377, [](ProjektInfo*) { ShowCDRDiscInfo(); });
  always(33378, [](ProjektInfo*) { ShowCDRDriveInfo(); });
  always(33381, [](ProjektInfo* q) { RunCDDiscOptions(q); });
  always(33154, [](ProjektInfo* q) { RunTOCTextDialog(q); });
  always(33236, [](ProjektInfo*) { LoadAudioCDTracks(); });
}
