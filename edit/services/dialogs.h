#pragma once
// The editing area's dialogs as its commands reach them: Bar Definitions,
// Snap definition and the Range Editor. Their windows live in edit/ui, which installs itself
// (InstallEditDialogs); until then the commands are greyed. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultEditDialogs;
struct EditDialogs {
  static constexpr const char* kArea = "edit dialogs";
  static constexpr const char* kName = "EditDialogs";
  using Default = DefaultEditDialogs;
  virtual ~EditDialogs() = default;
  virtual void RunBarDefinitions(ProjektInfo* projekt) = 0;
  virtual void RunSnapDefinition(ProjektInfo* projekt) = 0;
  virtual void RunRangeEditor(ProjektInfo* projekt) = 0;
};

struct DefaultEditDialogs final : EditDialogs {
  void RunBarDefinitions(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void RunSnapDefinition(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void RunRangeEditor(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void RunBarDefinitions(ProjektInfo* p) { Service<EditDialogs>::Get().RunBarDefinitions(p); }
inline void RunSnapDefinition(ProjektInfo* p) { Service<EditDialogs>::Get().RunSnapDefinition(p); }
inline void RunRangeEditor(ProjektInfo* p) { Service<EditDialogs>::Get().RunRangeEditor(p); }
