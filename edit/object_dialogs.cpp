/*
 * Holds the values and rules of four dialogs and carries out their results on the project or the
 * settings. A command checks its project, fills a value object, has EditObjectDialogs run the
 * window on it and, unless that returns false, hands the values to an Apply function. The two
 * object edits test their limits before touching a record, then raise the change counter and make
 * one undo level. TimeValue converts between samples and the text of each unit, so the dialogs
 * themselves reckon in samples alone.
 */
#include "edit/object_dialogs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "edit/document_objects.h"
#include "edit/services/object_dialogs.h"
#include "edit/time_text.h"
#include "edit/snap.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/fixup.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/vipinsert.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "view/formats.h"

namespace {

constexpr int kNumberField = 263;

// The selected objects of a track are gathered before fn sees the first one. So fn may insert into
// the same track without the walk meeting its new records, which would otherwise be copied again.
template <class Fn>
void ForEachSelected(ProjektInfo* p, Fn fn) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    std::vector<PlayListEntry*> selected;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) selected.push_back(o);
    for (PlayListEntry* o : selected) fn(t, o);
  }
}

int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---- time fields

std::string TimeValue::Text(int unit) const {
  switch (unit) {
    case kTimeSamples: return FormatGroupedNumber(samples);
    case kTimeMs: return FormatMilliseconds(projekt, samples);
    case kTimeSmpte: return FormatSMPTE(projekt, samples);
    default: return FormatBarsBeats(projekt, samples, length ? 1 : 0);
  }
}

int64_t TimeValue::Read(int unit, const std::string& text) const {
  switch (unit) {
    case kTimeSamples: return edit::DigitTextToLong(text);
    case kTimeMs: return edit::MsTextToSamples(projekt, text);
    case kTimeSmpte: return edit::SmpteTextToSamples(projekt, text);
    default: return edit::BarsTextToSamples(projekt, text, length ? 1 : 0);
  }
}

// ---- Multiple Object Copy

CMultipleObjectCopy::CMultipleObjectCopy(ProjektInfo* vip) : vip_(vip) {
  // The extent starts inside out, s at the far end and e at 0, so that the first selected object
  // can set both. DuplicateObjectsMultiple lets no VIP without a selected object come this far.
  int32_t s = vip->pi_Size, e = 0;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    edit::GetSelectedObjectsExtent(t, &s, &e);
  start_ = s;
  delta_ = e - s;
  duration_ = int64_t{number_} * delta_;
}

void CMultipleObjectCopy::SetNumber(int32_t n) {
  number_ = n;
  duration_ = int64_t{number_} * delta_;
}

void CMultipleObjectCopy::SetDelta(int64_t delta) {
  delta_ = ClampToInt32(delta);
  duration_ = int64_t{number_} * delta_;
}

void CMultipleObjectCopy::SetDuration(int64_t duration) {
  // duration_ keeps what was given although the division drops the remainder: 1000 with number 3
  // gives a delta of 333, and the duration stays 1000 instead of becoming 999.
  duration_ = duration;
  // Without a number of at least one there is nothing to divide by; OK
  // refuses that number anyway.
  if (number_ >= 1) delta_ = ClampToInt32(duration / number_);
}

std::optional<FieldPrompt> CMultipleObjectCopy::ReadNumber(const std::string& text) {
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number. Blanks after the digits are skipped: "12 " is read as 12, while "12a" stops at
  // the letter and is refused.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (text.empty() || !end || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    return FieldPrompt{kNumberField, kPromptInteger};
  SetNumber(static_cast<int32_t>(v));
  return std::nullopt;
}

std::optional<FieldPrompt> CMultipleObjectCopy::Check() const {
  // Comes first because the bound offered below divides by number_. For start 1000, number 3 and
  // delta -400 the last copy would lie at -200, so the prompt offers -333 as the lowest delta: 3 *
  // 333 is 999 and still fits.
  if (number_ < 1) return FieldPrompt{kNumberField, PromptIntegerBetween(1, INT32_MAX)};
  // The leftmost copy lies at s + n * delta when the copies go left.
  if (delta_ < 0 && start_ + int64_t{number_} * delta_ < 0)
    return FieldPrompt{kTimeFieldIds[kTimeSamples], PromptIntegerBetween(-(start_ / number_), INT32_MAX)};
  return std::nullopt;
}

int ApplyMultipleObjectCopy(ProjektInfo* vip, int32_t s, int32_t n, int32_t delta) {
  if (!vip || n < 1) return 0;
  // Leaves one delta of room behind the last copy. With s 1000, n 2 and delta 500 the second copy
  // of the extent ends at 2500 and the VIP at 3000. The product is formed in 64 bits, as number
  // and delta may both be large.
  const int64_t end = int64_t{s} + (int64_t{n} + 2) * delta;
  if (end > kMaxProjektSamples) {
    MessageBoxId(183, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // Only copies going left can fall below 0, so a positive delta adds nothing here. Check has
  // already prompted for this in the dialog; the test guards direct callers.
  if (s + int64_t{n} * std::min(delta, 0) < 0) return 0;
  const int g = GetFreeGroupNumber();
  struct Grouped {
    PlayListEntry* object;
    uint16_t group, prevGroup;
  };
  struct Copy {
    SampleInfo* track;
    PlayListEntry* copy;
  };
  std::vector<Grouped> grouped;
  std::vector<Copy> copies;
  bool exhausted = false;
  ForEachSelected(vip, [&](SampleInfo* t, PlayListEntry* o) {
    if (exhausted) return;
    // The old group numbers are saved before they are overwritten, for the way back when a copy
    // cannot be made.
    grouped.push_back({o, o->ple_Group, o->ple_PrevGroup});
    o->ple_PrevGroup = o->ple_Group;
    o->ple_Group = static_cast<uint16_t>(g);
    // k is 64 bits wide so that k * delta cannot overflow before the cast; an n of INT32_MAX would
    // also carry an int counter past its end. The limits tested above keep the shift itself within
    // int32_t.
    for (int64_t k = 1; k <= n; ++k) {
      PlayListEntry* c = CopyObjectRecord(o);
      if (!c) {
        exhausted = true;
        return;
      }
      const int32_t shift = static_cast<int32_t>(k * delta);
      c->ple_Position += shift;
      c->ple_EndPosition += shift;
      c->ple_Group = static_cast<uint16_t>(g);
      c->ple_PrevGroup = 0;
      c->ple_Flags &= ~(PLE_SELECTED | PLE_HANDLESSHOWN);
      InsertObjectSorted(c, t);
      copies.push_back({t, c});
    }
  });
  if (exhausted) {
    // Half the copies would be a change nobody can undo as one step.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) DeleteObject(it->track, it->copy);
    for (const Grouped& o : grouped) {
      o.object->ple_Group = o.group;
      o.object->ple_PrevGroup = o.prevGroup;
    }
    return 0;
  }
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Group == g) o->ple_Flags |= PLE_SELECTED;
  const int32_t oldLength = vip->pi_Size;
  // For copies going left, end lies left of s, and the VIP is not shortened to it.
  if (end > oldLength) {
    // The copies insert no time: the time line grows at its end, and what
    // lies inside it (markers, ranges, curve points) stays where it is.
    vip->pi_Size = static_cast<int32_t>(end);
    AdjustPositionsAfterEdit(vip, oldLength, oldLength, vip->pi_Size, EDITKIND_INSERT, 1.0, 1);
  }
  vip->pi_Changes++;
  CreateUndoProjekt(vip);
  RedrawProjekt(vip);
  return 1;
}

int DuplicateObjectsMultiple(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL || !FindFirstSelectedObject(vip)) return 0;
  CMultipleObjectCopy dialog(vip);
  if (!Service<EditObjectDialogs>::Get().RunMultipleObjectCopy(dialog)) return 0;
  return ApplyMultipleObjectCopy(vip, dialog.Start(), dialog.Number(), dialog.Delta());
}

// ---- Lock Definitions

CObjectLock CObjectLock::FromSettings() {
  const uint32_t f = TheSettings.Flags;
  // The values are matched by position, so their order must stay that of the members in
  // CObjectLock: length, move, fade, volume.
  return {(f & LOCKDEF_NOLENGTH) != 0, (f & LOCKDEF_NOMOVE) != 0, (f & LOCKDEF_NOFADE) != 0,
          (f & LOCKDEF_NOVOLUME) != 0};
}

void CObjectLock::Apply() const {
  // Starts from the settings word as it is now, not as it was when the dialog opened, so that
  // another flag changed in the meantime survives.
  uint32_t f = TheSettings.Flags & ~(LOCKDEF_NOLENGTH | LOCKDEF_NOMOVE | LOCKDEF_NOFADE | LOCKDEF_NOVOLUME);
  if (noLength) f |= LOCKDEF_NOLENGTH;
  if (noMove) f |= LOCKDEF_NOMOVE;
  if (noFade) f |= LOCKDEF_NOFADE;
  if (noVolume) f |= LOCKDEF_NOVOLUME;
  TheSettings.Flags = f;
}

void RunObjectLockDefinition() {
  CObjectLock dialog = CObjectLock::FromSettings();
  if (Service<EditObjectDialogs>::Get().RunObjectLock(dialog)) dialog.Apply();
}

// ---- Move Objects

int ApplyMoveObjects(ProjektInfo* vip, int64_t t) {
  if (!vip) return 0;
  t = std::max<int64_t>(t, 0);
  // -1 stands for no selected object; a selected object of length 0 still raises it to 0 and is
  // moved.
  int64_t longest = -1;
  ForEachSelected(vip, [&](SampleInfo*, PlayListEntry* o) {
    longest = std::max<int64_t>(longest, int64_t{o->ple_EndPosition} - o->ple_Position);
  });
  if (longest < 0) return 0;
  // All objects get the same start, so the longest one has the largest end and one test covers
  // them all. It comes before any object is taken out, which leaves a refused move without a
  // trace.
  if (t + longest > kMaxProjektSamples) {
    MessageBoxId(183, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  bool moved = false;
  int32_t lastEnd = 0;
  for (auto* track = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); track; track = NextEntry(track)) {
    // Taken out of the track first, so that each goes back to its sorted place.
    std::vector<PlayListEntry*> taken;
    for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o;) {
      // The next entry is read before RemoveNode unlinks this one.
      PlayListEntry* next = NextEntry(o);
      if (o->ple_Flags & PLE_SELECTED) {
        RemoveNode(o);
        track->si_Objects.count--;
        taken.push_back(o);
      }
      o = next;
    }
    for (PlayListEntry* o : taken) {
      // The length has to be taken before the position is overwritten, since the new end is
      // reckoned from it.
      const int32_t length = o->ple_EndPosition - o->ple_Position;
      if (o->ple_Position != t) moved = true;
      o->ple_Position = static_cast<int32_t>(t);
      o->ple_EndPosition = static_cast<int32_t>(t) + length;
      lastEnd = std::max(lastEnd, o->ple_EndPosition);
      InsertObjectSorted(o, track);
    }
  }
  vip->pi_Size = std::max(vip->pi_Size, lastEnd);
  RedrawProjekt(vip);
  // When all objects started at t already, no change is counted and no undo level made.
  if (!moved) return 0;
  vip->pi_Changes++;
  CreateUndoProjekt(vip);
  return 1;
}

int MoveObjectsTo(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return 0;
  PlayListEntry* first = FindFirstSelectedObject(vip);
  if (!first) return 0;
  TimeValue start{vip, first->ple_Position, false};
  if (!Service<EditObjectDialogs>::Get().RunMoveObjects(start)) return 0;
  return ApplyMoveObjects(vip, start.samples);
}

// ---- Set Pause Time

void RunSetPauseLength(ProjektInfo* p) {
  if (!p) return;
  TimeValue pause{p, TheSettings.CDPauseInSamples, false};
  if (!Service<EditObjectDialogs>::Get().RunPauseLength(pause)) return;
  // The dialog works in 64 bits and may hand back a negative or huge value; -5 is stored as 0.
  TheSettings.CDPauseInSamples = static_cast<int32_t>(std::clamp<int64_t>(pause.samples, 0, INT32_MAX));
}
