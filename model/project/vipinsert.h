#pragma once
// Placing a physical project into a VIP as objects (one object per source
// track), and what that placement asks of a VIP: its last object end, a free
// group number, whether it is a stereo VIP. ui thread.
#include <bitset>
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

// Inserts the active physical project (the paste source of the application
// record) into the VIP: one object per source track from VIP track
// firstTrack on, starting at position, its section from the source's current
// range entry or else its selection. The VIP takes the source's rate and grows
// to 5/4 of the end when an object passes it. The last object made, or null
// (61390 for a project that is not a VIP, 61236 without a paste source).
PlayListEntry* InsertProjektObjects(ProjektInfo* vip, int32_t position, int firstTrack,
                                    uint32_t foreColour, uint32_t backColour, int locked,
                                    const char* name);

// Object > New Object: the same at the VIP's selection start, on its first
// track, light grey on black, not locked, without a name; the VIP is redrawn
// when objects were made. (The views reach it as InsertProjektAtRange.)
PlayListEntry* InsertProjektAtRangeStart(ProjektInfo* vip);

// The largest end position of any object of the VIP; 0 without objects.
int32_t GetLastObjectEnd(ProjektInfo* vip);
// The lowest group number 1..59999 that no object of an open VIP uses as its
// group or previous group; 0 when all are taken.
int GetFreeGroupNumber();

constexpr int kGroupNumberLimit = 60000;  // group numbers run from 1 to below it

// The group numbers in use, gathered in one pass over the open VIPs, and a
// running counter for handing out free ones one after another.
class GroupNumbers {
 public:
  // Every number an object of an open VIP other than except uses as its
  // group or previous group.
  explicit GroupNumbers(const ProjektInfo* except = nullptr);
  bool Used(int number) const;
  // The first free number from the counter on (taken, the counter moved past
  // it); 0 when none is left.
  int NextFreeGroupNumber();

 private:
  std::bitset<kGroupNumberLimit> used_;
  int counter_ = 1;
};
// Gives every group number of the VIP at or above kGroupNumberLimit (a file
// may hold up to 65535) a free number of its own, the same for every object
// and previous group that shared it; 0 when none is left. For a VIP just
// read, before anything indexes the set with its numbers.
void RenumberGroupsBeyondLimit(ProjektInfo* vip);
// Two tracks of which the first has two channels.
bool IsStereoVIP(ProjektInfo* vip);
