// The views' side of playback: the play-cursor line the engine moves, with
// the position line that names it, and the mouse position it scrubs towards.
#include <QCursor>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/project/viewsection.h"
#include "view/formats.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"
#include "view/ui/view.h"

void MovePlayCursor(ProjektInfo* p, int32_t /*oldPos*/, int32_t newPos, int draw) {
  // The canvas's own record says which line the picture carries; the
  // engine's old position can name a line that a redraw since then (a new
  // size, an edit while playing) already took away or put back elsewhere.
  ViewCanvas* c = CanvasOf(p);
  if (!c || c->Image().isNull()) return;
  const int32_t shown = c->PlayCursor();
  const int32_t next = draw && newPos >= 0 ? newPos : -1;
  if (shown == next) return;
  const bool drawn = c->Paint([&](QPainter& dc) {
    const int displays = std::clamp(p->pi_Displays, 0, kDisplays);
    for (int d = 0; d < displays; d++) {
      const int start = std::clamp(p->pi_VisibleStartChannels[d], 0, p->pi_Tracks.count);
      const int end = std::clamp(p->pi_VisibleEndChannels[d], start, p->pi_Tracks.count);
      SampleInfo* tr = GetTrack(p, start);
      for (int t = start; t < end && tr; t++, tr = NextEntry(tr)) {
        DrawPlayCursorLine(dc, p, &tr->si_Sections[d], shown);
        DrawPlayCursorLine(dc, p, &tr->si_Sections[d], next);
      }
    }
    // The position line goes with the cursor: the play position while it
    // shows, the selection again once it has gone.
    DrawStatusLine(dc, p, PositionLineText(p, next), false);
  });
  if (!drawn) return;
  c->SetPlayCursor(next);
  c->Flush();
}

int ScrubMouseAt(ProjektInfo* p, int32_t playPos, int32_t* sample, int32_t* mouseX, int32_t* playX) {
  auto* view = static_cast<QWidget*>(p ? p->pi_View : nullptr);
  if (!view) return 0;
  const QPoint m = view->mapFromGlobal(QCursor::pos());
  int32_t x = m.x(), y = m.y();
  if (IsVertical(p)) std::swap(x, y);
  const ViewSection* s = FindViewSectionAt(p, x, y);
  if (!s) return 0;
  *sample = XToSample(s, x);
  *mouseX = x;
  *playX = SampleToX(s, playPos);
  return 1;
}
