#pragma once
// Readers of typed times for the editing tests, while their owner is not
// linked: a sample count by its digits alone, milliseconds at the project's
// rate, and fixed answers for SMPTE and bars (3 a position, 4 a length).
#include <cstdint>
#include <string>

#include "edit/services/time_text.h"
#include "model/project/projekt.h"

struct FakeTimeText final : EditTimeText {
  int64_t DigitTextToLong(const std::string& text) override {
    int64_t v = 0;
    for (char c : text)
      if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    return v;
  }
  int32_t MsTextToSamples(ProjektInfo* p, const std::string& text) override {
    return static_cast<int32_t>(DigitTextToLong(text) * p->pi_Rate / 1000);
  }
  int32_t SmpteTextToSamples(ProjektInfo*, const std::string&) override { return 2; }
  int32_t BarsTextToSamples(ProjektInfo*, const std::string&, int length) override { return 3 + length; }
};
