/*
 * Connects the editing functions to the interfaces through which the shell and the views call
 * them. Each adapter struct overrides an interface's virtual methods and passes the call on,
 * holding no state of its own. The two install functions create the adapters as static objects and
 * register their addresses with Service, one per interface. A new entry point therefore needs an
 * override in its adapter, and a new interface needs an adapter and an Install call as well.
 */
#include "edit/install.h"

#include <algorithm>

#include "edit/clip.h"
#include "edit/commands.h"
#include "edit/copy_projekt.h"
#include "edit/fade_editors.h"
#include "edit/object_drag.h"
#include "edit/sample_commands.h"
#include "edit/snap.h"
#include "model/project/projekt.h"
#include "model/project/vipinsert.h"
#include "model/services/views.h"
#include "shell/projekt_commands.h"
#include "shell/services/edit.h"
#include "shell/services/edit_commands.h"
#include "shell/services/projekt_size.h"
#include "shell/services/range_copy.h"
#include "view/services/cursors.h"
#include "view/services/mouse_work.h"
#include "shell/services/sample_commands.h"
#include "view/services/objects.h"
#include "view/services/project_operations.h"

namespace {

// The fourth argument is dropped here, as the copy function has no use for it; the others go
// through unchanged and its result is returned as it is.
struct EditForShell final : ShellEdit {
  int CopyProjektToFile(ProjektInfo* p, const std::string& path, int checkSpace, int /*unused*/,
                        int show) override {
    return CopyPhysicalProjektToFile(p, path, checkSpace, show);
  }
};

struct RangeCopyForShell final : ShellRangeCopy {
  int CopyRangeToNewProjekt(ProjektInfo* p, const std::string& path) override {
    // The edit:: prefix is needed in this and the other adapters whose method shares its name with
    // the function it calls: without it the method would find itself first and call itself without
    // end.
    return edit::CopyRangeToNewProjekt(p, path);
  }
};

struct CommandsForShell final : ShellEditCommands {
  void FillEditCommands(ProjektInfo* p, CommandTable& document) override { edit::FillEditCommands(p, document); }
};

struct ObjectsForViews final : ViewObjects {
  int32_t GetPrevObjectEdgeDistance(ProjektInfo* p, int32_t position) override {
    return edit::GetPrevObjectEdgeDistance(p, position);
  }
  int32_t GetNextObjectEdgeDistance(ProjektInfo* p, int32_t position) override {
    return edit::GetNextObjectEdgeDistance(p, position);
  }
  int32_t GetSnapDistance(ProjektInfo* p, int32_t position, uint32_t skipMask) override {
    return edit::GetSnapDistance(p, position, skipMask);
  }
  int32_t SnapDraggedPosition(ProjektInfo* p, ViewSection* section, int32_t position,
                              int32_t hotspot) override {
    return edit::SnapDraggedPosition(p, section, position, hotspot);
  }
};

// View > Horizontally > Cursor Left and Right centre the view on the
// neighbouring marker.
struct CursorsForViews final : ViewCursors {
  int32_t GetPrevCursorDistance(ProjektInfo* p, int32_t position) override {
    return edit::GetPrevCursorDistance(p, position);
  }
  int32_t GetNextCursorDistance(ProjektInfo* p, int32_t position) override {
    return edit::GetNextCursorDistance(p, position);
  }
};

struct SampleCommandsForShell final : ShellSampleCommands {
  void FillSampleCommands(ProjektInfo* p, CommandTable& document) override { edit::FillSampleCommands(p, document); }
};

struct SizeForShell final : ShellProjektSize {
  int64_t GetProjektDiskSize(ProjektInfo* p) override { return edit::GetProjektDiskSize(p); }
};

struct OperationsForViews final : ViewProjektOperations {
  bool CompletePendingProjektOperation(ProjektInfo* p) override {
    // The order matters: a pending append is tried only when no pending link was completed, so one
    // call finishes one of them at most. The result is false when neither reported success.
    return CompletePendingLink(p) || CompletePendingAppend(p);
  }
  // Object > New Object: the active physical project at the VIP's selection
  // start, on its first track.
  void InsertProjektAtRange(ProjektInfo* vip) override { InsertProjektAtRangeStart(vip); }
};

// The views' calls carry more than the drag code takes: the last argument of a button press and
// the last two of a mouse move are left out.
struct ObjectMouseForViews final : ViewObjectMouse {
  void HandleObjectButtonDown(ProjektInfo* p, int32_t x, int32_t y, uint32_t keyFlags, int) override {
    edit::HandleObjectButtonDown(p, x, y, keyFlags);
  }
  void HandleObjectMouseMove(ProjektInfo* p, int32_t x, int32_t y, int, uint32_t) override {
    edit::HandleObjectMouseMove(p, x, y);
  }
  void HandleObjectButtonUp(ProjektInfo* p, uint32_t keyFlags) override { edit::HandleObjectButtonUp(p, keyFlags); }
  void HandleObjectDoubleClick(ProjektInfo* p, int32_t x, int32_t y, uint32_t keyFlags) override {
    edit::HandleObjectDoubleClick(p, x, y, keyFlags);
  }
};

// A left click with the right button held: the Object Editor over the
// selected objects (the click's right press selected the object under it).
struct ObjectEditorForViews final : ViewObjectEditor {
  void RunObjectEditor(ProjektInfo* p) override { edit::RunObjectEditor(p); }
};

}  // namespace

void InstallEdit() {
  // Editing starts without an append left over from before, for instance when a test fixture
  // installs the area again.
  ClearPendingAppend();
  // The adapters are static because Install is given their addresses, which must stay valid after
  // this function returns. A repeated call registers the same objects again.
  static OperationsForViews operations;
  Service<ViewProjektOperations>::Install(&operations);
  static EditForShell edit;
  Service<ShellEdit>::Install(&edit);
  static RangeCopyForShell rangeCopy;
  Service<ShellRangeCopy>::Install(&rangeCopy);
  static CommandsForShell commands;
  Service<ShellEditCommands>::Install(&commands);
  static SizeForShell size;
  Service<ShellProjektSize>::Install(&size);
  static ObjectsForViews objects;
  Service<ViewObjects>::Install(&objects);
  static CursorsForViews cursors;
  Service<ViewCursors>::Install(&cursors);
  static ObjectMouseForViews mouse;
  Service<ViewObjectMouse>::Install(&mouse);
  static ObjectEditorForViews objectEditor;
  Service<ViewObjectEditor>::Install(&objectEditor);
}

// InstallEdit does not register this service, so a program that wants the sample commands has to
// call both functions.
void InstallSampleEdit() {
  static SampleCommandsForShell commands;
  Service<ShellSampleCommands>::Install(&commands);
}
