#pragma once
// The track bouncing dialog's rules (its three options kept in the settings'
// Flags), without its window. ui thread.
#include <cstdint>

struct ProjektInfo;

struct TrackBounceChoice {
  int32_t tb_Range = 0;  // 0 only the marked range, 1 the complete project
  bool tb_MaxAmplitude = false;
  bool tb_TwoMono = false;
  bool twoMonoEnabled = false;  // only the pair types (1-3) and type 8
};

// The dialog's start from the settings and the VIP's type.
TrackBounceChoice OpenTrackBounce(const ProjektInfo* projekt);
// OK: the options stored (two mono files only for the pair types and 8);
// true when there is something to bounce, else "No range marked!" and false.
bool AcceptTrackBounce(ProjektInfo* projekt, const TrackBounceChoice& choice);
