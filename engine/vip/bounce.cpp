/*
 * Renders a project offline, buffer by buffer, into a new hard-disk project that the user names in
 * a file dialog. BounceProjekt sets the source's range, derives the output length and layout,
 * creates the target, then loops: a play unit fills a buffer, which is resampled, split or widened
 * as needed and appended through a Writer per target track. Ranges and cursors are copied once the
 * audio is complete. The source's range and play options and the global StopRequest are changed on
 * the way, so exits have to put them back, and a cancelled or failed render ends in DiscardTarget.
 */
#include "engine/vip/bounce.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/dither.h"
#include "engine/kernels.h"
#include "engine/physrender.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/render_file.h"
#include "engine/vip/aux.h"
#include "engine/vip/objmix.h"
#include "model/base/prim.h"
#include "model/base/settings.h"
#include "model/project/fixup.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viewsection.h"
#include "model/project/vipinsert.h"
#include "model/project/viptypes.h"
#include "model/services/views.h"
#include "model/soundfile/convert.h"
#include "model/soundfile/openfile.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "shell/document.h"

std::string LastBounceFilePath;

namespace {

// Only these VIP types honour separateTracks; a stereo result of another type stays one stereo
// track.
bool PairType(int type) { return (type >= 1 && type <= 3) || type == 8 || type == 10; }

// The target's bytes of frames of the output: 16-bit samples as they are,
// or floats on the 24-bit scale (the float mix itself when there is one).
struct Writer {
  SampleInfo* track;
  int64_t at = 0;  // byte position
  // The position moves on only after a successful write, so successive calls append without gaps:
  // 1024 stereo 16-bit frames take it from 0 to 4096.
  bool Write(const void* data, int64_t bytes) {
    if (!WritePosition(track, data, bytes, at)) return false;
    at += bytes;
    return true;
  }
};

// A bounce that did not finish leaves nothing: the new project goes with its
// channel files, and with its project file unless the user chose the name of
// one that was there before.
void DiscardTarget(ProjektInfo* target, bool removeProjektFile) {
  // Read before the window closes, because target is not touched after that and the path is still
  // needed for the removal.
  const std::string path = ProjektFilePath(target);
  for (int n = 0; n < TrackCount(target); ++n) DeleteTrackFiles(target, n);
  target->pi_Changes = 0;
  // Its window must not write it back on the way out.
  target->pi_Flags |= PIF_READONLY;
  CloseProjektWindow(target);
  if (removeProjektFile && !path.empty()) {
    // The error code form keeps a failed removal from throwing; the result is ignored.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
}

}  // namespace

// Exits before the target exists must call restore; once it exists, cancelling and failing go
// through the common cleanup after the loop.
ProjektInfo* BounceProjekt(ProjektInfo* p, int whole, int separateTracks, int mode, int show, int bits24) {
  if (!p) return nullptr;
  ClosePlayUnits();
  // The peak is taken from the 16-bit output, also when the file gets float samples.
  const bool measure = (TheSettings.Flags & FLAGS_BOUNCE_MAXAMP) && mode != 2;
  const RangeInfo saved = p->pi_RangeInfo;
  const bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
  int32_t length;
  if (whole) {
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = length = p->pi_Size;
  } else if (mode == 1) {
    // An empty selection means from the cursor to the end: at 400 in a project of 1000 frames, 600
    // are rendered. A cursor at or past the end starts over at 0.
    if (p->pi_RangeInfo.ri_Left == p->pi_RangeInfo.ri_Right) {
      if (p->pi_RangeInfo.ri_Left >= p->pi_Size) p->pi_RangeInfo.ri_Left = 0;
      p->pi_RangeInfo.ri_Right = p->pi_Size;
      length = p->pi_Size - p->pi_RangeInfo.ri_Left;
    } else {
      // Taken before the right edge moves, so the output is still as long as the selection. The
      // sum below is made in 64 bits and capped, since the edge may lie near INT32_MAX.
      length = p->pi_RangeInfo.ri_Right - p->pi_RangeInfo.ri_Left;
      // Effect tails ring on past the selection.
      p->pi_RangeInfo.ri_Right = std::min<int64_t>(INT32_MAX, static_cast<int64_t>(p->pi_RangeInfo.ri_Right) +
                                                                  StudioBufferSamples());
    }
  } else {
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = length = vip ? GetLastObjectEnd(p) : p->pi_Size;
  }
  const int32_t rate = mode == 2 ? 44100 : p->pi_Rate;
  const bool resample = mode == 2 && p->pi_Rate != 44100 && p->pi_Rate > 0;
  double c = 1.0;
  int32_t step = 65536;
  if (mode == 2) PlaySpeed = 1.0;
  // Kept in source frames, because the ranges and cursors are later copied at source positions.
  const int32_t sourceLength = length;
  if (resample) {
    // c is output frames per source frame and step its inverse in 16.16: a 22050 Hz source gives c
    // = 2 and step = 32768, and 1000 source frames become 2000.
    c = 44100.0 / p->pi_Rate;
    length = static_cast<int32_t>(std::min<double>(INT32_MAX, length * c));
    step = static_cast<int32_t>(65536.0 / c);
  }
  auto restore = [&] {
    if (!whole) p->pi_RangeInfo = saved;
  };
  if (length <= 0) {
    restore();
    return nullptr;
  }

  // The layout by the VIP's type: one channel, a stereo track, or a pair's
  // two mono tracks.
  const int channels = vip && p->pi_VIPTypeRow ? std::clamp(p->pi_VIPTypeRow->vt_OutputChannels, 1, 2)
                                               : ((TrackCount(p) > 1 || (p->pi_Mode & MEM_STEREO)) ? 2 : 1);
  // Resampling rules out the split, so such a bounce keeps both channels in one track.
  const bool split = channels == 2 && separateTracks && vip && PairType(p->pi_VIPType) && !resample;
  NewProjekt r{};
  r.np_Length = length;
  r.np_Bits = bits24 ? 24 : 16;
  r.np_Mode = MEM_HD | (channels == 2 && !split ? MEM_STEREO : 0);
  r.np_Tracks = split ? 2 : 1;
  r.np_Kind = PROJEKT_PHYSICAL;
  r.np_Show = show;
  r.np_Rate = rate;
  std::string name = p->pi_Name;
  SetExtHDP(name, true);
  FileDialogRequest dialog;
  dialog.save = true;
  dialog.title = std::string(ResText(61271));
  dialog.filter = std::string(ResText(61262));
  std::string initial;
  dialog.initialPath = BuildPathTo(TheSettings.HDDirectory, name, initial);
  dialog.defaultExtension = "hdp";
  dialog.fileMustExist = false;
  const auto chosen = Ui().ChooseFile(dialog);
  if (!chosen) {
    restore();
    return nullptr;
  }
  // The directory keeps its slash: "/a/b.hdp" gives "/a/" and "b.hdp". A bare name goes to the
  // current directory.
  const size_t slash = chosen->path.find_last_of('/');
  r.np_Directory = slash == std::string::npos ? std::string("./") : chosen->path.substr(0, slash + 1);
  r.np_Name = slash == std::string::npos ? chosen->path : chosen->path.substr(slash + 1);
  if (!CheckDiskSpace(p, &r)) {
    restore();
    return nullptr;
  }
  // Must be asked before MakeProjekt, or a file made by this bounce could pass for one the user
  // already had.
  std::error_code existsError;
  const bool projektFileWasThere = std::filesystem::exists(chosen->path, existsError);
  ProjektInfo* target = MakeProjekt(&r);
  if (!target) {
    restore();
    return nullptr;
  }
  target->pi_Displays = 1;
  target->pi_ActiveDisplay = 0;

  const uint32_t savedOptions = p->pi_PlayOptions;
  p->pi_PlayOptions = PLAYOPT_ONCE;
  CurrentProjekt = p;
  PlayUnit* unit = nullptr;
  if (vip) {
    unit = PrepareVipRender(p);
  } else {
    PlayMode = PLAYMODE_SINGLE;
    unit = &PlayUnits[0];
    unit->pu_Master = 1;
    if (!SetupProjektPlayUnit(unit, p, -1, 0)) unit = nullptr;
  }
  bool cancelled = false, failed = false;
  int32_t peak = 0;
  if (!unit) {
    failed = true;
  } else {
    const int32_t spb = unit->pu_SamplesPerBuffer;
    // Every frame VarispeedStereoUp may emit from one buffer, and one.
    std::vector<int16_t> up;
    VarispeedState vs{};
    // With 1024 frames per buffer and step 32768 this is 2049 frames, or 4098 interleaved values.
    if (resample) up.assign(static_cast<size_t>(2 * ((static_cast<int64_t>(spb) * 65536 + step - 1) / step + 1)), 0);
    std::vector<float> wide(bits24 ? static_cast<size_t>(2) * (up.empty() ? spb : up.size() / 2) : 0);
    std::vector<int16_t> halves[2];
    if (split) halves[0].resize(static_cast<size_t>(spb)), halves[1].resize(static_cast<size_t>(spb));
    Writer w[2] = {{GetTrack(target, 0)}, {split ? GetTrack(target, 1) : nullptr}};
    unit->pu_RingIndex = 100;
    unit->pu_RenderPos = p->pi_RangeInfo.ri_Left;
    // A stop request left over from earlier would end the loop before its first buffer.
    StopRequest = 0;
    int64_t left = static_cast<int64_t>(p->pi_Size) - p->pi_RangeInfo.ri_Left;
    int64_t written = 0;
    Ui().StartProgress(std::string(ResText(61301)));
    while (!StopRequest && written < length) {
      Ui().SetProgress(written, length);
      // Escape alone does not cancel: rendering goes on unless the question is answered with 1.
      if (Ui().IsKeyDown(VK_ESCAPE) && AskQuestionId(181, 180, 182) == 1) {
        cancelled = true;
        break;
      }
      // A physical project plays inside its window: without it the unit
      // renders nothing.
      if ((!UpdatePlayWindow(unit) && !vip) || !FillOutputBuffer(unit, 1, -1, 0)) {
        failed = true;
        break;
      }
      // Frames of this buffer that lie inside the project: with 1024 per buffer and 300 left, 300.
      // left then drops by a whole buffer and may go negative, which the clamp turns into 0.
      const int32_t f = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(spb, left), 0, spb));
      left -= spb;
      const int16_t* out = unit->pu_Buffers[unit->pu_RingIndex];
      const int16_t* data = out;
      int32_t frames = f;
      if (resample) {
        vs.vs_Source = out;
        vs.vs_Output = up.data();
        frames = VarispeedStereoUp(&vs, 2 * f, step);
        data = up.data();
      }
      // Trims the last buffer so that written never passes length.
      frames = static_cast<int32_t>(std::min<int64_t>(frames, length - written));
      const int32_t samples = frames * (split ? 2 : channels);
      if (measure) peak = PeakOfSamples(data, samples, peak);
      bool ok;
      if (split) {
        SplitStereo(data, halves[0].data(), halves[1].data(), samples);
        ok = w[0].Write(halves[0].data(), 2 * static_cast<int64_t>(frames)) &&
             w[1].Write(halves[1].data(), 2 * static_cast<int64_t>(frames));
      } else if (bits24) {
        // The float mix is at the source's rate, so a resampled bounce has to use the 16-bit data.
        // Those samples are multiplied by 256 to reach the 24-bit scale: 32767 becomes 8388352.
        const float* mix = vip && !resample && InternalPrecision == PRECISION_FLOAT && channels == 2
                               ? reinterpret_cast<const float*>(unit->pu_ChannelBuffers[1])
                               : nullptr;
        for (int32_t i = 0; i < samples; ++i) wide[static_cast<size_t>(i)] = mix ? mix[i] : data[i] * 256.0f;
        ok = w[0].Write(wide.data(), 4 * static_cast<int64_t>(samples));
      } else {
        ok = w[0].Write(data, 2 * static_cast<int64_t>(samples));
      }
      if (!ok) {
        failed = true;
        break;
      }
      written += frames;
    }
    Ui().EndProgress();
  }
  restore();
  if (vip)
    EndVipRender(p);
  else if (unit)
    ClosePlayUnit(unit);
  StopRequest = 0;
  p->pi_PlayOptions = savedOptions;
  if (cancelled || failed) {
    DiscardTarget(target, !projektFileWasThere);
    return nullptr;
  }
  UpdateGraphicData(target, 0, target->pi_Size);
  // A resampled bounce takes the entries of the source's span first, at the
  // source's positions (the new project may be shorter), and scales them
  // after.
  const int32_t size = target->pi_Size;
  // For 96000 frames at 96000 Hz the target has about 44100, but the span stays 96000 so that
  // entries in the later part are copied too. The real size must be back before the positions are
  // scaled.
  const int32_t span = resample ? std::max(size, sourceLength) : size;
  target->pi_Size = span;
  CopyRangesInSpan(p, target, 0, span);
  if (!whole && mode == 1)
    CopyCursorsToPosition(p, target, 0, saved.ri_Left, saved.ri_Right);
  else
    CopyCursorsInSpan(p, target, 0, span);
  target->pi_Size = size;
  if (resample) {
    AdjustPositionsAfterEdit(target, span, 0, span, EDITKIND_SCALE, c, 0);
    ResetViewSections(target);
  }
  target->pi_Changes += 1;
  UpdateHDProjektFile(target);
  // Its window opened empty before the data was there: drawn, and its
  // title giving the length, now.
  RedrawProjekt(target);
  // Of two split tracks, the first one's file is remembered.
  if (SampleInfo* t = GetTrack(target, 0); t && t->si_Extension) LastBounceFilePath = t->si_Extension->se_Path;
  // Silence is skipped, as its logarithm has no finite value. A peak of 16384 reads about -6.02
  // dB.
  if (measure && peak > 0) {
    char db[32];
    std::snprintf(db, sizeof db, "%g", 20.0 * std::log10(peak / 32767.0));
    std::string text(ResText(61347));
    // The number is put in by replacement, so the resource text is never used as a format string.
    if (const size_t at = text.find("%g"); at != std::string::npos) text.replace(at, 2, db);
    MessageBoxText(text);
  }
  return target;
}
