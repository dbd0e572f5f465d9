#pragma once
// The windows of the range and marker managers, Set Cursors on Silence and
// the object and CD dialogs with time fields, as the editing commands reach
// them. They live in edit/ui, which installs them (InstallEditDialogs); until
// then their commands are greyed. Each Run… of a dialog with a record gives
// true on OK, the record holding what the user chose. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;
struct TimeValue;
class CMultipleObjectCopy;
struct CObjectLock;

struct DefaultEditObjectDialogs;
struct EditObjectDialogs {
  static constexpr const char* kArea = "manager dialogs";
  static constexpr const char* kName = "EditObjectDialogs";
  using Default = DefaultEditObjectDialogs;
  virtual ~EditObjectDialogs() = default;
  virtual void RunRangeManager(ProjektInfo* projekt) = 0;
  virtual void RunCursorManager(ProjektInfo* projekt) = 0;
  virtual void RunSilenceCursors(ProjektInfo* projekt) = 0;
  virtual bool RunMultipleObjectCopy(CMultipleObjectCopy& dialog) = 0;
  virtual bool RunObjectLock(CObjectLock& dialog) = 0;
  virtual bool RunMoveObjects(TimeValue& start) = 0;
  virtual bool RunPauseLength(TimeValue& pause) = 0;
};

struct DefaultEditObjectDialogs final : EditObjectDialogs {
  void RunRangeManager(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void RunCursorManager(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void RunSilenceCursors(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  bool RunMultipleObjectCopy(CMultipleObjectCopy&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunObjectLock(CObjectLock&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunMoveObjects(TimeValue&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool RunPauseLength(TimeValue&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

// Tools > Range Manager... and Tools > Cursor Manager...: nothing without a
// project.
inline void RunRangeManager(ProjektInfo* p) {
  if (p) Service<EditObjectDialogs>::Get().RunRangeManager(p);
}
inline void RunCursorManager(ProjektInfo* p) {
  if (p) Service<EditObjectDialogs>::Get().RunCursorManager(p);
}
// Range > Cursors on Silence...
inline void SetCursorsOnSilence(ProjektInfo* p) {
  if (p) Service<EditObjectDialogs>::Get().RunSilenceCursors(p);
}
