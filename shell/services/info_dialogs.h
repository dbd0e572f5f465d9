#pragma once
// The shell's small dialogs of projects and settings as the commands, the
// project windows and the mixer reach them: project information (physical
// or VIP by the project's kind), the project comment, track information, and
// the undo and dither options. None runs until the dialogs install
// themselves. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;
struct SampleInfo;

struct DefaultShellInfoDialogs;
struct ShellInfoDialogs {
  static constexpr const char* kArea = "info dialogs";
  static constexpr const char* kName = "ShellInfoDialogs";
  using Default = DefaultShellInfoDialogs;
  virtual ~ShellInfoDialogs() = default;
  virtual void EditProjektInfo(ProjektInfo* projekt) = 0;
  virtual void EditProjektComment(ProjektInfo* projekt) = 0;
  virtual void EditTrackInfo(ProjektInfo* projekt, SampleInfo* track) = 0;
  virtual void RunUndoOptionsDialog() = 0;
  virtual void RunDitherDialog() = 0;
};

struct DefaultShellInfoDialogs final : ShellInfoDialogs {
  void EditProjektInfo(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void EditProjektComment(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void EditTrackInfo(ProjektInfo*, SampleInfo*) override { TESS_DEFAULT_REACHED(); }
  void RunUndoOptionsDialog() override { TESS_DEFAULT_REACHED(); }
  void RunDitherDialog() override { TESS_DEFAULT_REACHED(); }
};

inline void EditProjektInfo(ProjektInfo* p) { Service<ShellInfoDialogs>::Get().EditProjektInfo(p); }
inline void EditProjektComment(ProjektInfo* p) { Service<ShellInfoDialogs>::Get().EditProjektComment(p); }
inline void EditTrackInfo(ProjektInfo* p, SampleInfo* t) { Service<ShellInfoDialogs>::Get().EditTrackInfo(p, t); }
inline void RunUndoOptionsDialog() { Service<ShellInfoDialogs>::Get().RunUndoOptionsDialog(); }
inline void RunDitherDialog() { Service<ShellInfoDialogs>::Get().RunDitherDialog(); }
