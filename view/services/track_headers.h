#pragma once
// What a click on a VIP's track header asks of later areas: the partner of
// an L/R pair and the track information dialog (the small dialogs), the
// mixer's strip of the track, and the track's automation curves (the mixer's
// automation). Until their owners install themselves a track has no partner,
// no dialog opens, and the mixer and curves hear nothing. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct SampleInfo;

struct DefaultViewTrackDialogs;
struct ViewTrackDialogs {
  static constexpr const char* kArea = "dialogs";
  static constexpr const char* kName = "ViewTrackDialogs";
  using Default = DefaultViewTrackDialogs;
  virtual ~ViewTrackDialogs() = default;
  // The other track of the L/R pair the track belongs to, or null.
  virtual SampleInfo* GetLinkedTrack(ProjektInfo* projekt, SampleInfo* track) = 0;
  virtual void EditTrackInfo(ProjektInfo* projekt, SampleInfo* track) = 0;
};
struct DefaultViewTrackDialogs final : ViewTrackDialogs {
  SampleInfo* GetLinkedTrack(ProjektInfo*, SampleInfo*) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
  void EditTrackInfo(ProjektInfo*, SampleInfo*) override { TESS_DEFAULT_REACHED(); }
};
inline SampleInfo* GetLinkedTrack(ProjektInfo* p, SampleInfo* t) {
  return Service<ViewTrackDialogs>::Get().GetLinkedTrack(p, t);
}
inline void EditTrackInfo(ProjektInfo* p, SampleInfo* t) { Service<ViewTrackDialogs>::Get().EditTrackInfo(p, t); }

struct DefaultViewMixerStrips;
struct ViewMixerStrips {
  static constexpr const char* kArea = "mixer window";
  static constexpr const char* kName = "ViewMixerStrips";
  using Default = DefaultViewMixerStrips;
  virtual ~ViewMixerStrips() = default;
  virtual void SetMixVolumeFromTrack(ProjektInfo* projekt, SampleInfo* track, int index) = 0;
  virtual void SetMixPanFromTrack(ProjektInfo* projekt, SampleInfo* track, int index) = 0;
  virtual void RebuildMixerWindow(ProjektInfo* projekt) = 0;
};
struct DefaultViewMixerStrips final : ViewMixerStrips {
  void SetMixVolumeFromTrack(ProjektInfo*, SampleInfo*, int) override { TESS_DEFAULT_REACHED(); }
  void SetMixPanFromTrack(ProjektInfo*, SampleInfo*, int) override { TESS_DEFAULT_REACHED(); }
  void RebuildMixerWindow(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};
inline void SetMixVolumeFromTrack(ProjektInfo* p, SampleInfo* t, int i) {
  Service<ViewMixerStrips>::Get().SetMixVolumeFromTrack(p, t, i);
}
inline void SetMixPanFromTrack(ProjektInfo* p, SampleInfo* t, int i) {
  Service<ViewMixerStrips>::Get().SetMixPanFromTrack(p, t, i);
}
inline void RebuildMixerWindow(ProjektInfo* p) { Service<ViewMixerStrips>::Get().RebuildMixerWindow(p); }

// The automation settings of a track (its header's info button), which the
// controller map installs.
struct DefaultViewAutomationDialog;
struct ViewAutomationDialog {
  static constexpr const char* kArea = "controller map";
  static constexpr const char* kName = "ViewAutomationDialog";
  using Default = DefaultViewAutomationDialog;
  virtual ~ViewAutomationDialog() = default;
  virtual void RunAutomationSettingsDialog(ProjektInfo* projekt, SampleInfo* track) = 0;
};
struct DefaultViewAutomationDialog final : ViewAutomationDialog {
  void RunAutomationSettingsDialog(ProjektInfo*, SampleInfo*) override { TESS_DEFAULT_REACHED(); }
};
inline void RunTrackAutomationDialog(ProjektInfo* p, SampleInfo* t) {
  Service<ViewAutomationDialog>::Get().RunAutomationSettingsDialog(p, t);
}

// Curve 0 is the volume curve, 1 the pan curve.
struct DefaultViewAutomationCurves;
struct ViewAutomationCurves {
  static constexpr const char* kArea = "mixer automation";
  static constexpr const char* kName = "ViewAutomationCurves";
  using Default = DefaultViewAutomationCurves;
  virtual ~ViewAutomationCurves() = default;
  virtual void RescaleAutomationCurve(SampleInfo* track, int32_t oldValue, int32_t newValue, int curve) = 0;
  // Inverted: a second call takes the curve away again.
  virtual void DrawAutomationCurve(ProjektInfo* projekt, SampleInfo* track, int curve) = 0;
  virtual void RedrawTrackAutomation(ProjektInfo* projekt, SampleInfo* track) = 0;
};
struct DefaultViewAutomationCurves final : ViewAutomationCurves {
  void RescaleAutomationCurve(SampleInfo*, int32_t, int32_t, int) override { TESS_DEFAULT_REACHED(); }
  void DrawAutomationCurve(ProjektInfo*, SampleInfo*, int) override { TESS_DEFAULT_REACHED(); }
  void RedrawTrackAutomation(ProjektInfo*, SampleInfo*) override { TESS_DEFAULT_REACHED(); }
};
inline void RescaleAutomationCurve(SampleInfo* t, int32_t oldValue, int32_t newValue, int curve) {
  Service<ViewAutomationCurves>::Get().RescaleAutomationCurve(t, oldValue, newValue, curve);
}
inline void DrawAutomationCurve(ProjektInfo* p, SampleInfo* t, int curve) {
  Service<ViewAutomationCurves>::Get().DrawAutomationCurve(p, t, curve);
}
inline void RedrawTrackAutomation(ProjektInfo* p, SampleInfo* t) {
  Service<ViewAutomationCurves>::Get().RedrawTrackAutomation(p, t);
}
