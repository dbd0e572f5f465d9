#pragma once
// What the AVI audio jobs ask of areas built later: the progress dialog the
// user-interface thread waits in while a job runs on its worker, and the
// rendering of a virtual project into a wave file. ui thread.
#include <cstdint>
#include <string>

#include "platform/sys/service.h"

class CProgressState;
struct ProjektInfo;

struct DefaultModelJobDialog;
struct ModelJobDialog {
  static constexpr const char* kArea = "progress dialog";
  static constexpr const char* kName = "ModelJobDialog";
  using Default = DefaultModelJobDialog;
  virtual ~ModelJobDialog() = default;
  // Shows the modal progress dialog over the state until the worker reports
  // done; its Cancel sets the state's cancel flag.
  virtual void WaitInProgressDialog(CProgressState& state, const std::string& caption) = 0;
};
// Without a dialog the caller waits for its worker to end.
struct DefaultModelJobDialog final : ModelJobDialog {
  void WaitInProgressDialog(CProgressState&, const std::string&) override {
    TESS_DEFAULT_REACHED();
  }
};

struct DefaultModelVipRender;
struct ModelVipRender {
  static constexpr const char* kArea = "vip render";
  static constexpr const char* kName = "ModelVipRender";
  using Default = DefaultModelVipRender;
  virtual ~ModelVipRender() = default;
  // Renders the first length samples of a virtual project's mix into a
  // 16-bit PCM wave at its rate, one channel for a one-track project, else
  // two: 1 written, 0 failed (after a message).
  virtual int RenderProjektToWaveFile(ProjektInfo* projekt, const std::string& path,
                                      int32_t length) = 0;
};
// Without the renderer a virtual project's mix cannot be had: said so, 0.
struct DefaultModelVipRender final : ModelVipRender {
  int RenderProjektToWaveFile(ProjektInfo* projekt, const std::string& path,
                              int32_t length) override;
};

inline void WaitInProgressDialog(CProgressState& state, const std::string& caption) {
  Service<ModelJobDialog>::Get().WaitInProgressDialog(state, caption);
}
inline int RenderProjektToWaveFile(ProjektInfo* p, const std::string& path, int32_t length) {
  return Service<ModelVipRender>::Get().RenderProjektToWaveFile(p, path, length);
}
