#pragma once
// The program's own dialogs as the shell reaches them: tip of the day,
// About, system information, the memory survey and the system settings.
// None runs until the dialogs install themselves.
// ui thread.
#include "platform/sys/service.h"

struct DefaultShellDialogs;
struct ShellDialogs {
  static constexpr const char* kArea = "dialogs";
  static constexpr const char* kName = "ShellDialogs";
  using Default = DefaultShellDialogs;
  virtual ~ShellDialogs() = default;
  // False when the tip's start-up option is off (About shows instead).
  virtual bool TipShowsAtStart() = 0;
  virtual void RunTipOfTheDay() = 0;
  virtual void RunAboutDialog() = 0;
  virtual void RunSystemInformation() = 0;
  virtual void RunMemorySurvey() = 0;
  virtual void RunSystemSettings() = 0;
};

struct DefaultShellDialogs final : ShellDialogs {
  bool TipShowsAtStart() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void RunTipOfTheDay() override { TESS_DEFAULT_REACHED(); }
  void RunAboutDialog() override { TESS_DEFAULT_REACHED(); }
  void RunSystemInformation() override { TESS_DEFAULT_REACHED(); }
  void RunMemorySurvey() override { TESS_DEFAULT_REACHED(); }
  void RunSystemSettings() override { TESS_DEFAULT_REACHED(); }
};

inline bool TipShowsAtStart() { return Service<ShellDialogs>::Get().TipShowsAtStart(); }
inline void RunTipOfTheDay() { Service<ShellDialogs>::Get().RunTipOfTheDay(); }
inline void RunAboutDialog() { Service<ShellDialogs>::Get().RunAboutDialog(); }
inline void RunSystemInformation() { Service<ShellDialogs>::Get().RunSystemInformation(); }
inline void RunMemorySurvey() { Service<ShellDialogs>::Get().RunMemorySurvey(); }
inline void RunSystemSettings() { Service<ShellDialogs>::Get().RunSystemSettings(); }
