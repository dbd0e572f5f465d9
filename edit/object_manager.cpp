/*
 * Lists the objects of a VIP for a dialog, renames objects, and edits the two global words of draw
 * mode switches. The manager builds its lines once, on construction, and afterwards works on the
 * objects through the pointers in them, so the objects must outlive it. Selection state is not
 * copied: it is read from and written to each object's flags. The rename and draw mode commands
 * ask through VipEditors() first and change nothing when that returns false.
 */
#include "edit/object_manager.h"

#include <cstring>

#include "edit/objects.h"
#include "edit/services/vip_editors.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "view/formats.h"
#include "view/redraw.h"
#include "view/zoom.h"

namespace {

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

// Folds only a to z; other bytes, such as accented letters, stay as they are and so must match
// exactly in a search.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

ObjectManager::ObjectManager(ProjektInfo* vip) : vip_(vip) {
  if (!vip) return;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      std::string text = FormatSMPTE(vip, o->ple_Position) + "\t" + (o->ple_Projekt ? o->ple_Projekt->pi_Name : "") +
                         "\t" + o->ple_Name;
      // Insertion keeps the lines sorted by position across tracks. The <= puts an object behind
      // those already listed at the same position, so ties stay in track order.
      auto at = lines_.begin();
      while (at != lines_.end() && at->object->ple_Position <= o->ple_Position) ++at;
      lines_.insert(at, Line{o, std::move(text)});
    }
}

std::vector<bool> ObjectManager::Selection() const {
  std::vector<bool> selected;
  for (const Line& l : lines_) selected.push_back((l.object->ple_Flags & PLE_SELECTED) != 0);
  return selected;
}

// Flags go by line index; if the vector is shorter than the list, the remaining objects keep their
// selection.
void ObjectManager::SelectionChanged(const std::vector<bool>& selected) {
  for (size_t i = 0; i < lines_.size() && i < selected.size(); ++i) {
    if (selected[i]) lines_[i].object->ple_Flags |= PLE_SELECTED;
    else lines_[i].object->ple_Flags &= ~PLE_SELECTED;
  }
  DrawObjectHandles(vip_);
}

void ObjectManager::DoubleClick(int line) {
  if (line < 0 || line >= static_cast<int>(lines_.size())) return;
  // The view is centred through the first track's section, whichever track holds the object.
  SampleInfo* first = GetTrack(vip_, 0);
  if (!first) return;
  CenterSection(vip_, TrackSection(first, vip_->pi_ActiveDisplay), lines_[line].object->ple_Position);
}

// Replaces the selection with the lines containing the text, ignoring case. The whole line is
// searched, so a time or project name matches too, and an empty text selects every line.
std::vector<bool> ObjectManager::Search(const std::string& text) {
  const std::string wanted = Upper(text.substr(0, kPleNameSize - 1));
  std::vector<bool> selected;
  for (const Line& l : lines_) selected.push_back(Upper(l.text).find(wanted) != std::string::npos);
  SelectionChanged(selected);
  return selected;
}

void RunObjectManager(ProjektInfo* p) {
  if (!IsVip(p)) return;
  ObjectManager manager(p);
  VipEditors().RunObjectManager(manager);
}

void RenameObjects(ProjektInfo* p) {
  if (!IsVip(p)) return;
  std::string name = "Object";
  if (!VipEditors().RunObjectName(name)) return;
  name = name.substr(0, kPleNameSize - 1);
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (!(t->si_TrackFlags & TRK_LOCKED)) ApplyObjectOperation(p, t, 0, 0, OBJOP_SET_NAME, name.c_str());
  RedrawProjekt(p);
  p->pi_Changes++;
  CreateUndoProjekt(p);
}

// Entry i is the bit of switch i in both columns, so the order here fixes what mode[0][i] and
// mode[1][i] mean.
const uint32_t kDrawModeBits[kDrawModeSwitches] = {
    WINFLAG_SAMPLE,  WINFLAG_HALVE,    WINFLAG_BACKGROUND,  WINFLAG_OBJECTNAME,    WINFLAG_PROJECTNAME, WINFLAG_GROUP,
    WINFLAG_HEADERS, WINFLAG_METERS,   WINFLAG_VERTICAL,    WINFLAG_CHANGEMOUSE,   WINFLAG_NEWOBJECTMODE, WINFLAG_FRAME};
const int kDrawModeIds[2][kDrawModeSwitches] = {{125, 148, 136, 126, 127, 128, 138, 298, 242, 244, 246, 248},
                                                {129, 149, 135, 130, 131, 132, 137, 299, 243, 245, 247, 249}};

DrawModeSwitches DrawModeSwitchesOf(uint32_t word1, uint32_t word2, int displayMode) {
  DrawModeSwitches s;
  for (int i = 0; i < kDrawModeSwitches; ++i) {
    s.mode[0][i] = (word1 & kDrawModeBits[i]) != 0;
    s.mode[1][i] = (word2 & kDrawModeBits[i]) != 0;
  }
  // Any display mode but 0 or 1 becomes -1, which EditVIPDisplayMode does not write back.
  s.active = displayMode == 0 || displayMode == 1 ? displayMode : -1;
  return s;
}

// Bits outside kDrawModeBits pass through unchanged.
uint32_t ApplyDrawModeColumn(uint32_t word, const bool (&column)[kDrawModeSwitches]) {
  for (int i = 0; i < kDrawModeSwitches; ++i) {
    if (column[i]) word |= kDrawModeBits[i];
    else word &= ~kDrawModeBits[i];
  }
  return word;
}

void EditVIPDisplayMode(ProjektInfo* p) {
  DrawModeSwitches s = DrawModeSwitchesOf(TheSettings.ObjectDef1, TheSettings.ObjectDef2, p ? p->pi_DisplayMode : -1);
  if (!VipEditors().RunObjectDrawMode(s)) return;
  TheSettings.ObjectDef1 = ApplyDrawModeColumn(TheSettings.ObjectDef1, s.mode[0]);
  TheSettings.ObjectDef2 = ApplyDrawModeColumn(TheSettings.ObjectDef2, s.mode[1]);
  if (p && (s.active == 0 || s.active == 1)) p->pi_DisplayMode = s.active;
  // The words are global settings, so the projects of both lists are redrawn, not just p.
  for (auto* q = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); q; q = NextEntry(q)) RedrawProjekt(q);
  for (auto* q = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); q; q = NextEntry(q)) RedrawProjekt(q);
}
