#pragma once
// The Range Manager and the Marker / CD Index Manager as their windows drive
// them: the lines of the list, the line selected, the name field and, for
// markers, the three CD boxes and the ISRC field. Every action changes the
// project at once; OK only closes. The window shows what these hold after
// each call and writes its name field only between BeginGuard and EndGuard,
// so that the change notification this causes is not taken for typing.
// ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct PlayListEntry;

constexpr int kEntryNameChars = 29;
constexpr int kISRCChars = 15;

// Dialog 112.
class CRangeManager {
 public:
  explicit CRangeManager(ProjektInfo* projekt);
  // The dialog shows: every range's name, the current range's line selected.
  void Show();
  // The user selects a line: its range becomes the selection and current.
  void SelectLine(int line);
  // The name field changed (ignored under the guard): the current range takes
  // the text (at most 29 characters) as its name, and its line follows.
  void NameTyped(const std::string& text);
  // Delete Definition: the current range goes.
  void DeleteDefinition();
  // New Range with the name the name dialog gave (null: Cancel, nothing).
  bool NewRange(const char* name);
  // Play Once (true) and Play Loop (false) of the current project.
  static void Play(bool once);

  const std::vector<std::string>& Lines() const { return lines_; }
  int SelectedLine() const { return selected_; }
  int RememberedIndex() const { return remembered_; }
  const std::string& NameField() const { return name_; }
  void BeginGuard() { guard_ = true; }
  void EndGuard() { guard_ = false; }

 private:
  void Fill();
  void SetName(const std::string& name);
  ProjektInfo* projekt_;
  std::vector<std::string> lines_;
  int selected_ = -1;
  int remembered_ = 0;
  std::string name_;
  bool guard_ = false;
};

// The line of a cursor in the marker list: CD label, SMPTE position and name
// joined by tabs.
std::string CursorLine(ProjektInfo* projekt, const PlayListEntry* cursor);

// Dialog 131.
class CMarkerManager {
 public:
  explicit CMarkerManager(ProjektInfo* projekt);
  void Show();
  void SelectLine(int line);
  // A double-click on a line centres the first track's active display on
  // its cursor; the selection stays. Outside the lines nothing happens.
  void DoubleClickLine(int line);
  void NameTyped(const std::string& text);
  // One of the three boxes clicked: its bit of the current cursor follows.
  void SetCopyProtection(bool on);
  void SetPreemphasis(bool on);
  void SetCopyGeneration(bool on);
  // The ISRC field lost the focus: at most 15 characters are kept.
  void ISRCLeft(const std::string& text);
  // Apply to All: every cursor takes the three bits as the boxes show them.
  void ApplyToAll();
  void DeleteDefinition();
  bool NewMarker(const char* name);
  void DeleteAllMarkers();

  const std::vector<std::string>& Lines() const { return lines_; }
  int SelectedLine() const { return selected_; }
  const std::string& NameField() const { return name_; }
  bool CopyProtection() const { return copyProt_; }
  bool Preemphasis() const { return preemphasis_; }
  bool CopyGeneration() const { return copyGen_; }
  const std::string& ISRC() const { return isrc_; }
  void BeginGuard() { guard_ = true; }
  void EndGuard() { guard_ = false; }

 private:
  void Fill();
  void ShowCursorFields(const PlayListEntry* cursor);
  void SetBit(uint32_t bit, bool on);
  void SelectCurrent();
  ProjektInfo* projekt_;
  std::vector<std::string> lines_;
  int selected_ = -1;
  int remembered_ = 0;
  std::string name_;
  bool copyProt_ = false, preemphasis_ = false, copyGen_ = false;
  std::string isrc_;
  bool guard_ = false;
};
