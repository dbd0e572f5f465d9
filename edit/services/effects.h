#pragma once
// What the editing dialogs ask of the effects area: the selection's value
// bounds set from a level in dB, so that the selection rectangle shows a
// threshold. Until the effects area installs it nothing is shown. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultEditEffects;
struct EditEffects {
  static constexpr const char* kArea = "effects";
  static constexpr const char* kName = "EditEffects";
  using Default = DefaultEditEffects;
  virtual ~EditEffects() = default;
  // The selection's upper and lower bounds become plus and minus
  // 10^(dB / 20) of the first track's full scale.
  virtual void SetRangeHeightFromDB(ProjektInfo* projekt, int dB) = 0;
};

struct DefaultEditEffects final : EditEffects {
  void SetRangeHeightFromDB(ProjektInfo*, int) override { TESS_DEFAULT_REACHED(); }
};

inline void SetRangeHeightFromDB(ProjektInfo* p, int dB) { Service<EditEffects>::Get().SetRangeHeightFromDB(p, dB); }
