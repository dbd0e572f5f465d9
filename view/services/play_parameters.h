#pragma once
// The Play Parameter window as the views reach it: the activated project's
// rate goes to the open window. Nothing is shown until the transport area
// installs itself. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultViewPlayParameters;
struct ViewPlayParameters {
  static constexpr const char* kArea = "transport";
  static constexpr const char* kName = "ViewPlayParameters";
  using Default = DefaultViewPlayParameters;
  virtual ~ViewPlayParameters() = default;
  virtual void ShowPlayRate(ProjektInfo* projekt) = 0;
};

struct DefaultViewPlayParameters final : ViewPlayParameters {
  void ShowPlayRate(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void ShowPlayRate(ProjektInfo* p) { Service<ViewPlayParameters>::Get().ShowPlayRate(p); }
