/*
 * Links video files to a project and lays out the strip of pictures drawn for them. The records
 * live in a map by project, and pi_Video merely points into it. OpenVideoFile checks a file before
 * it drops the old streams, then AddVideoStreams lists the kinds, opens decoders and lengthens the
 * project if the video is longer. LayVideoStrip reads that record to choose a position and a frame
 * for each picture.
 */
#include "model/soundfile/avivideo.h"

#include <map>

#include "model/project/fixup.h"
#include "model/project/projekt.h"
#include "model/project/timeconv.h"
#include "model/project/viewsection.h"
#include "platform/ui/filled_messages.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kMsgUnknownPictures = 62340;


// The records by project: a project's pointer to its record is only a view.
std::map<const ProjektInfo*, std::unique_ptr<ProjektVideo>>& Records() {
  static std::map<const ProjektInfo*, std::unique_ptr<ProjektVideo>> records;
  return records;
}

// Why a video file gave no stream: the reading library's words, or that it
// holds none.
void SayVideoNotRead(const std::string& path, const std::string& why) {
  MessageBoxText(why.empty() ? FillResText(62142, {path}) : FillResText(62141, {path, why}));
}

ProjektVideo& RecordOf(ProjektInfo* p) {
  auto& slot = Records()[p];
  // The map's key is an address, which a later project may reuse. A record the project does not
  // itself point to is therefore replaced by a fresh one, not inherited.
  if (!slot || p->pi_Video != slot.get()) slot = std::make_unique<ProjektVideo>();
  p->pi_Video = slot.get();
  return *slot;
}

void InitVideoStreams(ProjektInfo* p, const std::string& path) {
  ProjektVideo& v = *p->pi_Video;
  for (int i = 0; i < v.count; ++i) {
    if (v.kinds[i] != VideoStreamKind::Video) continue;
    v.frames[i] = VideoFrameDecoder::Open(path, i);
    // A stream that fails to open keeps a null decoder and its slot. The first that does open
    // becomes firstVideoStream, which sets the frames in LayVideoStrip.
    if (v.frames[i] && v.firstVideoStream < 0) v.firstVideoStream = i;
  }
}

}  // namespace

void CloseVideoFrames(ProjektInfo* p) {
  if (!p || !p->pi_Video) return;
  // Only the decoders go; count and kinds stay, so the streams can be opened again.
  for (auto& f : p->pi_Video->frames) f.reset();
  p->pi_Video->firstVideoStream = -1;
}

void CloseVideoStreams(ProjektInfo* p) {
  if (!p || !p->pi_Video) return;
  CloseVideoFrames(p);
  p->pi_Video->count = 0;
}

void AddVideoStreams(ProjektInfo* p, const std::string& path) {
  ProjektVideo& v = RecordOf(p);
  std::string why;
  const std::vector<VideoStreamKind> kinds = ListVideoFileStreams(path, &why);
  const int old = v.count;
  int count = old;
  bool tooMany = false;
  for (VideoStreamKind kind : kinds) {
    if (count == kMaxVideoStreams) {
      MessageBoxText("Too many Streams!");
      tooMany = true;
      break;
    }
    v.kinds[count++] = kind;
  }
  // A full record also adds nothing, but the user has already been told why, so the second message
  // is held back.
  if (count == old && !tooMany) {
    SayVideoNotRead(path, why);
    return;
  }
  // This also sets firstVideoStream back to -1; otherwise InitVideoStreams would keep the earlier
  // choice.
  CloseVideoFrames(p);
  v.count = count;
  InitVideoStreams(p, path);
  const int64_t ms = GetAviVideoLength(path);
  const int32_t n = ms < 0 ? 0 : MsToSamples(p, ms);
  // The project only ever grows here: 441000 samples and a 12-second video at 44100 Hz give
  // 529200. The old length is saved first because the adjustment needs both.
  if (p->pi_Size < n) {
    const int32_t oldLength = p->pi_Size;
    p->pi_Size = n;
    AdjustPositionsAfterEdit(p, oldLength, oldLength, n, EDITKIND_INSERT, 1.0, 1);
  }
}

void OpenVideoFile(ProjektInfo* p, const std::string& path) {
  if (!p) return;
  std::string why;
  if (ListVideoFileStreams(path, &why).empty()) {
    SayVideoNotRead(path, why);
    return;
  }
  // Pictures of a format nothing converts are never decoded: the link is
  // refused whole, and the streams open so far stay.
  if (HasVideoOfUnknownPixelFormat(path)) {
    MessageBoxIdWith(kMsgUnknownPictures, {path});
    return;
  }
  // Reached only after both refusals above, so a file that cannot be used leaves the present link
  // as it was.
  CloseVideoStreams(p);
  AddVideoStreams(p, path);
}

std::vector<VideoPicture> LayVideoStrip(ProjektInfo* p, const ViewSection& section,
                                        int32_t fixedPosition, int32_t left, int32_t right,
                                        int32_t height) {
  std::vector<VideoPicture> pictures;
  if (!p || !p->pi_Video || height <= 0) return pictures;
  ProjektVideo& v = *p->pi_Video;
  for (int i = 0; i < v.count; ++i) {
    VideoFrameDecoder* decoder = v.frames[i].get();
    if (v.kinds[i] != VideoStreamKind::Video || !decoder) continue;
    // A frame without height has no scale: nothing to draw.
    if (decoder->Height() <= 0) continue;
    // A 640 x 480 frame in a strip 60 high has the scale 0.125 and is 80 wide; the added 1 makes a
    // step of 81. A strip 1000 wide then takes 12 whole pictures, and the remainder stays empty.
    const double scale = static_cast<double>(height) / decoder->Height();
    const auto w = static_cast<int32_t>(decoder->Width() * scale + 1);
    const int32_t n = w > 0 ? std::max(0, (right - left) / w) : 0;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t x = left + k * w;
      if (i == v.firstVideoStream) {
        // With a fixedPosition other than -1, all pictures of this stream show the same moment;
        // otherwise each shows the time at its left edge.
        const int32_t sample =
            fixedPosition != -1 ? fixedPosition : XToSample(&section, section.vs_X + k * w);
        v.lastFrame = decoder->TimeToFrame(SamplesToMs(p, sample));
      }
      // A time before the decoder's first frame is passed on as -1.
      const int64_t frame = v.lastFrame >= decoder->StartFrame() ? v.lastFrame : -1;
      pictures.push_back({i, x, static_cast<int32_t>(x + decoder->Width() * scale), frame});
    }
  }
  return pictures;
}
