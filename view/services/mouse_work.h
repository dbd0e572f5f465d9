#pragma once
// What mouse work in a project window hands to later areas: object work in
// the object mouse modes (the object dragging), the CD track drag of a
// two-track stereo VIP (the CD area), and the frame a linked video shows.
// Nothing happens until their owners install themselves. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct PlayListEntry;

struct DefaultViewObjectMouse;
struct ViewObjectMouse {
  static constexpr const char* kArea = "object dragging";
  static constexpr const char* kName = "ViewObjectMouse";
  using Default = DefaultViewObjectMouse;
  virtual ~ViewObjectMouse() = default;
  virtual void HandleObjectButtonDown(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags, int kind) = 0;
  virtual void HandleObjectMouseMove(ProjektInfo* projekt, int32_t x, int32_t y, int shift, uint32_t keyFlags) = 0;
  virtual void HandleObjectButtonUp(ProjektInfo* projekt, uint32_t keyFlags) = 0;
  virtual void HandleObjectDoubleClick(ProjektInfo* projekt, int32_t x, int32_t y, uint32_t keyFlags) = 0;
};
struct DefaultViewObjectMouse final : ViewObjectMouse {
  void HandleObjectButtonDown(ProjektInfo*, int32_t, int32_t, uint32_t, int) override { TESS_DEFAULT_REACHED(); }
  void HandleObjectMouseMove(ProjektInfo*, int32_t, int32_t, int, uint32_t) override { TESS_DEFAULT_REACHED(); }
  void HandleObjectButtonUp(ProjektInfo*, uint32_t) override { TESS_DEFAULT_REACHED(); }
  void HandleObjectDoubleClick(ProjektInfo*, int32_t, int32_t, uint32_t) override { TESS_DEFAULT_REACHED(); }
};
inline void HandleObjectButtonDown(ProjektInfo* p, int32_t x, int32_t y, uint32_t flags, int kind) {
  Service<ViewObjectMouse>::Get().HandleObjectButtonDown(p, x, y, flags, kind);
}
inline void HandleObjectMouseMove(ProjektInfo* p, int32_t x, int32_t y, int shift, uint32_t flags) {
  Service<ViewObjectMouse>::Get().HandleObjectMouseMove(p, x, y, shift, flags);
}
inline void HandleObjectButtonUp(ProjektInfo* p, uint32_t flags) {
  Service<ViewObjectMouse>::Get().HandleObjectButtonUp(p, flags);
}
inline void HandleObjectDoubleClick(ProjektInfo* p, int32_t x, int32_t y, uint32_t flags) {
  Service<ViewObjectMouse>::Get().HandleObjectDoubleClick(p, x, y, flags);
}

// The object editor a right button pressed with the left one opens.
struct DefaultViewObjectEditor;
struct ViewObjectEditor {
  static constexpr const char* kArea = "object editor";
  static constexpr const char* kName = "ViewObjectEditor";
  using Default = DefaultViewObjectEditor;
  virtual ~ViewObjectEditor() = default;
  virtual void RunObjectEditor(ProjektInfo* projekt) = 0;
};
struct DefaultViewObjectEditor final : ViewObjectEditor {
  void RunObjectEditor(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};
inline void RunObjectEditor(ProjektInfo* p) { Service<ViewObjectEditor>::Get().RunObjectEditor(p); }

struct DefaultViewCDTracks;
struct ViewCDTracks {
  static constexpr const char* kArea = "cd";
  static constexpr const char* kName = "ViewCDTracks";
  using Default = DefaultViewCDTracks;
  virtual ~ViewCDTracks() = default;
  // Selects the CD track around a position.
  virtual void SelectCDTrackAt(ProjektInfo* projekt, int32_t position) = 0;
  // Distance from a position to the nearest CD track marker or project end.
  virtual int32_t GetCDTrackDistance(ProjektInfo* projekt, int32_t position) = 0;
  virtual void MoveCDTrack(ProjektInfo* projekt, int32_t start) = 0;
  virtual int32_t RoundToCDFrame(ProjektInfo* projekt, int32_t position) = 0;
  // 0 when a CD track marker may not lie there: another track marker than
  // `ignore` (the one dragged, or null) lies within 4 seconds; message 185
  // when showMessage is set.
  virtual int CheckCDTrackDistance(ProjektInfo* projekt, PlayListEntry* ignore, int32_t position,
                                   int showMessage) = 0;
  virtual void RenumberCDMarkers(ProjektInfo* projekt) = 0;
};
struct DefaultViewCDTracks final : ViewCDTracks {
  void SelectCDTrackAt(ProjektInfo*, int32_t) override { TESS_DEFAULT_REACHED(); }
  int32_t GetCDTrackDistance(ProjektInfo*, int32_t) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  void MoveCDTrack(ProjektInfo*, int32_t) override { TESS_DEFAULT_REACHED(); }
  int32_t RoundToCDFrame(ProjektInfo*, int32_t position) override {
    TESS_DEFAULT_REACHED();
    return position;
  }
  int CheckCDTrackDistance(ProjektInfo*, PlayListEntry*, int32_t, int) override {
    TESS_DEFAULT_REACHED();
    return 1;
  }
  void RenumberCDMarkers(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};
inline void SelectCDTrackAt(ProjektInfo* p, int32_t pos) { Service<ViewCDTracks>::Get().SelectCDTrackAt(p, pos); }
inline int32_t GetCDTrackDistance(ProjektInfo* p, int32_t pos) {
  return Service<ViewCDTracks>::Get().GetCDTrackDistance(p, pos);
}
inline void MoveCDTrack(ProjektInfo* p, int32_t start) { Service<ViewCDTracks>::Get().MoveCDTrack(p, start); }
inline int32_t RoundToCDFrame(ProjektInfo* p, int32_t pos) { return Service<ViewCDTracks>::Get().RoundToCDFrame(p, pos); }
inline int CheckCDTrackDistance(ProjektInfo* p, PlayListEntry* ignore, int32_t pos, int showMessage) {
  return Service<ViewCDTracks>::Get().CheckCDTrackDistance(p, ignore, pos, showMessage);
}
inline void RenumberCDMarkers(ProjektInfo* p) { Service<ViewCDTracks>::Get().RenumberCDMarkers(p); }

struct DefaultViewVideoPosition;
struct ViewVideoPosition {
  static constexpr const char* kArea = "video";
  static constexpr const char* kName = "ViewVideoPosition";
  using Default = DefaultViewVideoPosition;
  virtual ~ViewVideoPosition() = default;
  // A linked video shows the frame at the selection's new start.
  virtual void GetVideoPosition(ProjektInfo* projekt) = 0;
};
struct DefaultViewVideoPosition final : ViewVideoPosition {
  void GetVideoPosition(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};
inline void GetVideoPosition(ProjektInfo* p) { Service<ViewVideoPosition>::Get().GetVideoPosition(p); }
