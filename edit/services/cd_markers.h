#pragma once
// What the editing commands ask of the CD area: Edit > Delete with an empty
// selection removes the marker at the selection start. Until the CD area
// installs itself (InstallCd) nothing is removed. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultEditCdMarkers;
struct EditCdMarkers {
  static constexpr const char* kArea = "cd";
  static constexpr const char* kName = "EditCdMarkers";
  using Default = DefaultEditCdMarkers;
  virtual ~EditCdMarkers() = default;
  // 1 when a cursor lay at the selection start and was removed.
  virtual int DeleteCursorAtPosition(ProjektInfo* projekt) = 0;
};

struct DefaultEditCdMarkers final : EditCdMarkers {
  int DeleteCursorAtPosition(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

inline int DeleteCursorAtPosition(ProjektInfo* p) {
  return Service<EditCdMarkers>::Get().DeleteCursorAtPosition(p);
}
