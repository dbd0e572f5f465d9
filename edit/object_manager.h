#pragma once
// The object dialogs of a VIP without windows: the Object Manager (dialog
// 144), a list of every object in time order whose selection the objects
// follow, with a search; Object > Objectname... (dialog 121); and the two
// object draw modes of View > VIP Display Mode > Definition... (dialog 122).
// The windows in edit/ui run over these (edit/services/vip_editors.h).
// ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct PlayListEntry;

class ObjectManager {
 public:
  struct Line {
    PlayListEntry* object;
    std::string text;  // position (SMPTE), tab, source project, tab, name
  };
  // Every object of every track, in ascending position; objects at the same
  // position in the order met (tracks in order, objects in list order).
  explicit ObjectManager(ProjektInfo* vip);

  ProjektInfo* Projekt() const { return vip_; }
  const std::vector<Line>& Lines() const { return lines_; }
  // Which lines are selected: those whose objects are.
  std::vector<bool> Selection() const;
  // The list's selection changed: every object takes its line's state and
  // the handles are drawn again. Only the selection changes, so the VIP
  // counts no change.
  void SelectionChanged(const std::vector<bool>& selected);
  // A double-click on a line: the first track's active section is centred
  // on the object.
  void DoubleClick(int line);
  // Search...: the objects whose lines hold the text (at most 29 characters,
  // letters a to z taken as upper case) are selected, all others not; gives
  // the lines' new selection.
  std::vector<bool> Search(const std::string& text);

 private:
  ProjektInfo* vip_;
  std::vector<Line> lines_;
};

// Tools > Object Manager...: the dialog over the VIP (nothing for a
// physical project).
void RunObjectManager(ProjektInfo* projekt);
// Object > Objectname...: every selected object of a track that is not
// locked gets the name typed; OK redraws, counts one change and makes an
// undo level, even with nothing selected. Cancel changes nothing.
void RenameObjects(ProjektInfo* projekt);

// The switches of dialog 122, one column per draw-mode word, in the order
// of kDrawModeBits.
constexpr int kDrawModeSwitches = 12;
extern const uint32_t kDrawModeBits[kDrawModeSwitches];
// The check boxes' control ids of draw mode 1 and 2, in the same order.
extern const int kDrawModeIds[2][kDrawModeSwitches];
// The "Active" radio pair: 134 draw mode 1, 133 draw mode 2.
constexpr int kActiveDrawMode1Id = 134, kActiveDrawMode2Id = 133;

struct DrawModeSwitches {
  bool mode[2][kDrawModeSwitches] = {};
  int active = -1;  // 0 draw mode 1, 1 draw mode 2, -1 none
};

// The switches as the two words and the project's mode set them.
DrawModeSwitches DrawModeSwitchesOf(uint32_t word1, uint32_t word2, int displayMode);
// The word with every switch of the column set or cleared; bits without a
// check box (WINFLAG_SLOTS) stay as they were.
uint32_t ApplyDrawModeColumn(uint32_t word, const bool (&column)[kDrawModeSwitches]);

// View > VIP Display Mode > Definition... (Shift+Tab): the dialog fills
// from "ObjectDef1" and "ObjectDef2" and the project's mode; OK writes the
// words back, gives the project (when there is one) the active mode and
// redraws every open project.
void EditVIPDisplayMode(ProjektInfo* projekt);
