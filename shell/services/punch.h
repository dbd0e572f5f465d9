#pragma once
// The punch-in markers of a recording VIP and whether a recording runs, as
// the punch commands of a project document reach them. The commands are
// greyed until the recording area installs itself. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultShellPunch;
struct ShellPunch {
  static constexpr const char* kArea = "recording";
  static constexpr const char* kName = "ShellPunch";
  using Default = DefaultShellPunch;
  virtual ~ShellPunch() = default;
  // which: 0 the punch-in marker, 1 the punch-out marker, at the play position.
  virtual void SetPunchMarker(ProjektInfo* projekt, int which) = 0;
  virtual void RemovePunchMarkers(ProjektInfo* projekt) = 0;
  virtual bool IsRecordActive() = 0;
};

struct DefaultShellPunch final : ShellPunch {
  void SetPunchMarker(ProjektInfo*, int) override { TESS_DEFAULT_REACHED(); }
  void RemovePunchMarkers(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  bool IsRecordActive() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline void SetPunchMarker(ProjektInfo* p, int which) { Service<ShellPunch>::Get().SetPunchMarker(p, which); }
inline void RemovePunchMarkers(ProjektInfo* p) { Service<ShellPunch>::Get().RemovePunchMarkers(p); }
inline bool IsRecordActive() { return Service<ShellPunch>::Get().IsRecordActive(); }
