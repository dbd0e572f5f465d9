#pragma once
// The editing area's windows over VIP objects as its commands reach them:
// Object Manager, Object Name, Object Draw Mode, the two fade editors and
// the Take Manager. Each runs modally over the rules object it is given,
// which does the work; the windows live in edit/ui, which installs itself
// (InstallVipEditorDialogs); until then their commands are greyed. ui thread.
#include <string>

#include "platform/sys/service.h"

class ObjectManager;
struct DrawModeSwitches;
class CrossfadeEditor;
class ObjectEditor;
class TakeManager;

struct DefaultVipEditorDialogs;
struct VipEditorDialogs {
  static constexpr const char* kArea = "vip editors";
  static constexpr const char* kName = "VipEditorDialogs";
  using Default = DefaultVipEditorDialogs;
  virtual ~VipEditorDialogs() = default;
  virtual void RunObjectManager(ObjectManager& manager) = 0;
  // OK gives true and the name typed (at most 29 characters).
  virtual bool RunObjectName(std::string& name) = 0;
  virtual bool RunObjectDrawMode(DrawModeSwitches& switches) = 0;
  // True for "Crossfade on", false for "Crossfade off" and Cancel.
  virtual bool RunCrossfade(CrossfadeEditor& editor) = 0;
  virtual bool RunObjectEditor(ObjectEditor& editor) = 0;
  virtual bool RunTakeManager(TakeManager& manager) = 0;
};

struct DefaultVipEditorDialogs final : VipEditorDialogs {
  void RunObjectManager(ObjectManager&) override { TESS_DEFAULT_REACHED(); }
  bool RunObjectName(std::string&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunObjectDrawMode(DrawModeSwitches&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunCrossfade(CrossfadeEditor&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunObjectEditor(ObjectEditor&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunTakeManager(TakeManager&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline VipEditorDialogs& VipEditors() { return Service<VipEditorDialogs>::Get(); }
inline bool VipEditorsInstalled() { return service::IsInstalled(VipEditorDialogs::kArea); }
