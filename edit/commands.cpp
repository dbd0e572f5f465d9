#include "edit/commands.h"

#include <tuple>
#include <utility>

#include "edit/clip.h"
#include "edit/clip_objects.h"
#include "edit/document_objects.h"
#include "edit/sample_commands.h"
#include "edit/noise_sample.h"
#include "edit/object_commands.h"
#include "edit/object_dialogs.h"
#include "edit/object_drag.h"
#include "edit/services/automation_points.h"
#include "edit/services/cd_markers.h"
#include "edit/services/object_dialogs.h"
#include "edit/physical_loop.h"
#include "edit/services/dialogs.h"
#include "edit/vip_editor_commands.h"
#include "edit/vip_range.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/store/sample.h"
#include "model/project/undo.h"
#include "model/services/shell.h"
#include "model/services/views.h"
#include "platform/ui/services.h"
#include "view/redraw.h"
#include "shell/document.h"

namespace {

enum Kinds : unsigned { kPhysical = 1, kVirtual = 2, kBoth = 3 };

void Add(CommandTable& t, ProjektInfo* p, int id, unsigned kinds, void (*run)(ProjektInfo*)) {
  t.On(
      id, [p, run](int) { run(p); },
      [p, kinds](CmdUI& ui) {
        const unsigned kind = p->pi_Kind == PROJEKT_VIRTUAL ? kVirtual : kPhysical;
        ui.Enable((kinds & kind) != 0);
      });
}

// A command with the document's update rule.
void Rule(CommandTable& t, ProjektInfo* p, int id, void (*run)(ProjektInfo*), void (*rule)(ProjektInfo*, CmdUI&)) {
  t.On(id, [p, run](int) { run(p); }, [p, rule](CmdUI& ui) { rule(p, ui); });
}

// One command, a handler for each kind of project.
void Both(CommandTable& t, ProjektInfo* p, int id, void (*physical)(ProjektInfo*), void (*vip)(ProjektInfo*)) {
  t.On(id, [p, physical, vip](int) { (p->pi_Kind == PROJEKT_VIRTUAL ? vip : physical)(p); });
}

void UpdateUndo(ProjektInfo* p, CmdUI& ui) {
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    UpdateVirtual(p, ui);
    return;
  }
  const uint32_t kindFlag = (p->pi_Mode & MEM_HD) ? UNDO_HD : UNDO_RAM;
  ProjektInfo* backup = GetUndoBackup();
  ui.Enable((TheSettings.UndoFlags & kindFlag) && TheSampleBase && TheSampleBase->sb_UndoOwner == p && backup &&
            backup != p);
}

// A physical project traded its contents with its backup: each is drawn
// with new overviews, the project counts a change and its file (a wave's
// header, an HD project's file) says its new length, the backup's file too,
// and the VIPs that play the project are drawn again.
void AfterUndo(ProjektInfo* p) {
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    RedrawProjekt(p);
    return;
  }
  if (ProjektInfo* backup = GetUndoBackup()) {
    RefreshProjektOverview(backup, 0);
    if ((backup->pi_Mode & MEM_HD) && WriteProjekt(backup)) backup->pi_Changes = 0;
    RedrawProjekt(backup);
  }
  RefreshProjektOverview(p, 0);
  RedrawProjekt(p);
  p->pi_Changes++;
  UpdateHDProjektFile(p);
  UpdateVIPsOfProjekt(p, 0);
}

using RuleOf = void (*)(ProjektInfo*, CmdUI&);

// A command that changes the data, objects or length of its project: a
// read-only project refuses it before anything changes, and its rule greys
// it (kinds: the kinds it is for; rule: null for none, else per kind).
void Changing(CommandTable& t, ProjektInfo* p, int id, unsigned kinds, void (*physical)(ProjektInfo*),
              void (*vip)(ProjektInfo*), RuleOf physicalRule, RuleOf vipRule) {
  t.On(
      id,
      [p, physical, vip](int) {
        if (CheckWritable(p)) (p->pi_Kind == PROJEKT_VIRTUAL ? vip : physical)(p);
      },
      [p, kinds, physicalRule, vipRule](CmdUI& ui) {
        const bool virt = p->pi_Kind == PROJEKT_VIRTUAL;
        if (!(kinds & (virt ? kVirtual : kPhysical))) {
          ui.Enable(false);
          return;
        }
        ui.Enable(true);
        if (RuleOf rule = virt ? vipRule : physicalRule) rule(p, ui);
      });
}

}  // namespace

void edit::FillEditCommands(ProjektInfo* p, CommandTable& t) {
  if (!p) return;
  // Edit menu: the clip commands.
  Both(t, p, 57634, [](ProjektInfo* q) { CopyRangeToClip(q); }, [](ProjektInfo* q) { CopyVipRangeToClip(q, 0); });
  Changing(t, p, 57635, kBoth, [](ProjektInfo* q) { CutRangeToClip(q); },
           [](ProjektInfo* q) { CutVipRangeToClip(q, 0, 1); }, UpdateWritable, UpdateWritable);
  // Edit > Delete: the selection, or with none the marker at the cursor.
  Changing(
      t, p, 32804, kBoth,
      [](ProjektInfo* q) {
        if (q->pi_RangeInfo.ri_Left == q->pi_RangeInfo.ri_Right) DeleteCursorAtPosition(q);
        else DeleteRange(q, 61378);
      },
      [](ProjektInfo* q) {
        if (q->pi_RangeInfo.ri_Left == q->pi_RangeInfo.ri_Right) DeleteCursorAtPosition(q);
        else DeleteVipRange(q, 0, 1);
      },
      nullptr, nullptr);
  Changing(t, p, 57637, kBoth, [](ProjektInfo* q) { PasteClip(q, 1); }, [](ProjektInfo* q) { PasteVipClip(q, 0, 1); },
           UpdatePaste, UpdatePaste);
  Changing(t, p, 32929, kBoth, [](ProjektInfo* q) { OverwriteWithClip(q); },
           [](ProjektInfo* q) { PasteVipClip(q, 0, 0); }, UpdatePhysicalWritable, UpdateVirtualRange);
  Changing(t, p, 32922, kPhysical, [](ProjektInfo* q) { MixWithClip(q); }, nullptr, UpdatePhysicalWritable, nullptr);
  t.On(32967, [p](int) { BuildPhysicalLoop(p); }, [p](CmdUI& ui) { UpdatePhysicalWritable(p, ui); });
  t.On(33234, [p](int) { GetNoiseSample(p); }, [p](CmdUI& ui) { UpdateGetNoiseSample(p, ui); });
  Changing(t, p, 32807, kBoth, [](ProjektInfo* q) { InsertWorkspace(q); }, [](ProjektInfo* q) { InsertWorkspace(q); },
           UpdatePhysicalWritable, nullptr);
  Changing(t, p, 32806, kBoth, [](ProjektInfo* q) { ExtractRange(q); }, [](ProjektInfo* q) { ExtractRange(q); },
           UpdateWritable, UpdateWritable);
  Changing(t, p, 32867, kPhysical, [](ProjektInfo* q) { SetRangeZero(q); }, nullptr, UpdatePhysicalWritable, nullptr);
  // A VIP keeps undo levels; a physical project has its undo backup only
  // where its kind's undo is switched on and the backup holds its copy.
  Rule(t, p, 32968, [](ProjektInfo* q) {
    if (EditUndo(q)) AfterUndo(q);
  }, UpdateUndo);
  Rule(t, p, 32969, [](ProjektInfo* q) {
    if (EditRedo(q)) AfterUndo(q);
  }, UpdateUndo);
  // Delete Undo Levels waits for a level to delete.
  Rule(t, p, 33046, [](ProjektInfo* q) {
    if (CheckVirtualProjekt(q)) DeleteAllUndoProjekts(q);
  }, [](ProjektInfo* q, CmdUI& ui) {
    ui.Enable(q->pi_Kind == PROJEKT_VIRTUAL);
    UpdateAvailable(q->pi_Kind == PROJEKT_VIRTUAL && q->pi_UndoList.count > 0, ui);
  });
  // Edit > Delete Volume Handle, Delete Panorama Handle: the selected points
  // of the curve; greyed while no shown curve has one.
  for (int curve : {0, 1})
    t.On(curve == 0 ? 32993 : 33273, [p, curve](int) { AutomationPoints().DeleteSelectedAutomationPoints(p, curve); },
         [p, curve](CmdUI& ui) {
           ui.Enable(p->pi_Kind == PROJEKT_VIRTUAL);
           if (p->pi_Kind == PROJEKT_VIRTUAL && service::IsInstalled(EditAutomationPoints::kArea))
             UpdateAvailable(AutomationPoints().HasSelectedAutomationPoints(p, curve), ui);
         });
  // Edit menu of a VIP: without closing the gap, and Edit > Edit Tracks.
  Add(t, p, 33296, kVirtual, [](ProjektInfo* q) { DeleteVipRange(q, 0, 0); });
  Add(t, p, 33297, kVirtual, [](ProjektInfo* q) { CutVipRangeToClip(q, 0, 0); });
  Add(t, p, 33283, kVirtual, [](ProjektInfo* q) { InsertVipTracks(q, 0, 0); });
  Add(t, p, 33321, kVirtual, [](ProjektInfo* q) { InsertVipTracks(q, 0, 1); });
  Add(t, p, 33320, kVirtual, [](ProjektInfo* q) { InsertVipTracks(q, 1, 0); });
  Add(t, p, 33284, kVirtual, [](ProjektInfo* q) { DeleteVipRange(q, 1, 1); });
  Add(t, p, 33285, kVirtual, [](ProjektInfo* q) { CopyVipRangeToClip(q, 1); });
  Add(t, p, 33286, kVirtual, [](ProjektInfo* q) { PasteVipClip(q, 1, 1); });
  Add(t, p, 33288, kVirtual, [](ProjektInfo* q) { CutVipRangeToClip(q, 1, 1); });
  // Bar Definitions, View > Snap Setup... (Shift+R) and Range > Range
  // Editor...: greyed until their windows exist.
  for (const auto& [id, run] : {std::pair{32961, &RunBarDefinitions}, std::pair{32966, &RunSnapDefinition},
                                std::pair{32937, &RunRangeEditor}})
    t.On(id, [p, run = run](int) { run(p); },
         [](CmdUI& ui) { ui.Enable(service::IsInstalled(EditDialogs::kArea)); });
  // The managers and the object dialogs: greyed until their windows exist.
  const auto ready = [p](unsigned kinds, bool) {
    return [p, kinds](CmdUI& ui) {
      const unsigned kind = p->pi_Kind == PROJEKT_VIRTUAL ? kVirtual : kPhysical;
      ui.Enable((kinds & kind) != 0 && service::IsInstalled(EditObjectDialogs::kArea));
    };
  };
  for (const auto& [id, kinds, times, run] :
       {std::tuple{32924, kBoth, false, &RunRangeManager}, std::tuple{32923, kBoth, false, &RunCursorManager},
        std::tuple{33382, kBoth, false, &RunCursorManager}, std::tuple{33070, kPhysical, false, &SetCursorsOnSilence},
        std::tuple{33061, kVirtual, false, +[](ProjektInfo*) { RunObjectLockDefinition(); }},
        std::tuple{33159, kBoth, true, &RunSetPauseLength}})
    t.On(id, [p, run = run](int) { run(p); }, ready(kinds, times));
  // Multiple copies and Move Objects work on the selected objects: greyed
  // without one, as their windows are until they exist.
  for (const auto& [id, run] : {std::pair{33023, +[](ProjektInfo* q) { DuplicateObjectsMultiple(q); }},
                                std::pair{33144, +[](ProjektInfo* q) { MoveObjectsTo(q); }}})
    t.On(id, [p, run = run](int) { run(p); }, [p](CmdUI& ui) {
      if (p->pi_Kind == PROJEKT_VIRTUAL && service::IsInstalled(EditObjectDialogs::kArea))
        UpdateSelectedObjects(p, ui);
      else
        ui.Enable(false);
    });
  // Special > Append Projects: the next project activated is appended.
  Add(t, p, 33058, kBoth, StartAppendProjekt);
  // Object menu: what works on the selected objects waits for a selection.
  Rule(t, p, 32819, [](ProjektInfo* q) { DeleteObjects(q, 1); }, UpdateSelectedObjects);
  Add(t, p, 32864, kVirtual, [](ProjektInfo* q) { DeleteObjects(q, 0); });
  Rule(t, p, 32939, DuplicateObjects, UpdateSelectedObjects);
  Rule(t, p, 32815, LockObjects, UpdateSelectedObjects);
  Rule(t, p, 32817, UnlockObjects, UpdateSelectedObjects);
  Add(t, p, 32941, kVirtual, SwitchObjectSelection);
  Rule(t, p, 32812, GroupObjects, UpdateSelectedObjects);
  Rule(t, p, 32813, UngroupObjects, UpdateSelectedObjects);
  // The hotspot goes where the selection is a single position.
  Rule(t, p, 32818, SetObjectHotspot, [](ProjektInfo* q, CmdUI& ui) {
    UpdateAvailable(CountSelectedObjects(q) != 0 && q->pi_RangeInfo.ri_Left == q->pi_RangeInfo.ri_Right, ui);
  });
  // The colour dialogs open on black.
  Rule(t, p, 32910, [](ProjektInfo* q) {
    if (auto c = Ui().ChooseColor(0)) SetObjectBackgroundColor(q, *c);
  }, UpdateSelectedObjects);
  Rule(t, p, 32933, [](ProjektInfo* q) {
    if (auto c = Ui().ChooseColor(0)) SetObjectForegroundColor(q, *c);
  }, UpdateSelectedObjects);
  Add(t, p, 32940, kVirtual, SelectObjectsInRange);
  Add(t, p, 32942, kVirtual, SplitObjects);
  Rule(t, p, 33235, [](ProjektInfo* q) { TrimObjects(q); }, UpdateSelectedObjects);
  Rule(t, p, 32810, [](ProjektInfo* q) { CopyObjectsToClip(q); }, UpdateSelectedObjects);
  Rule(t, p, 32811, [](ProjektInfo* q) { CutObjectsToClip(q); }, UpdateSelectedObjects);
  Add(t, p, 32814, kVirtual, [](ProjektInfo* q) { InsertClipObjects(q); });
  // Range > Object Lasso: the next press in the VIP draws a lasso.
  t.On(33041, [p](int) {
    if (p->pi_Kind == PROJEKT_VIRTUAL) DragState().lassoPending = true;
  }, [p](CmdUI& ui) { ui.Enable(p->pi_Kind == PROJEKT_VIRTUAL && !DragState().lassoPending); });
  // The object pop-up (Object2): the selected stretch of the selected tracks.
  // Its Copy has an id of its own: the mouse mode Zoom has the pop-up's old one.
  const auto vipRange = [p](CmdUI& ui) { UpdateVirtualRange(p, ui); };
  t.On(33295, [p](int) { DeleteVipRange(p, 0, 1); }, vipRange);
  t.On(33298, [p](int) { CutVipRangeToClip(p, 0, 1); }, vipRange);
  t.On(33302, [p](int) { CopyVipRangeToClip(p, 0); }, vipRange);
  t.On(33300, [p](int) { PasteVipClip(p, 0, 0); }, vipRange);
  t.On(33301, [p](int) { PasteVipClip(p, 0, 1); }, vipRange);
  t.On(32994, [p](int) { BuildLoopObject(p); }, [p](CmdUI& ui) { UpdateSelectedObjects(p, ui); });
  // The object editors, fades and original positions (and Edit > Crossfade).
  FillVipEditorCommands(p, t);
  // The colour pop-up: twenty colours for the selected objects (greyed
  // without one), and the switch between foreground and background.
  for (int i = 0; i < 20; ++i)
    t.On(33110 + i, [p, i](int) { ColourSelectedObjects(p, ObjectCommandColour(i)); },
         [p](CmdUI& ui) { UpdateSelectedObjects(p, ui); });
  t.On(33131, [](int) { ColourTargetForeground() = !ColourTargetForeground(); },
       [](CmdUI& ui) { ui.SetCheck(ColourTargetForeground() ? 1 : 0); });
  // Range > Range Length to > 1, 2, 4, 8, 16 Beats.
  for (int n = 0; n < 5; ++n) t.On(33072 + n, [p, n](int) { SetRangeLengthInBeats(p, 1 << n); });
  // The keys of the objects without a menu item: duplicate and delete.
  Both(t, p, 33132, [](ProjektInfo* q) { CopyRangeToClip(q); },
       [](ProjektInfo* q) { DuplicateSelectedObjectsShifted(q); });
  // A read-only project loses no data through a key Edit > Delete refuses.
  Both(t, p, 33133, [](ProjektInfo* q) {
    if (CheckWritable(q)) DeleteRange(q, 61378);
  }, [](ProjektInfo* q) { DeleteObjects(q, 1); });
}
