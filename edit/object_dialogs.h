#pragma once
// The four small object and CD dialogs behind their commands, without any
// window: Duplicate Objects multiple (dialog 162), Lock Definitions (170),
// Move Objects (1552) and Set Pause Time (1555). The windows (edit/ui) show
// what these hold and hand back what the user typed; the commands run them
// through edit/services/object_dialogs.h. ui thread.
#include <cstdint>
#include <optional>
#include <string>

#include "edit/bar_snap.h"  // FieldPrompt

struct ProjektInfo;

// The four units a time field group shows, left to right, with the control
// ids of the first group (the second group of dialog 162 has 213..216).
enum TimeUnit { kTimeSamples = 0, kTimeMs = 1, kTimeSmpte = 2, kTimeBars = 3 };
constexpr int kTimeFieldIds[4] = {205, 206, 207, 211};
constexpr int kSecondTimeFieldIds[4] = {213, 214, 215, 216};

// A length or a position shown in four units at once: samples grouped by
// dots, milliseconds, SMPTE and bars (lengths count bars and beats from 0,
// positions from 1). A field that loses the focus is read back with the
// reader of its unit.
struct TimeValue {
  ProjektInfo* projekt;
  int64_t samples;
  bool length;
  std::string Text(int unit) const;
  // The field's text read back to samples.
  int64_t Read(int unit, const std::string& text) const;
};

// Dialog 162.
class CMultipleObjectCopy {
 public:
  // The selected objects' extent [s, e]: delta e - s, ten copies.
  explicit CMultipleObjectCopy(ProjektInfo* vip);
  ProjektInfo* Projekt() const { return vip_; }
  int32_t Start() const { return start_; }
  int32_t Number() const { return number_; }
  int32_t Delta() const { return delta_; }
  int64_t Duration() const { return duration_; }
  // A new number or delta keeps the other and gives the duration; a new
  // duration keeps the number and gives the delta (a remainder is dropped).
  void SetNumber(int32_t n);
  void SetDelta(int64_t delta);
  void SetDuration(int64_t duration);
  // The number field's text; a text that is no integer is refused.
  std::optional<FieldPrompt> ReadNumber(const std::string& text);
  TimeValue DeltaTime() const { return {vip_, delta_, true}; }
  TimeValue DurationTime() const { return {vip_, duration_, true}; }
  // OK's check, the dialog staying open on a prompt: a number below 1 (a
  // duration is divided by it), a delta that puts a copy before 0.
  std::optional<FieldPrompt> Check() const;

 private:
  ProjektInfo* vip_;
  int32_t start_ = 0;
  int32_t number_ = 10;
  int32_t delta_ = 0;
  int64_t duration_ = 0;
};

// The copies: every selected object n times, copy k shifted by k * delta, all
// of one new group and selected with their originals; the VIP grows at its
// end to s + (n + 2) * delta, nothing inside it moving. Refused with message 183 and nothing changed when that
// end lies beyond the longest project; when no record can be had every copy
// goes again and the groups are as they were. 1 when done.
int ApplyMultipleObjectCopy(ProjektInfo* vip, int32_t start, int32_t number, int32_t delta);
// Object > Cutting Objects > Duplicate Objects multiple...: nothing without a
// selected object.
int DuplicateObjectsMultiple(ProjektInfo* vip);

// Dialog 170: the four lock definition bits of the settings word.
struct CObjectLock {
  bool noLength, noMove, noFade, noVolume;
  static CObjectLock FromSettings();
  // Writes the four bits back, the other bits of the word kept.
  void Apply() const;
};
// Object > Lock Objects > Lock Definitions...
void RunObjectLockDefinition();

// Dialog 1552. Every selected object starts at t (below 0: 0), keeping its
// length and track; the VIP grows to the largest new end. A change raises the
// change counter and makes one undo level. Refused with message 183 when an
// end would lie beyond the longest project. 1 when an object moved.
int ApplyMoveObjects(ProjektInfo* vip, int64_t t);
// Object > Move Objects..: nothing without a selected object; the field opens
// with the first selected object's start.
int MoveObjectsTo(ProjektInfo* vip);

// Tools > CD > Set Pause Time...: the CD pause length in samples (0 at least).
void RunSetPauseLength(ProjektInfo* projekt);

// The longest project in samples.
constexpr int64_t kMaxProjektSamples = int64_t{1} << 30;
