/*
 * Connects the CD code to the view, edit and shell layers through service interfaces declared in
 * those layers' own folders. The adapters hold no state and pass their arguments unchanged to the
 * function of the same name in cd. InstallCd registers one adapter per interface, so these
 * adapters can be reached only after it has run.
 */
#include "cd/install.h"

#include "cd/commands.h"
#include "cd/markers.h"
#include "cd/messages.h"
#include "edit/services/cd_markers.h"
#include "shell/services/cd_commands.h"
#include "shell/services/cd_messages.h"
#include "view/services/mouse_work.h"

namespace {

struct CdTracksForViews final : ViewCDTracks {
  // The cd:: prefix is needed here and below: unqualified, the name would find this member first
  // and call itself without end.
  void SelectCDTrackAt(ProjektInfo* p, int32_t pos) override { cd::SelectCDTrackAt(p, pos); }
  int32_t GetCDTrackDistance(ProjektInfo* p, int32_t pos) override { return cd::GetCDTrackDistance(p, pos); }
  void MoveCDTrack(ProjektInfo* p, int32_t drop) override { cd::MoveCDTrack(p, drop); }
  int32_t RoundToCDFrame(ProjektInfo* p, int32_t pos) override { return cd::RoundToCDFrame(p, pos); }
  int CheckCDTrackDistance(ProjektInfo* p, PlayListEntry* ignore, int32_t pos, int show) override {
    return cd::CheckCDTrackDistance(p, ignore, pos, show);
  }
  void RenumberCDMarkers(ProjektInfo* p) override { cd::RenumberCDMarkers(p); }
};

struct CdMarkersForEdit final : EditCdMarkers {
  int DeleteCursorAtPosition(ProjektInfo* p) override { return cd::DeleteCursorAtPosition(p); }
};

struct CdCommandsForShell final : ShellCdCommands {
  void FillCdCommands(ProjektInfo* p, CommandTable& t) override { cd::FillCdCommands(p, t); }
};

struct CdMessagesForShell final : ShellCdMessages {
  void HandleMsgCallback(int32_t type, const std::string& text) override { cd::HandleMsgCallback(type, text); }
};

}  // namespace

void InstallCd() {
  // Install gets bare addresses, so the adapters are statics that outlive this call; a repeated
  // call hands over the same four objects.
  static CdTracksForViews tracks;
  static CdMarkersForEdit markers;
  static CdCommandsForShell commands;
  static CdMessagesForShell messages;
  Service<ViewCDTracks>::Install(&tracks);
  Service<EditCdMarkers>::Install(&markers);
  Service<ShellCdCommands>::Install(&commands);
  Service<ShellCdMessages>::Install(&messages);
}
