#pragma once
// What the project code tells the control peers (other programs that follow
// the selection and the files loaded). Without them nobody listens. ui thread.
#include <string>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultModelControl;
struct ModelControl {
  static constexpr const char* kArea = "control";
  static constexpr const char* kName = "ModelControl";
  using Default = DefaultModelControl;
  virtual ~ModelControl() = default;
  // The selection start of the project moved.
  virtual void CmSendProjektPosition(ProjektInfo* projekt) = 0;
  // A project or VIP file was opened by its path.
  virtual void CmSendFileLoad(const std::string& path) = 0;
};

struct DefaultModelControl final : ModelControl {
  void CmSendProjektPosition(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void CmSendFileLoad(const std::string&) override { TESS_DEFAULT_REACHED(); }
};

inline void CmSendProjektPosition(ProjektInfo* p) { Service<ModelControl>::Get().CmSendProjektPosition(p); }
inline void CmSendFileLoad(const std::string& path) { Service<ModelControl>::Get().CmSendFileLoad(path); }
