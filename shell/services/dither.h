#pragma once
// Dithering as the shell reaches it: its table is made at start. Nothing to
// make until the dithering area installs itself. ui thread.
#include "platform/sys/service.h"

struct DefaultShellDither;
struct ShellDither {
  static constexpr const char* kArea = "dither";
  static constexpr const char* kName = "ShellDither";
  using Default = DefaultShellDither;
  virtual ~ShellDither() = default;
  virtual void MakeDitherTable() = 0;
};

struct DefaultShellDither final : ShellDither {
  void MakeDitherTable() override { TESS_DEFAULT_REACHED(); }
};

inline void MakeDitherTable() { Service<ShellDither>::Get().MakeDitherTable(); }
