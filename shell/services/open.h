#pragma once
// The open commands of the main frame (RAM, HD and wave projects, VIPs, a new
// VIP) as the shell reaches them: each asks for its file and opens it (into
// the target VIP when one is given). None runs until the open dialogs
// install themselves. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultShellOpenCommands;
struct ShellOpenCommands {
  static constexpr const char* kArea = "open dialogs";
  static constexpr const char* kName = "ShellOpenCommands";
  using Default = DefaultShellOpenCommands;
  virtual ~ShellOpenCommands() = default;
  virtual void OpenProjektRAM(ProjektInfo* targetVip) = 0;
  virtual void OpenProjektHD(ProjektInfo* targetVip) = 0;
  virtual void OpenProjektWave(ProjektInfo* targetVip) = 0;
  virtual void OpenProjektVIP() = 0;
  virtual void NewVIPCommand() = 0;
};

struct DefaultShellOpenCommands final : ShellOpenCommands {
  void OpenProjektRAM(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void OpenProjektHD(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void OpenProjektWave(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void OpenProjektVIP() override { TESS_DEFAULT_REACHED(); }
  void NewVIPCommand() override { TESS_DEFAULT_REACHED(); }
};

inline void OpenProjektRAM(ProjektInfo* targetVip) { Service<ShellOpenCommands>::Get().OpenProjektRAM(targetVip); }
inline void OpenProjektHD(ProjektInfo* targetVip) { Service<ShellOpenCommands>::Get().OpenProjektHD(targetVip); }
inline void OpenProjektWave(ProjektInfo* targetVip) { Service<ShellOpenCommands>::Get().OpenProjektWave(targetVip); }
inline void OpenProjektVIP() { Service<ShellOpenCommands>::Get().OpenProjektVIP(); }
inline void NewVIPCommand() { Service<ShellOpenCommands>::Get().NewVIPCommand(); }
