#pragma once
// The mixer's run-time state in one record: the eight strips the mixer shows
// (a project's tracks or the scratch strips), the master in use, the clip
// counters of the last chain call, the echo the effect dialog left, and the
// automation curves' colours and drag state. The names the mixer and its
// callers use are references into it, declared beside their functions.
// ui thread.
#include <cstdint>

#include "model/store/mixrecords.h"

struct ProjektInfo;

constexpr int kMixStrips = 8;

struct MixerState {
  MixTrack scratchStrips[kMixStrips] = {};
  MixTrack* mixStrips[kMixStrips] = {};
  MixMaster defaultMixMaster = {};
  MixMaster* currentMixMaster = nullptr;
  ProjektInfo* mixerProjekt = nullptr;  // the project whose tracks the strips are, or null
  int32_t clipCountLeft = 0;
  int32_t clipCountRight = 0;
  int32_t clipCountBoth = 0;
  EchoRecord echoParameters = {};  // the echo effect dialog's last values
  int32_t echoParameterThird = 0;
  // automation
  int32_t dragCurve = -1;  // the curve whose point was picked last
  // automation while playing
  int32_t lastWritePos = 0;          // where the automation was last followed or written
  uint32_t automationLinkFlags = 1;  // AUTOLINK_SEND from the start
  ProjektInfo* changeRaisedFor = nullptr;  // the VIP whose counter this run raised
};

extern MixerState TheMixerState;

// Puts the record back as the program starts (the scratch strips' buffers
// freed, the strips on the scratch strips, the default master in use).
void ResetMixerState();
