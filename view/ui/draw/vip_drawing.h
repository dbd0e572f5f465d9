#pragma once
// What other areas draw into a project window, called where the window is
// drawn: the tracks of a VIP with their objects, the grid, automation
// curves, the track headers, the view-memory buttons and the frames of a
// linked video. Each draws with the painter it is given
// on the window's back buffer; nothing is drawn until its owner installs
// itself: the VIP views, the mixer (automation curves), the video link.
// ui thread.
#include <QPainter>
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct SampleInfo;
struct ViewSection;

struct DefaultVipDrawing;
struct VipDrawing {
  static constexpr const char* kArea = "vip views";
  static constexpr const char* kName = "VipDrawing";
  using Default = DefaultVipDrawing;
  virtual ~VipDrawing() = default;
  virtual void DrawVipTrack(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, ViewSection* section,
                            int ruler, int marks, int texts) = 0;
  virtual void DrawGrid(QPainter& dc, ProjektInfo* projekt, ViewSection* section, int gridLines, int ruler) = 0;
  virtual void DrawTrackHeader(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, ViewSection* section,
                               int index) = 0;
  virtual void DrawViewMemoryButtons(QPainter& dc, ProjektInfo* projekt) = 0;
};

struct DefaultVipDrawing final : VipDrawing {
  void DrawVipTrack(QPainter&, ProjektInfo*, SampleInfo*, ViewSection*, int, int, int) override {
    TESS_DEFAULT_REACHED();
  }
  void DrawGrid(QPainter&, ProjektInfo*, ViewSection*, int, int) override { TESS_DEFAULT_REACHED(); }
  void DrawTrackHeader(QPainter&, ProjektInfo*, SampleInfo*, ViewSection*, int) override { TESS_DEFAULT_REACHED(); }
  void DrawViewMemoryButtons(QPainter&, ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void DrawVipTrack(QPainter& dc, ProjektInfo* p, SampleInfo* track, ViewSection* section, int ruler,
                         int marks, int texts) {
  Service<VipDrawing>::Get().DrawVipTrack(dc, p, track, section, ruler, marks, texts);
}
inline void DrawGrid(QPainter& dc, ProjektInfo* p, ViewSection* section, int gridLines, int ruler) {
  Service<VipDrawing>::Get().DrawGrid(dc, p, section, gridLines, ruler);
}
inline void DrawTrackHeader(QPainter& dc, ProjektInfo* p, SampleInfo* track, ViewSection* section, int index) {
  Service<VipDrawing>::Get().DrawTrackHeader(dc, p, track, section, index);
}
inline void DrawViewMemoryButtons(QPainter& dc, ProjektInfo* p) {
  Service<VipDrawing>::Get().DrawViewMemoryButtons(dc, p);
}

// Automation curves of a track: the mixer's.
struct DefaultAutomationDrawing;
struct AutomationDrawing {
  static constexpr const char* kArea = "automation drawing";
  static constexpr const char* kName = "AutomationDrawing";
  using Default = DefaultAutomationDrawing;
  virtual ~AutomationDrawing() = default;
  virtual void DrawTrackAutomation(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, ViewSection* section) = 0;
};

struct DefaultAutomationDrawing final : AutomationDrawing {
  void DrawTrackAutomation(QPainter&, ProjektInfo*, SampleInfo*, ViewSection*) override { TESS_DEFAULT_REACHED(); }
};

inline void DrawTrackAutomation(QPainter& dc, ProjektInfo* p, SampleInfo* track, ViewSection* section) {
  Service<AutomationDrawing>::Get().DrawTrackAutomation(dc, p, track, section);
}

// Frames of the video linked to a project: the video link's.
struct DefaultVideoDrawing;
struct VideoDrawing {
  static constexpr const char* kArea = "video drawing";
  static constexpr const char* kName = "VideoDrawing";
  using Default = DefaultVideoDrawing;
  virtual ~VideoDrawing() = default;
  virtual void DrawVideoFrames(QPainter& dc, ProjektInfo* projekt, int full, int32_t from, int32_t to) = 0;
};

struct DefaultVideoDrawing final : VideoDrawing {
  void DrawVideoFrames(QPainter&, ProjektInfo*, int, int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
};

inline void DrawVideoFrames(QPainter& dc, ProjektInfo* p, int full, int32_t from, int32_t to) {
  Service<VideoDrawing>::Get().DrawVideoFrames(dc, p, full, from, to);
}
