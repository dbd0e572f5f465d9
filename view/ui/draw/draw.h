#pragma once
// Drawing of a project window. Every function draws with the painter it is
// given, on the window's back buffer (a QImage), so it can be called at any
// moment; inversions use RasterOp_NotDestination, so inverting twice
// restores the picture. Coordinates are section coordinates (x along time);
// the primitives swap x and y in a window drawn vertically. ui thread.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <string>

struct ProjektInfo;
struct SampleInfo;
struct ViewSection;
struct RangeInfo;
struct PlayListEntry;

// Win32-style rectangle: right and bottom are outside.
struct DrawRect {
  int32_t left, top, right, bottom;
};

// 0x00BBGGRR to a colour.
QColor ColorOf(uint32_t colorref);

// The back buffer of one project window. The window that shows it gives
// the canvas its way to be told (a widget schedules a repaint); a canvas of
// its own, as in tests, is shown by nobody.
class ViewCanvas {
 public:
  ViewCanvas() = default;
  explicit ViewCanvas(std::function<void()> show) : show_(std::move(show)) {}
  QImage& Image() { return image_; }
  // A new size keeps nothing of the old picture. While a painter is open on
  // the picture the size stays and the picture is only marked stale.
  void Resize(int width, int height);
  // Paints on the picture, unless a painter is open on it already: drawing
  // that re-enters (a window resized or exposed while the event loop runs
  // inside a drawing) paints nothing then and marks the picture stale
  // instead, so that the window's next paint draws it whole. True when fn
  // painted.
  template <typename Fn>
  bool Paint(Fn&& fn) {
    if (image_.isNull()) return false;
    if (painting_) {
      MarkStale();
      return false;
    }
    ++painting_;
    {
      QPainter dc(&image_);
      fn(dc);
    }
    --painting_;
    return true;
  }
  bool Painting() const { return painting_ > 0; }
  // The picture no longer shows the project: the window's next paint draws
  // it whole.
  void MarkStale() {
    stale_ = true;
    Flush();
  }
  bool Stale() const { return stale_; }
  void ClearStale() { stale_ = false; }
  // Shows the buffer (the window repaints from it later).
  void Flush() {
    if (show_) show_();
  }
  // The play position whose line the picture carries (-1: none). Every
  // redraw of a section takes the line out and puts it back with the
  // selection, so what the picture holds and this record always agree.
  int32_t PlayCursor() const { return playCursor_; }
  void SetPlayCursor(int32_t position) { playCursor_ = position; }

 private:
  std::function<void()> show_;
  QImage image_;
  int32_t playCursor_ = -1;
  int painting_ = 0;
  bool stale_ = false;
};

// The canvas of a project (kept in its device-context word), or null.
ViewCanvas* CanvasOf(const ProjektInfo* projekt);
void AttachCanvas(ProjektInfo* projekt, ViewCanvas* canvas);

// The main frame's background tile (a plain light grey until the frame sets one).
const QImage& BackgroundTile();
void SetBackgroundTile(const QImage& tile);

// --- primitives
// A line from (x1, y1) to (x2, y2), the end point left out (axis-parallel lines).
void OrientedLine(QPainter& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const QColor& color,
                  const ProjektInfo* projekt);
void OrientedRectangle(QPainter& dc, const DrawRect& r, const QColor& pen, const QColor& brush,
                       const ProjektInfo* projekt);
void OrientedInvertRect(QPainter& dc, const DrawRect& r, const ProjektInfo* projekt);
void OrientedTextOut(QPainter& dc, int32_t x, int32_t y, const std::string& text, const QColor& color,
                     const ProjektInfo* projekt, bool rightAligned = false);
// One pixel when both ends are equal.
void DrawSegment(QPainter& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const QColor& color,
                 const ProjektInfo* projekt);
// Inverts {left, top, right, bottom}, both edges included.
void InvertRectangle(QPainter& dc, const ProjektInfo* projekt, int32_t left, int32_t top,
                     int32_t right, int32_t bottom);
void FillColorRect(const ProjektInfo* projekt, QPainter& dc, const DrawRect& r, uint32_t colorref);
// Window coordinates, never swapped.
void TileBackground(const ProjektInfo* projekt, QPainter& dc, const DrawRect& r);
void DrawShadowText(const ProjektInfo* projekt, QPainter& dc, int32_t x, int32_t y, const std::string& text);
// Shortened from its end until it is narrower than width; its drawn extent.
int32_t DrawFittedTextOnDC(const ProjektInfo* projekt, QPainter& dc, int32_t x, int32_t y,
                           const std::string& text, int32_t width, uint32_t colorref, bool rightAligned);
void DrawColorText(const ProjektInfo* projekt, QPainter& dc, int32_t x, int32_t y, const std::string& text,
                   uint32_t colorref);
// The font of every text in a project window.
const QFont& ViewFont();

// --- pixels written straight into the back buffer
// The back buffer behind a painter when pixels may be written into it
// directly (an RGB32 or ARGB32 image, no clip, no transform), else null;
// sourceOver tells whether the painter paints plainly, so that an opaque
// pixel written is what the painter would have made.
struct DirectBuffer {
  QImage* image = nullptr;
  bool sourceOver = false;
  // The image's pixels and sizes as they were when asked: the loops that
  // stroke thousands of lines would otherwise ask the image each time.
  uchar* bits = nullptr;
  qsizetype stride = 0;
  int32_t width = 0, height = 0;
};
DirectBuffer DirectBufferOf(QPainter& dc);
// While one lives, DirectBufferOf answers for its painter what the painter
// said when the scope began: for loops that draw thousands of lines, whose
// callees restore any painter state they change. Scopes nest.
class DirectBufferScope {
 public:
  explicit DirectBufferScope(QPainter& dc);
  ~DirectBufferScope();
  DirectBufferScope(const DirectBufferScope&) = delete;
  DirectBufferScope& operator=(const DirectBufferScope&) = delete;

 private:
  const QPainter* outerPainter_;
  DirectBuffer outer_;
};

// --- waveforms
void DrawWave(QPainter& dc, ProjektInfo* projekt, SampleInfo* sample, ViewSection* section, int ruler,
              int64_t waveColor, int64_t backgroundColor, int marks, int texts);

// --- selection, cursors, marker bar
void DrawRange(QPainter& dc, ProjektInfo* projekt, int trackIndex, const ViewSection* section,
               const RangeInfo* range);
void InvertRangeChange(QPainter& dc, const ProjektInfo* projekt, const DrawRect& oldRect,
                       const DrawRect& newRect);
// The selection change from cur to newRange in every visible section.
void DrawRangeChange(QPainter& dc, ProjektInfo* projekt, const RangeInfo* cur, const RangeInfo* newRange);
void DrawPlayCursorLine(QPainter& dc, ProjektInfo* projekt, const ViewSection* section, int32_t position);
// The play-cursor line the project's picture carries (its canvas's record),
// inverted in one section: nothing without a canvas or a line.
void XorPlayCursor(QPainter& dc, ProjektInfo* projekt, const ViewSection* section);
void XorPositionLines(QPainter& dc, ProjektInfo* projekt, int32_t a, int32_t b);
void DrawSectionCursorBar(QPainter& dc, ProjektInfo* projekt, const ViewSection* section);
void DrawCursorBars(QPainter& dc, ProjektInfo* projekt);
void XorMarkerGlyph(QPainter& dc, ProjektInfo* projekt, int32_t x, int32_t base);
void XorMarkerGlyphs(QPainter& dc, ProjektInfo* projekt, int32_t a, int32_t b);
// The bottom line of the marker bar above a section.
int32_t MarkerBase(const ProjektInfo* projekt, const ViewSection* section);

// --- the window
void DrawProjektOn(QPainter& dc, ProjektInfo* projekt, const QRegion* visible);
void DrawTrackOn(QPainter& dc, ProjektInfo* projekt, SampleInfo* track);
void DrawSectionSpanOn(QPainter& dc, ProjektInfo* projekt, SampleInfo* track, ViewSection* section,
                       int32_t from, int32_t to);
void DrawChangedSectionsOn(QPainter& dc, ProjektInfo* projekt, int bars);
void DrawScrollBarsOn(QPainter& dc, ProjektInfo* projekt);
void DrawScrollBar(QPainter& dc, ProjektInfo* projekt, int display, bool vertical);
void DrawSectionFrame(QPainter& dc, ProjektInfo* projekt, const ViewSection* section);
void DrawProjektButtons(QPainter& dc, ProjektInfo* projekt);
void DrawStatusLine(QPainter& dc, ProjektInfo* projekt, const std::string& text, bool fillWindow);

// Installs the painter behind the core's redraw entry points, the selection
// hooks of the view sections, and hands the engine the windows' play-cursor
// and scrub hooks (so after InstallEngine). Idempotent.
void InstallViewDrawing();
// The frames of a linked video in the window's strip (area "video drawing").
void InstallVideoDrawing();
