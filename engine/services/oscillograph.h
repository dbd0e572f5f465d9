#pragma once
// The oscillograph window as the play engine reaches it: fed with what plays
// while it is open; closed until the oscillograph area installs itself.
// ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct DefaultEngineOscillograph;
struct EngineOscillograph {
  static constexpr const char* kArea = "oscillograph";
  static constexpr const char* kName = "EngineOscillograph";
  using Default = DefaultEngineOscillograph;
  virtual ~EngineOscillograph() = default;
  virtual bool IsOscillographOpen() = 0;
  virtual void FeedOscillograph(const int16_t* data, int32_t frames) = 0;
};

struct DefaultEngineOscillograph final : EngineOscillograph {
  bool IsOscillographOpen() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void FeedOscillograph(const int16_t*, int32_t) override { TESS_DEFAULT_REACHED(); }
};

inline bool IsOscillographOpen() { return Service<EngineOscillograph>::Get().IsOscillographOpen(); }
inline void FeedOscillograph(const int16_t* data, int32_t frames) {
  Service<EngineOscillograph>::Get().FeedOscillograph(data, frames);
}
