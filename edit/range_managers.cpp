/*
 * Backs two list dialogs, one for a project's ranges and one for its cursors, by walking the
 * project's linked lists and mirroring them as text lines. Choosing a line makes its entry the
 * project's current one; typing, boxes and the ISRC field then write into that current entry, not
 * into one looked up from the line. remembered_ says which line belongs to it, so a new name can
 * replace a single line without a refill. Line numbers equal list positions, so whatever adds or
 * removes entries must bring the lines back into step.
 */
#include "edit/range_managers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/project/cdmarkers.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "view/formats.h"
#include "view/services/play.h"
#include "view/zoom.h"

namespace {

// The play option word's bit for playing the selection once (the engine's).
constexpr uint32_t kPlayOnceOption = 0x8;

// Walks from the head of the list. A negative index and one behind the last entry both give null,
// which the callers take as no such line.
PlayListEntry* EntryAt(CountedList& list, int index) {
  if (index < 0) return nullptr;
  auto* e = FirstEntry<PlayListEntry>(&list.list);
  for (int i = 0; e && i < index; ++i) e = NextEntry(e);
  return e;
}

// Compares addresses, not names, so two entries with the same name stay apart. A null entry or one
// that is not in the list gives -1.
int IndexOf(CountedList& list, const PlayListEntry* entry) {
  int i = 0;
  for (auto* e = FirstEntry<PlayListEntry>(&list.list); e; e = NextEntry(e), ++i)
    if (e == entry) return i;
  return -1;
}

// Clears the whole field before copying, so nothing of a longer old name stays behind a shorter
// new one. Of a text of 40 characters the first 29 are stored.
void StoreName(char* field, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), kEntryNameChars);
  std::memset(field, 0, kPleNameSize);
  std::memcpy(field, text.data(), n);
}

}  // namespace

// ---- Range Manager

CRangeManager::CRangeManager(ProjektInfo* projekt) : projekt_(projekt) {}

// Leaves selected_ and remembered_ alone, so a caller whose list has changed must set them again
// afterwards.
void CRangeManager::Fill() {
  lines_.clear();
  for (auto* r = FirstEntry<PlayListEntry>(&projekt_->pi_Ranges.list); r; r = NextEntry(r))
    lines_.push_back(r->ple_Name);
}

void CRangeManager::Show() {
  remembered_ = 0;
  selected_ = -1;
  Fill();
  // A current range that is not in the list counts as none: no line is selected and its name is
  // not read.
  const int current = IndexOf(projekt_->pi_Ranges, projekt_->pi_CurrentRange);
  if (current >= 0) {
    selected_ = remembered_ = current;
    name_ = projekt_->pi_CurrentRange->ple_Name;
  }
}

void CRangeManager::SelectLine(int line) {
  PlayListEntry* r = EntryAt(projekt_->pi_Ranges, line);
  // A line outside the list leaves the earlier selection and name as they were.
  if (!r) return;
  remembered_ = selected_ = line;
  SelectEntryRange(projekt_, r);
  name_ = r->ple_Name;
}

void CRangeManager::NameTyped(const std::string& text) {
  if (guard_) return;
  PlayListEntry* r = projekt_->pi_CurrentRange;
  if (!r) return;
  StoreName(r->ple_Name, text);
  // The field keeps the text as typed, even beyond 29 characters, while the entry and its line
  // hold the cut name.
  name_ = text;
  // The check is needed even for index 0, since remembered_ is 0 when the list is empty.
  if (remembered_ >= 0 && remembered_ < static_cast<int>(lines_.size())) {
    lines_.erase(lines_.begin() + remembered_);
    lines_.insert(lines_.begin() + remembered_, r->ple_Name);
    selected_ = remembered_;
  }
}

void CRangeManager::DeleteDefinition() {
  PlayListEntry* r = projekt_->pi_CurrentRange;
  if (!r) return;
  DeleteRangeEntry(projekt_, r);
  // No other range takes its place, so typing or a second delete does nothing until a range is
  // current again.
  projekt_->pi_CurrentRange = nullptr;
  if (remembered_ >= 0 && remembered_ < static_cast<int>(lines_.size())) lines_.erase(lines_.begin() + remembered_);
  selected_ = -1;
  name_.clear();
}

bool CRangeManager::NewRange(const char* name) {
  if (!name) return false;
  PlayListEntry* r = StoreRange(projekt_, 12, name);
  if (!r) return false;
  // The list is read again and the new entry looked up in it, so nothing here depends on where
  // StoreRange puts it.
  Fill();
  selected_ = remembered_ = IndexOf(projekt_->pi_Ranges, r);
  name_ = r->ple_Name;
  return true;
}

void CRangeManager::Play(bool once) {
  ProjektInfo* p = CurrentProjekt;
  if (!p) return;
  // Replaces the whole option word, so other option bits are cleared too. It is written before the
  // engine is toggled and acts on the current project, not on a manager's own.
  p->pi_PlayOptions = once ? kPlayOnceOption : 0;
  EngineTogglePlay(p, 0);
}

// ---- Marker / CD Index Manager

std::string CursorLine(ProjektInfo* p, const PlayListEntry* c) {
  // Stays empty for a plain cursor; the line then begins with its tab, which keeps position and
  // name in their columns.
  char label[32] = "";
  if (c->ple_Flags & CURSOR_CDTRACK) std::snprintf(label, sizeof label, "T:%2ld", static_cast<long>(c->ple_LevelHigh));
  // Overwrites the track label when both flags are set. High level 3 gives "T: 3" for a track;
  // with low level 2 a subindex gives "S: 3  2".
  if (c->ple_Flags & CURSOR_CDSUBINDEX)
    std::snprintf(label, sizeof label, "S:%2ld %2ld", static_cast<long>(c->ple_LevelHigh),
                  static_cast<long>(c->ple_LevelLow));
  return std::string(label) + "\t" + FormatSMPTE(p, c->ple_StartSample) + "\t" + c->ple_Name;
}

CMarkerManager::CMarkerManager(ProjektInfo* projekt) : projekt_(projekt) {}

void CMarkerManager::Fill() {
  lines_.clear();
  for (auto* c = FirstEntry<PlayListEntry>(&projekt_->pi_Cursors.list); c; c = NextEntry(c))
    lines_.push_back(CursorLine(projekt_, c));
}

void CMarkerManager::ShowCursorFields(const PlayListEntry* c) {
  if (!c) {
    copyProt_ = preemphasis_ = copyGen_ = false;
    isrc_.clear();
    return;
  }
  copyProt_ = (c->ple_Flags & CURSOR_CDCOPYPROT) != 0;
  preemphasis_ = (c->ple_Flags & CURSOR_CDPREEMPHASIS) != 0;
  copyGen_ = (c->ple_Flags & CURSOR_CDCOPYGEN) != 0;
  // The length is bounded by the field size because a code that fills the field would have no
  // closing zero.
  isrc_.assign(c->ple_ISRC, strnlen(c->ple_ISRC, kPleISRCSize));
}

void CMarkerManager::SelectCurrent() {
  selected_ = IndexOf(projekt_->pi_Cursors, projekt_->pi_CurrentCursor);
  // Without a current cursor the remembered line stays as it was.
  if (selected_ >= 0) remembered_ = selected_;
}

void CMarkerManager::Show() {
  remembered_ = 0;
  Fill();
  SelectCurrent();
  if (PlayListEntry* c = projekt_->pi_CurrentCursor) name_ = c->ple_Name;
  const PlayListEntry* shown = projekt_->pi_CurrentCursor;
  // With no current cursor the boxes and the ISRC come from the last one in the list, without
  // making it current. Apply to All would start from these values.
  if (!shown) shown = LastEntry<PlayListEntry>(&projekt_->pi_Cursors.list);
  ShowCursorFields(shown);
}

void CMarkerManager::SelectLine(int line) {
  PlayListEntry* c = EntryAt(projekt_->pi_Cursors, line);
  if (!c) return;
  remembered_ = selected_ = line;
  SelectCursorEntry(projekt_, c);
  name_ = c->ple_Name;
  ShowCursorFields(c);
}

void CMarkerManager::DoubleClickLine(int line) {
  PlayListEntry* c = EntryAt(projekt_->pi_Cursors, line);
  SampleInfo* first = GetTrack(projekt_, 0);
  if (!c || !first) return;
  // The display number is forced into the valid range before it picks a section: -1 becomes 0.
  const int display = std::clamp(projekt_->pi_ActiveDisplay, 0, kDisplays - 1);
  CenterSection(projekt_, TrackSection(first, display), c->ple_StartSample);
}

void CMarkerManager::NameTyped(const std::string& text) {
  if (guard_) return;
  PlayListEntry* c = projekt_->pi_CurrentCursor;
  if (!c) return;
  StoreName(c->ple_Name, text);
  name_ = text;
  if (remembered_ >= 0 && remembered_ < static_cast<int>(lines_.size())) {
    // The whole line is built again because the name shares it with the CD label and the position.
    lines_[remembered_] = CursorLine(projekt_, c);
    selected_ = remembered_;
  }
  ShowCursorFields(c);
  RedrawCursorBar(projekt_);
}

void CMarkerManager::SetBit(uint32_t bit, bool on) {
  PlayListEntry* c = projekt_->pi_CurrentCursor;
  // Without a current cursor only the box itself has changed, which ApplyToAll still reads.
  if (!c) return;
  if (on)
    c->ple_Flags |= bit;
  else
    c->ple_Flags &= ~bit;
}

void CMarkerManager::SetCopyProtection(bool on) {
  copyProt_ = on;
  SetBit(CURSOR_CDCOPYPROT, on);
}
void CMarkerManager::SetPreemphasis(bool on) {
  preemphasis_ = on;
  SetBit(CURSOR_CDPREEMPHASIS, on);
}
void CMarkerManager::SetCopyGeneration(bool on) {
  copyGen_ = on;
  SetBit(CURSOR_CDCOPYGEN, on);
}

void CMarkerManager::ISRCLeft(const std::string& text) {
  isrc_ = text.substr(0, kISRCChars);
  PlayListEntry* c = projekt_->pi_CurrentCursor;
  if (!c) return;
  // Clearing first removes the tail of a longer old code; the copy is at most 15 characters
  // because isrc_ was cut above.
  std::memset(c->ple_ISRC, 0, kPleISRCSize);
  std::memcpy(c->ple_ISRC, isrc_.data(), isrc_.size());
}

void CMarkerManager::ApplyToAll() {
  const uint32_t bits = CURSOR_CDCOPYPROT | CURSOR_CDPREEMPHASIS | CURSOR_CDCOPYGEN;
  const uint32_t set = (copyProt_ ? CURSOR_CDCOPYPROT : 0) | (preemphasis_ ? CURSOR_CDPREEMPHASIS : 0) |
                       (copyGen_ ? CURSOR_CDCOPYGEN : 0);
  // Clears the three bits and then sets the ticked ones, so an unticked box also removes its bit
  // everywhere. Other flags, such as the track and subindex marks, are kept.
  for (auto* c = FirstEntry<PlayListEntry>(&projekt_->pi_Cursors.list); c; c = NextEntry(c))
    c->ple_Flags = (c->ple_Flags & ~bits) | set;
}

void CMarkerManager::DeleteDefinition() {
  PlayListEntry* c = projekt_->pi_CurrentCursor;
  if (!c) return;
  // The successor is found while c is still in the list, and becomes current before c goes.
  // Deleting the last cursor leaves none current.
  if (PlayListEntry* next = NextEntry(c)) {
    SelectCursorEntry(projekt_, next);
  } else {
    projekt_->pi_CurrentCursor = nullptr;
    name_.clear();
  }
  DeleteCursorEntry(projekt_, c);
  if (remembered_ >= 0 && remembered_ < static_cast<int>(lines_.size())) lines_.erase(lines_.begin() + remembered_);
  // Comes before Fill, since the lines print the numbers held in the entries.
  model::RenumberCDMarkers(projekt_);
  Fill();
  SelectCurrent();
  // The line selected now is the cursor the fields show.
  if (PlayListEntry* current = projekt_->pi_CurrentCursor) {
    name_ = current->ple_Name;
    ShowCursorFields(current);
  }
  RedrawCursorBar(projekt_);
}

bool CMarkerManager::NewMarker(const char* name) {
  if (!name) return false;
  PlayListEntry* c = StoreCursor(projekt_, 12, 0, name);
  if (!c) return false;
  Fill();
  selected_ = remembered_ = IndexOf(projekt_->pi_Cursors, c);
  name_ = c->ple_Name;
  ShowCursorFields(c);
  RedrawCursorBar(projekt_);
  return true;
}

void CMarkerManager::DeleteAllMarkers() {
  // remembered_ may keep its value: with no lines left, its bounds check fails wherever it is
  // used.
  lines_.clear();
  selected_ = -1;
  name_.clear();
  DeleteCursorsInSpan(projekt_, 0, projekt_->pi_Size, nullptr);
}
