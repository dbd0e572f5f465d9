/*
 * Carries out the view's basic drawing: lines, rectangles, inversions, text and background tiles.
 * Most calls take section coordinates, and for a vertical project x and y are swapped just before
 * the painter is used, so callers need not care about the orientation. The tile and the font live
 * in one shared state that a state reset replaces as a whole. Beside this, the code manages the
 * canvas image of a project and gives direct access to the pixels under a painter where that is
 * equivalent to painting.
 */
#include <QFontMetrics>
#include <algorithm>
#include <optional>

#include "model/project/projekt.h"
#include "model/base/settings.h"
#include "model/state/state.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"

// Red is the low byte, then green, then blue: 0x0080FF gives red 255, green 128, blue 0.
QColor ColorOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void ViewCanvas::Resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (image_.width() == width && image_.height() == height) return;
  // The image must not be replaced while a painter is at work on it, so the canvas is only marked
  // stale and keeps its old size.
  if (painting_) {
    MarkStale();
    return;
  }
  image_ = QImage(width, height, QImage::Format_RGB32);
  image_.fill(ColorOf(TheSettings.Window));
}

ViewCanvas* CanvasOf(const ProjektInfo* p) { return p ? static_cast<ViewCanvas*>(p->pi_DC) : nullptr; }
// Only the pointer is stored, so the canvas must outlive its use through the project or be
// detached with a null one.
void AttachCanvas(ProjektInfo* p, ViewCanvas* c) {
  if (p) p->pi_DC = c;
}

namespace {

// The painter a DirectBufferScope answers for (ui thread only) and its answer.
const QPainter* scopedPainter = nullptr;
DirectBuffer scopedBuffer;

// Writing pixels directly bypasses the painter's clip and transform, so a buffer is filled in only
// for an unclipped, untransformed painter on a 32-bit image. Otherwise the default DirectBuffer
// comes back. The stride counts bytes, the width pixels.
DirectBuffer AskPainter(QPainter& dc) {
  DirectBuffer d;
  if (!dc.device() || dc.device()->devType() != QInternal::Image || dc.hasClipping() ||
      !dc.transform().isIdentity())
    return d;
  auto* image = static_cast<QImage*>(dc.device());
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32) return d;
  d.image = image;
  d.bits = image->bits();
  d.stride = image->bytesPerLine();
  d.width = image->width();
  d.height = image->height();
  d.sourceOver = dc.compositionMode() == QPainter::CompositionMode_SourceOver;
  return d;
}

}  // namespace

DirectBuffer DirectBufferOf(QPainter& dc) { return &dc == scopedPainter ? scopedBuffer : AskPainter(dc); }

// The painter is asked once and the answer holds for the whole scope, so a clip, transform or
// composition mode changed inside it goes unnoticed. Scopes may nest if they end in reverse order,
// each putting back the outer answer.
DirectBufferScope::DirectBufferScope(QPainter& dc) : outerPainter_(scopedPainter), outer_(scopedBuffer) {
  scopedBuffer = AskPainter(dc);
  scopedPainter = &dc;
}
DirectBufferScope::~DirectBufferScope() {
  scopedPainter = outerPainter_;
  scopedBuffer = outer_;
}

namespace {

QImage PlainTile() {
  QImage t(16, 16, QImage::Format_RGB32);
  t.fill(QColor(0xC0, 0xC0, 0xC0));
  return t;
}

// What the drawing keeps between calls: the frame's background tile and the
// windows' font, made from DisplayFont at its first use after a reset.
struct ViewDrawState {
  QImage tile = PlainTile();
  std::optional<QFont> font;
  std::string fontFace;
  int32_t fontHeight = 0;
};

ViewDrawState& DrawState() {
  static ViewDrawState state;
  return state;
}

void ResetViewDrawState() { DrawState() = ViewDrawState{}; }
const bool kRegistered = RegisterStateReset(&ResetViewDrawState);

QImage& TileImage() { return DrawState().tile; }

// Section coordinates to screen coordinates.
inline void Swap(const ProjektInfo* p, int32_t& x, int32_t& y) {
  if (IsVertical(p)) std::swap(x, y);
}
// For a vertical project, {10, 2, 30, 8} becomes left 2, top 10, width 6 and height 20. Right and
// bottom are exclusive.
inline QRect ScreenRect(const ProjektInfo* p, const DrawRect& r) {
  DrawRect s = IsVertical(p) ? DrawRect{r.top, r.left, r.bottom, r.right} : r;
  return QRect(s.left, s.top, s.right - s.left, s.bottom - s.top);
}
}  // namespace

const QImage& BackgroundTile() { return TileImage(); }
// A null tile leaves the present one in place.
void SetBackgroundTile(const QImage& tile) {
  if (!tile.isNull()) TileImage() = tile.convertToFormat(QImage::Format_RGB32);
}

// The reference points into the shared state; copy the font to keep it beyond the next change or
// reset.
const QFont& ViewFont() {
  std::optional<QFont>& font = DrawState().font;
  // A new choice of font (its face or height) makes the font anew.
  ViewDrawState& st = DrawState();
  if (font && (st.fontFace != DisplayFont.FaceName || st.fontHeight != DisplayFont.Height)) font.reset();
  if (!font) {
    st.fontFace = DisplayFont.FaceName;
    st.fontHeight = DisplayFont.Height;
    // The chosen face counts only together with a nonzero height, else Sans is used. A height of
    // -13 gives 13 pixels, and 0 gives 11.
    const bool own = DisplayFont.Height != 0 && !DisplayFont.FaceName.empty();
    font.emplace(own ? QString::fromStdString(DisplayFont.FaceName) : QStringLiteral("Sans"));
    font->setPixelSize(DisplayFont.Height != 0 ? std::abs(DisplayFont.Height) : 11);
  }
  return *font;
}

// Straight lines leave out their end point, whichever way they run: y from 2 to 5 fills rows 2 to
// 4, from 5 to 2 rows 5 to 3. Lines joined end to start thus paint no corner twice, and a line of
// no length paints nothing.
void OrientedLine(QPainter& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const QColor& color,
                  const ProjektInfo* p) {
  Swap(p, x1, y1);
  Swap(p, x2, y2);
  if (x1 == x2) {
    if (y1 == y2) return;
    int32_t top = y2 > y1 ? y1 : y2 + 1, n = std::abs(y2 - y1);
    dc.fillRect(QRect(x1, top, 1, n), color);
  } else if (y1 == y2) {
    int32_t left = x2 > x1 ? x1 : x2 + 1, n = std::abs(x2 - x1);
    dc.fillRect(QRect(left, y1, n, 1), color);
  } else {
    dc.save();
    dc.setPen(QPen(color, 0));
    dc.drawLine(x1, y1, x2, y2);
    dc.restore();
  }
}

void OrientedRectangle(QPainter& dc, const DrawRect& r, const QColor& pen, const QColor& brush,
                       const ProjektInfo* p) {
  QRect q = ScreenRect(p, r);
  if (q.width() <= 0 || q.height() <= 0) return;
  dc.fillRect(q, brush);
  if (pen != brush) {
    dc.fillRect(QRect(q.left(), q.top(), q.width(), 1), pen);
    dc.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), pen);
    dc.fillRect(QRect(q.left(), q.top(), 1, q.height()), pen);
    dc.fillRect(QRect(q.right(), q.top(), 1, q.height()), pen);
  }
}

// Inverting the same rectangle twice restores the picture, which is how overlays are removed. The
// operation ignores the source colour, so black is arbitrary.
void OrientedInvertRect(QPainter& dc, const DrawRect& r, const ProjektInfo* p) {
  QRect q = ScreenRect(p, r);
  if (q.width() <= 0 || q.height() <= 0) return;
  QPainter::CompositionMode mode = dc.compositionMode();
  dc.setCompositionMode(QPainter::RasterOp_NotDestination);
  dc.fillRect(q, Qt::black);
  dc.setCompositionMode(mode);
}

// Only the position is swapped for a vertical project; the letters still run horizontally. Here y
// is the top of the text, and the ascent is added because Qt places text by its baseline.
void OrientedTextOut(QPainter& dc, int32_t x, int32_t y, const std::string& text, const QColor& color,
                     const ProjektInfo* p, bool rightAligned) {
  if (text.empty()) return;
  Swap(p, x, y);
  dc.save();
  dc.setFont(ViewFont());
  dc.setPen(color);
  QFontMetrics fm(ViewFont());
  QString s = QString::fromStdString(text);
  int32_t left = rightAligned ? x - fm.horizontalAdvance(s) : x;
  dc.drawText(left, y + fm.ascent(), s);
  dc.restore();
}

void DrawSegment(QPainter& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const QColor& color,
                 const ProjektInfo* p) {
  // A single point would vanish under the open-ended line rule, so it is stretched to one pixel.
  if (x1 == x2 && y1 == y2) y2++;
  OrientedLine(dc, x1, y1, x2, y2, color, p);
}

// Here the right and bottom edges are included, hence the added 1: l equal to r inverts one
// column.
void InvertRectangle(QPainter& dc, const ProjektInfo* p, int32_t l, int32_t t, int32_t r, int32_t b) {
  if (r < l || b < t) return;
  OrientedInvertRect(dc, {l, t, r + 1, b + 1}, p);
}

void FillColorRect(const ProjektInfo* p, QPainter& dc, const DrawRect& r, uint32_t c) {
  OrientedRectangle(dc, r, ColorOf(c), ColorOf(c), p);
}

// Takes screen coordinates and does not swap them, so callers must orient the rectangle
// themselves.
void TileBackground(const ProjektInfo*, QPainter& dc, const DrawRect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The tiles sit at multiples of their size from the client origin.
  dc.save();
  dc.setBrushOrigin(0, 0);
  dc.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QBrush(TileImage()));
  dc.restore();
}

void DrawShadowText(const ProjektInfo* p, QPainter& dc, int32_t x, int32_t y, const std::string& text) {
  OrientedTextOut(dc, x + 1, y + 1, text, Qt::white, p);
  OrientedTextOut(dc, x, y, text, Qt::black, p);
}

// Cuts the text from its end until it is narrower than width; an exact fit is still shortened.
// Returns the drawn extent without the one-pixel shadow, or 0 when nothing is left.
int32_t DrawFittedTextOnDC(const ProjektInfo* p, QPainter& dc, int32_t x, int32_t y, const std::string& text,
                           int32_t width, uint32_t c, bool rightAligned) {
  QFontMetrics fm(ViewFont());
  std::string t = text;
  int32_t extent = fm.horizontalAdvance(QString::fromStdString(t));
  while (!t.empty() && extent >= width) {
    t.pop_back();
    extent = fm.horizontalAdvance(QString::fromStdString(t));
  }
  if (t.empty()) return 0;
  OrientedTextOut(dc, x + 1, y + 1, t, Qt::white, p, rightAligned);
  OrientedTextOut(dc, x, y, t, ColorOf(c), p, rightAligned);
  return extent;
}

void DrawColorText(const ProjektInfo* p, QPainter& dc, int32_t x, int32_t y, const std::string& text,
                   uint32_t c) {
  OrientedTextOut(dc, x, y, text, ColorOf(c), p);
}
