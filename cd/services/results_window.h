#pragma once
// The results window a CD write keeps open: every message of the write is
// added to it (and to the recording log by the CD area itself). The program's
// window library installs it over its results window; until then there is
// none and a write goes on without. ui thread.
#include <cstdint>
#include <string>

#include "platform/sys/service.h"

struct DefaultCdResultsWindow;
struct CdResultsWindow {
  static constexpr const char* kArea = "results window";
  static constexpr const char* kName = "CdResultsWindow";
  using Default = DefaultCdResultsWindow;
  virtual ~CdResultsWindow() = default;
  // False when the window could not be made.
  virtual bool CreateResultsWindow() = 0;
  virtual void AddResultLine(int32_t type, const std::string& text) = 0;
  virtual void DestroyResultsWindow() = 0;
};

struct DefaultCdResultsWindow final : CdResultsWindow {
  bool CreateResultsWindow() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void AddResultLine(int32_t, const std::string&) override { TESS_DEFAULT_REACHED(); }
  void DestroyResultsWindow() override { TESS_DEFAULT_REACHED(); }
};

inline bool CreateResultsWindow() { return Service<CdResultsWindow>::Get().CreateResultsWindow(); }
inline void AddResultLine(int32_t type, const std::string& text) {
  Service<CdResultsWindow>::Get().AddResultLine(type, text);
}
inline void DestroyResultsWindow() { Service<CdResultsWindow>::Get().DestroyResultsWindow(); }
