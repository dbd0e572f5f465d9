#pragma once
// The Take Manager (dialog 2107) without its window: for the first selected
// object of a VIP, the takes (ranges of the open physical projects) that
// could replace it, filtered and sorted by the option word, and Replace,
// which makes the object (and its stereo partner) play another take in
// place; Cancel puts back what was there. And the two commands over the
// objects' original positions. ui thread.
#include <cstdint>
#include <string>
#include <vector>

#include "model/base/pools.h"

struct ProjektInfo;
struct SampleInfo;

// 1 when both original tracks are set and match: equal for an object that
// plays a one-track project or the first track; one above the take's for the
// second track of a two-track project.
int SameOriginalTrack(const PlayListEntry* object, const PlayListEntry* take);
// 1 when the take's recorded span (64-bit) contains the whole object.
int TakeCoversObject(const PlayListEntry* object, const PlayListEntry* take);
// The other object of a stereo pair: same group, source project, position
// and source span, when the object's project and `projekt` both have two
// tracks and the object has a group; else null.
PlayListEntry* FindGroupPartner(ProjektInfo* vip, PlayListEntry* object, ProjektInfo* projekt);
// The track of newProjekt at oldTrack's index when both have two tracks
// (null when oldTrack is not one of oldProjekt's); else newProjekt's first.
SampleInfo* FindCorrespondingTrack(ProjektInfo* newProjekt, ProjektInfo* oldProjekt, SampleInfo* oldTrack);

// Option bits of "ObjectReplaceFlags".
constexpr uint32_t kTakeSortName = 0x1, kTakeSortPosition = 0x2, kTakeSortFile = 0x4, kTakeSortTime = 0x8;
constexpr uint32_t kTakeSortBits = 0xF;
constexpr int kStatisticMaxTracks = 998;
constexpr uint32_t kTakeSameFile = 0x10, kTakeSameTrack = 0x20, kTakeMatchTime = 0x40;

class TakeManager {
 public:
  struct Row {
    PlayListEntry* take;
    ProjektInfo* projekt;
    int image;  // 1: the object's own take
    std::string columns[4];  // name, position, file, recorded
  };
  // The object is the first selected one (tracks in order); none: Valid()
  // is false. The VIP's record modes are off while the manager lives.
  explicit TakeManager(ProjektInfo* vip);
  ~TakeManager();
  TakeManager(const TakeManager&) = delete;
  TakeManager& operator=(const TakeManager&) = delete;

  bool Valid() const { return object_ != nullptr; }
  ProjektInfo* Vip() const { return vip_; }
  PlayListEntry* Object() const { return object_; }
  uint32_t Options() const { return options_; }
  // The column titles: " " or, for the sort column, "«" (character 171) in
  // front.
  std::string ColumnTitle(int column) const;
  static int ColumnWidth(int column);
  static void SetColumnWidth(int column, int width);

  void FillTakeList();
  const std::vector<Row>& Rows() const { return rows_; }
  // A click on a row: its take is chosen and becomes its project's selection.
  void ChooseRow(int row);
  // A click on a column header: that column sorts.
  void SortByColumn(int column);
  // The three switches (kTakeSameFile, kTakeSameTrack, kTakeMatchTime).
  void SetFilter(uint32_t bit, bool on);
  // Play: the current project plays or stops.
  void Play();
  // Replace !: 0 with a message when no take is chosen, it does not cover the
  // object, or its interleaved stereo would land on a track that is not.
  int Replace();
  // OK: the options stored, playback stopped; a replaced object counts one
  // change with one undo level.
  void Ok();
  // Cancel: the object and its partner as they were at opening.
  void Cancel();
  // Statistic: every listed take laid out in a new VIP "Statistic.VIP" at
  // its recorded position, verbose each on tracks of its own, brief sharing
  // tracks between takes that do not overlap. Null (and nothing made) when
  // the takes have no track or more than 998 in all, or no VIP can be made.
  ProjektInfo* Statistic(bool brief);

 private:
  void RePoint(PlayListEntry* o, ProjektInfo* to, SampleInfo* track);
  ProjektInfo* vip_;
  PlayListEntry* object_ = nullptr;
  SampleInfo* track_ = nullptr;
  PlayListEntry copy_{};
  PlayListEntry* partner_ = nullptr;  // the stereo partner at opening, and its name
  char partnerName_[kPleNameSize] = {};
  PlayListEntry* chosen_ = nullptr;
  uint32_t options_;
  uint32_t savedFlags_;
  bool replaced_ = false;
  std::vector<Row> rows_;
};

// Tools > Take Manager...
void RunTakeManager(ProjektInfo* vip);
// Object > Object to Original Position: every selected object with an
// original position inside 0..2^31-1 moves there on its track.
void MoveObjectsToOriginalPosition(ProjektInfo* vip);
// Object > Set New Original Position.
void SetObjectsOriginalPosition(ProjektInfo* vip);
