#include "shell/projekt_commands.h"

#include <string>
#include <utility>

#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/rename.h"
#include "model/project/reserved_projekts.h"
#include "model/project/scratch_projekts.h"
#include "model/projfile/projekt_ops.h"
#include "model/projfile/edl.h"
#include "model/soundfile/convert.h"
#include "model/soundfile/mpegfile.h"
#include "model/soundfile/openfile.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/external_program.h"
#include "shell/save_complete_vip.h"
#include "shell/services/info_dialogs.h"
#include "shell/services/control.h"
#include "shell/services/controller_map.h"
#include "shell/services/midi.h"
#include "shell/services/oscillograph.h"
#include "shell/services/sync.h"
#include "shell/services/time_display.h"
#include "shell/services/track_bouncing.h"
#include "shell/services/transport.h"
#include "shell/services/video.h"
#include "shell/services/vip_projekts.h"
#include "view/redraw.h"

namespace {

struct VipProjektsForShell final : ShellVipProjekts {
  int RenameVIPProjekts(ProjektInfo* vip, const std::string& newPath) override {
    return ::RenameVIPProjekts(vip, newPath);
  }
};

bool IsHd(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_PHYSICAL && (p->pi_Mode & MEM_HD); }

}  // namespace

int RenameProjekt(ProjektInfo* p) {
  if (!p || (p->pi_Kind != PROJEKT_PHYSICAL && p->pi_Kind != PROJEKT_VIRTUAL)) return 0;
  std::string directory = VisibleProjektDirectory(p->pi_Directory);
  std::string name = p->pi_Name;
  const int filter = p->pi_Kind == PROJEKT_VIRTUAL ? 61264 : IsHd(p) ? 61262 : 61263;
  if (!ChooseFile(61238, directory, &name, filter)) return 0;
  std::string path = FileDialogPath;
  if (p->pi_Kind == PROJEKT_VIRTUAL)
    SetExtVIP(path, true);
  else if (IsHd(p))
    SetExtHDP(path, true);
  else
    SetExtRAP(path, true);
  if (!RenameProjektAs(p, path)) return 0;
  UpdateVIPsOfProjekt(p, 1);
  UpdateProjektTitle(p, 1);
  return 1;
}

namespace {

// Special > Link Projects waits for its second project: the window the user
// activates next.
ProjektInfo* g_linkFirst = nullptr;

bool IsOpenPhysical(const ProjektInfo* p) {
  if (!TheSampleBase || !p) return false;
  for (auto* q = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); q; q = NextEntry(q))
    if (q == p) return true;
  return false;
}

bool CanLink(const ProjektInfo* p) {
  SampleInfo* only = p && p->pi_Kind == PROJEKT_PHYSICAL ? GetTrack(const_cast<ProjektInfo*>(p), 0) : nullptr;
  const bool readOnlyHD = (p->pi_Mode & MEM_HD) && (p->pi_Flags & PIF_READONLY);
  return only && !NextEntry(only) && p->pi_Size > 0 && !(only->si_Flags & MEM_STEREO) && !readOnlyHD;
}

}  // namespace

void StartLinkProjekts(ProjektInfo* first) {
  if (!CheckPhysicalWritable(first)) return;
  Ui().ShowStatusText(0, GetResString(319));
  g_linkFirst = first;
}

bool CompletePendingLink(ProjektInfo* activated) {
  ProjektInfo* first = std::exchange(g_linkFirst, nullptr);
  if (!first) return false;
  // The first project may have been closed while the link waited.
  if (!IsOpenPhysical(first) || !activated) return false;
  LinkProjekts(first, activated);
  return true;
}

void FillProjektCommands(ProjektInfo* p, CommandTable& t) {
  if (!p) return;
  // Unlink, Mono and Stereo change the track count of a physical project that
  // has samples and may be written; Stereo only makes two of one mono track.
  const auto physicalWith = [p](int tracks) {
    return [p, tracks](CmdUI& ui) {
      const SampleInfo* first = GetTrack(p, 0);
      const bool readOnlyHD = (p->pi_Mode & MEM_HD) && (p->pi_Flags & PIF_READONLY);
      ui.Enable(p->pi_Kind == PROJEKT_PHYSICAL && TrackCount(p) == tracks && p->pi_Size > 0 && !readOnlyHD &&
                !(tracks == 1 && first && (first->si_Flags & MEM_STEREO)));
    };
  };
  t.On(32908, [p](int) { RenameProjekt(p); });
  // A VIP unlinks the projects its selected objects play, and deselects them.
  const auto unlinkable = physicalWith(2);
  t.On(32912, [p](int) {
    if (p->pi_Kind == PROJEKT_VIRTUAL)
      UnlinkVIPProjekts(p);
    else
      UnlinkProjekt(p);
  }, [p, unlinkable](CmdUI& ui) {
    if (p->pi_Kind == PROJEKT_VIRTUAL)
      ui.Enable(CountSelectedObjects(p) != 0);
    else
      unlinkable(ui);
  });
  t.On(32913, [p](int) { StartLinkProjekts(p); }, [p](CmdUI& ui) { ui.Enable(CanLink(p)); });
  t.On(32915, [p](int) { ProjektMono(p); }, physicalWith(2));
  t.On(32916, [p](int) { ProjektStereo(p); }, physicalWith(1));
  t.On(33203, [p](int) { SaveCompleteVIP(p); },
       [p](CmdUI& ui) { ui.Enable(p->pi_Kind == PROJEKT_VIRTUAL); });
  // File > Export Sample: a physical project with samples, into a file the user names.
  const auto physicalNonEmpty = [p](CmdUI& ui) { UpdatePhysicalNonEmpty(p, ui); };
  t.On(33003, [p](int) {
    if (CheckPhysicalProjekt(p)) ExportWave(p, nullptr);
  }, physicalNonEmpty);
  t.On(33004, [p](int) {
    if (CheckPhysicalProjekt(p)) ExportDump(p, nullptr);
  }, physicalNonEmpty);
  t.On(33269, [p](int) { ExportMPEG(p); }, physicalNonEmpty);
  // File > Preferences > Font for Time Display...: the open window's font,
  // so the item waits for the window rather than doing nothing.
  t.On(33141, [](int) { ChooseTimeDisplayFont(); },
       [](CmdUI& ui) { ui.Enable(StoreTimeDisplayPos(0) != 0); });
  // File > Properties > Project Information... and Text Comments...
  const auto infoDialogs = [](CmdUI& ui) { ui.Enable(service::IsInstalled(ShellInfoDialogs::kArea)); };
  t.On(33019, [p](int) { EditProjektInfo(p); }, infoDialogs);
  t.On(33000, [p](int) { EditProjektComment(p); }, infoDialogs);
  // File > Preferences > Undo Definitions...
  t.On(32970, [](int) { RunUndoOptionsDialog(); },
       [](CmdUI& ui) { ui.Enable(service::IsInstalled(ShellInfoDialogs::kArea)); });
  // File > Save in Format..., Save Project as EDL.., View > Graphic Refresh.
  t.On(32984, [p](int) {
    if (CheckPhysicalProjekt(p)) SaveInFormat(p);
  }, physicalNonEmpty);
  t.On(33503, [p](int) { SaveProjektAsEDL(p); }, [p](CmdUI& ui) { UpdateVirtual(p, ui); });
  t.On(32934, [p](int) {
    if (CheckPhysicalWritable(p)) UpdateGraphicData(p, 0, p->pi_Size);
    RedrawProjekt(p);
  }, [p](CmdUI& ui) { UpdatePhysicalWritable(p, ui); });
  // Edit > Convert Bitresolution > To 16 Bit, To 24 Bit: from the other one.
  for (const auto& [id, choice] : {std::pair{33262, 0}, std::pair{33263, 1}})
    t.On(id, [p, choice = choice](int) {
      if (CheckPhysicalProjekt(p)) SetBitResolution(p, choice);
    }, [p, choice = choice](CmdUI& ui) {
      const SampleInfo* first = p->pi_Kind == PROJEKT_PHYSICAL ? GetTrack(p, 0) : nullptr;
      const bool from = first && (choice == 0 ? BytesPerSample(first->si_Bits) == 4 : first->si_Bits == 16);
      ui.Enable(from && p->pi_Size > 0);
    });
  // Special > Change Bit Resolution..., Window > Time Display.
  t.On(32914, [p](int) {
    if (CheckPhysicalWritable(p)) ChangeBitResolution(p);
  }, [p](CmdUI& ui) { UpdatePhysicalWritable(p, ui); });
  // File > Preferences > Synchronization, Tools > MIDI Sample Dump.
  t.On(33007, [p](int) { RunSyncDialog(p); });
  t.On(32971, [p](int) { RunMidiSampleDumpDialog(p); });
  // MIDI/Video Link...: the edited file name becomes the project's.
  t.On(32972, [p](int) {
    std::string path = p->pi_AviFileName;
    if (RunAviMidiLinkDialog(p, p->pi_Rate, path)) p->pi_AviFileName = path;
  });
  // Window > Half Height: the frame above, a peer that follows below.
  t.On(33060, [](int) { SetHalfHeightWindow(); });
  t.On(33140, [](int) { OpenTimeDisplay(); }, [](CmdUI& ui) { ui.SetCheck(StoreTimeDisplayPos(0) != 0 ? 1 : 0); });
  // Window > Transport Control, Osci / Correlation.
  t.On(33158, [](int) { OpenTransportWindow(); }, [](CmdUI& ui) { ui.SetCheck(IsTransportOpen(0) != 0 ? 1 : 0); });
  t.On(33275, [](int) { OpenOscillographWindow(); },
       [](CmdUI& ui) { ui.SetCheck(IsOscillographWindowOpen() ? 1 : 0); });
  // Tools > Track Bouncing...: a VIP into a new HD project.
  t.On(32960, [p](int) {
    if (CheckVirtualProjekt(p)) RunTrackBouncingDialog(p);
  }, [p](CmdUI& ui) { ui.Enable(p->pi_Kind == PROJEKT_VIRTUAL); });
  // The automation link's Send (33355) and Receive (33356) switches.
  for (const auto& [id, bit] : {std::pair{33355, 1u}, std::pair{33356, 2u}})
    t.On(id, [bit = bit](int) { ToggleShellAutomationLink(bit); }, [bit = bit](CmdUI& ui) {
      ui.SetCheck(service::IsInstalled(ShellControllerMap::kArea) && (ShellAutomationLinkFlags() & bit) ? 1 : 0);
    });
  t.On(33195, [p](int) { SendToExternalProgram(p, TheSettings.ExternalProgramName1); });
  t.On(33204, [p](int) { SendToExternalProgram(p, TheSettings.ExternalProgramName2); });
}

void InstallShellProjektCommands() {
  g_linkFirst = nullptr;
  static VipProjektsForShell vipProjekts;
  Service<ShellVipProjekts>::Install(&vipProjekts);
}
