#pragma once
// The readers of typed times (a grouped sample count, milliseconds, SMPTE,
// bars and beats) as the editing dialogs with time fields reach them. Their
// owner installs them; until then a typed time reads as 0, so the commands of
// the dialogs that need them are greyed. ui thread.
#include <cstdint>
#include <string>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultEditTimeText;
struct EditTimeText {
  static constexpr const char* kArea = "time texts";
  static constexpr const char* kName = "EditTimeText";
  using Default = DefaultEditTimeText;
  virtual ~EditTimeText() = default;
  // The number formed by the text's decimal digits alone.
  virtual int64_t DigitTextToLong(const std::string& text) = 0;
  virtual int32_t MsTextToSamples(ProjektInfo* projekt, const std::string& text) = 0;
  virtual int32_t SmpteTextToSamples(ProjektInfo* projekt, const std::string& text) = 0;
  // length: 0 a position (bars and beats from 1), 1 a length (from 0).
  virtual int32_t BarsTextToSamples(ProjektInfo* projekt, const std::string& text, int length) = 0;
};

struct DefaultEditTimeText final : EditTimeText {
  int64_t DigitTextToLong(const std::string&) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int32_t MsTextToSamples(ProjektInfo*, const std::string&) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int32_t SmpteTextToSamples(ProjektInfo*, const std::string&) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int32_t BarsTextToSamples(ProjektInfo*, const std::string&, int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

inline int64_t DigitTextToLong(const std::string& text) { return Service<EditTimeText>::Get().DigitTextToLong(text); }
inline int32_t MsTextToSamples(ProjektInfo* p, const std::string& text) {
  return Service<EditTimeText>::Get().MsTextToSamples(p, text);
}
inline int32_t SmpteTextToSamples(ProjektInfo* p, const std::string& text) {
  return Service<EditTimeText>::Get().SmpteTextToSamples(p, text);
}
inline int32_t BarsTextToSamples(ProjektInfo* p, const std::string& text, int length) {
  return Service<EditTimeText>::Get().BarsTextToSamples(p, text, length);
}
