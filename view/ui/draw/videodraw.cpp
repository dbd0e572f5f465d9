// The frames of a project's linked video in the strip above its first track,
// each stretched into its picture; a picture without a frame dark grey.
#include <QImage>
#include <QPainter>

#include "model/project/projekt.h"
#include "model/soundfile/avivideo.h"
#include "model/store/sample.h"
#include "view/layout.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_drawing.h"

namespace {

struct VideoStripDrawing final : VideoDrawing {
  // The range arguments are ignored: each call lays out and paints the whole strip.
  void DrawVideoFrames(QPainter& dc, ProjektInfo* p, int, int32_t, int32_t) override {
    if (!p || !p->pi_Video || !dc.device() || p->pi_Video->count == 0) return;
    ViewLayout layout;
    if (!LayoutProjektWindow(p, dc.device()->width(), dc.device()->height(), &layout)) return;
    const ViewRect& strip = layout.videoStrip;
    SampleInfo* first = GetTrack(p, 0);
    if (!first || strip.right <= strip.left || strip.bottom <= strip.top) return;
    const int32_t height = strip.bottom - strip.top;
    for (const VideoPicture& picture :
         LayVideoStrip(p, first->si_Sections[0], -1, strip.left, strip.right, height)) {
      const QRect r(picture.left, strip.top, picture.right - picture.left, height);
      VideoFrameDecoder* decoder = p->pi_Video->frames[picture.stream].get();
      // A negative frame number means no frame, and the decoder is then not asked; a null result
      // from it ends in the same grey picture.
      const uint32_t* pixels = picture.frame >= 0 ? decoder->Frame(picture.frame) : nullptr;
      if (!pixels) {
        dc.fillRect(r, Qt::darkGray);
        continue;
      }
      // This QImage wraps the decoder's pixels without copying them, so they must stay valid until
      // drawImage returns. A row is Width() * 4 bytes, as Format_RGB32 takes four bytes per pixel.
      const QImage frame(reinterpret_cast<const uchar*>(pixels), decoder->Width(),
                         decoder->Height(), decoder->Width() * 4, QImage::Format_RGB32);
      dc.drawImage(r, frame);
    }
  }
};

}  // namespace

void InstallVideoDrawing() {
  // Static, because Install is given its address and the object must outlive this call.
  static VideoStripDrawing drawing;
  Service<VideoDrawing>::Install(&drawing);
}
