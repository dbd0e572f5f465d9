#pragma once
// The transport window as the play engine reaches it: it shows whether and
// which way a project plays. Nothing is shown until the transport area
// installs itself. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultEngineTransport;
struct EngineTransport {
  static constexpr const char* kArea = "transport";
  static constexpr const char* kName = "EngineTransport";
  using Default = DefaultEngineTransport;
  virtual ~EngineTransport() = default;
  virtual void ShowTransportPlayState(ProjektInfo* projekt) = 0;
  virtual void ShowTransportStopped() = 0;
};

struct DefaultEngineTransport final : EngineTransport {
  void ShowTransportPlayState(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void ShowTransportStopped() override { TESS_DEFAULT_REACHED(); }
};

inline void ShowTransportPlayState(ProjektInfo* p) { Service<EngineTransport>::Get().ShowTransportPlayState(p); }
inline void ShowTransportStopped() { Service<EngineTransport>::Get().ShowTransportStopped(); }
