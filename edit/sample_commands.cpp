/*
 * Carries out the sample edits on a physical project's selection, and moves the selection's edges
 * to zero crossings. A typical edit checks the project, takes the selection in frames, asks
 * ReadyToChangeProjekt, runs a worker on each track, then counts the change and updates view,
 * project file and dependent VIPs. Workers count in values, so frames are multiplied by the
 * channel count on the way. ContinueAction is the shared stop flag; a stopped edit still passes
 * through the closing updates, since some tracks may already be changed.
 */
#include "edit/sample_commands.h"

#include <algorithm>
#include <climits>

#include "edit/clip.h"
#include "edit/sample_workers.h"
#include "edit/services/sample_dialogs.h"
#include "model/base/settings.h"
#include "model/project/fixup.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "model/soundfile/convert.h"
#include "model/state/state.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "model/store/write_failure.h"
#include "platform/ui/messages.h"
#include "shell/document.h"
#include "shell/long_action.h"
#include "view/redraw.h"

namespace {

bool IsPhysical(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_PHYSICAL; }
// At least 1, so that it can serve as a divisor and as a step even when a track states no
// channels.
int Channels(const SampleInfo* t) { return std::max(t->si_Channels, 1); }

bool NoRange(ProjektInfo* p) {
  if (p->pi_RangeInfo.ri_Left < p->pi_RangeInfo.ri_Right) return false;  // reversed is no range either
  MsgNoRangeMarked();
  return true;
}

// The selection in frames, ordered.
struct Span {
  int32_t left, right;
  int32_t Frames() const { return right - left; }
};
Span SelectionOf(const ProjektInfo* p) {
  const int32_t a = p->pi_RangeInfo.ri_Left, b = p->pi_RangeInfo.ri_Right;
  return {std::min(a, b), std::max(a, b)};
}

// Calls work(track, index, count) for each track in list order while the
// operation may go on.
template <typename Work>
void EachTrack(ProjektInfo* p, Work&& work) {
  const int count = TrackCount(p);
  int i = 0;
  // The flag is tested before each track, so it must be set before the walk begins or no track is
  // worked on.
  for (SampleInfo* t = GetTrack(p, 0); t && ContinueAction; t = NextEntry(t), ++i) work(t, i, count);
}

// The usual start of a command: refusal of a missing project, of a VIP and
// of an empty selection; with needsData also of an empty project.
bool Refused(ProjektInfo* p, bool needsData) {
  // IsPhysical also turns away a null project, so it has to come before the tests that read p.
  if (!IsPhysical(p) || !CheckWritable(p)) return true;
  if (needsData && p->pi_Size <= 0) return true;
  return NoRange(p);
}

// The track's value at frame f of its first channel, read in order.
class LeftValues {
 public:
  LeftValues(SampleInfo* t, int32_t frame) : ch_(Channels(t)) {
    // The pointer is placed by value, not by frame: frame 10 of a stereo track is value 20, its
    // first channel.
    vp_ = CreateVPointer(t, frame * ch_, VP_READ, t->si_BytesPerSample, "PROC", __LINE__, 0);
  }
  ~LeftValues() {
    if (vp_) FreeVPointer(vp_, "PROC", __LINE__);
  }
  bool Ok() const { return vp_ != nullptr; }
  float Value() const { return PeekSample(vp_); }
  void Next() { SkipSamples(vp_, ch_); }
  void Previous() {
    // Goes back one value per channel to reach the first channel of the previous frame: from value
    // 20 to 18 in stereo.
    for (int c = 0; c < ch_; ++c) ReadSampleBack(vp_);
  }

 private:
  int ch_;
  VPointer* vp_ = nullptr;
};

// A zero value is never opposite, so 0.2, 0, -0.1 crosses only at -0.1. From a zero reference, a
// value of either sign counts.
bool Opposite(float reference, float v) { return (reference >= 0 && v < 0) || (reference <= 0 && v > 0); }

// The new place of an edge at frame position moved to the right.
int32_t ZeroCrossingRight(SampleInfo* t, int32_t position, int32_t frames) {
  if (position >= frames) return std::max(position - 1, 0);
  LeftValues v(t, position);
  if (!v.Ok()) return position;
  const float reference = v.Value();
  // The edge lands on the first frame of the other sign: positive at 10 and 11, negative at 12,
  // gives 12. The last frame needs no test, as it is the result when nothing is found.
  for (int32_t f = position + 1; f <= frames - 2; ++f) {
    v.Next();
    if (Opposite(reference, v.Value())) return f;
  }
  return frames - 1;
}

// The new place of an edge moved to the left; never right of where it was.
int32_t ZeroCrossingLeft(SampleInfo* t, int32_t position, int32_t frames) {
  if (position <= 0) return 0;
  position = std::min(position, frames);
  // An edge lies before its frame, so the reference is the frame to its left. The limit above
  // keeps this read inside the track for an edge at the end.
  LeftValues v(t, position - 1);
  if (!v.Ok()) return position;
  const float reference = v.Value();
  int32_t edge = 2;
  for (int32_t f = position - 2; f >= 2; --f) {
    v.Previous();
    if (Opposite(reference, v.Value())) {
      // The edge goes one right of the opposite value, to where the reference's sign begins: from
      // 10, with frames 7 to 9 positive and 6 negative, it becomes 7.
      edge = f + 1;
      break;
    }
  }
  // Without a crossing the edge is 2, which would push an edge at 1 to the right; the minimum
  // keeps it at 1.
  return std::min(edge, position);
}

// Fade In/Out on a track.
void FadeTrack(SampleInfo* t, int64_t start, int64_t end, const FadeSettings& s, int index, int tracks) {
  // The span goes over as start and end, not as start and count as for the other workers.
  Service<EditEffectDialogs>::Get().FadeChannel(t, static_cast<int32_t>(start), static_cast<int32_t>(end), s,
                                                 index, tracks);
}

}  // namespace

int MsgProjektUsedByVIP() {
  MessageBoxId(61258, MB_OK);
  return 1;
}

int ScaleAmplitudeByTwo(ProjektInfo* p, int direction) {
  if (Refused(p, true)) return 0;
  const Span s = SelectionOf(p);
  if (!ReadyToChangeProjekt(p)) return 0;
  StartLongAction();
  EachTrack(p, [&](SampleInfo* t, int i, int n) {
    // Each track's own channel count converts the span: frames 100 to 300 of a stereo track become
    // 400 values from value 200.
    ScaleTrackByTwo(t, s.left * Channels(t), s.Frames() * Channels(t), direction, i, n);
  });
  EndLongAction();
  p->pi_Changes++;
  RedrawProjekt(p);
  UpdateHDProjektFile(p);
  UpdateVIPsOfProjekt(p, 0);
  return 1;
}

int InvertPhase(ProjektInfo* p, int mask) {
  if (Refused(p, false)) return 0;
  const Span s = SelectionOf(p);
  // The first track's layout places every track's span.
  const int ch = Channels(GetTrack(p, 0));
  if (!ReadyToChangeProjekt(p)) return 0;
  StartLongAction();
  EachTrack(p, [&](SampleInfo* t, int i, int n) {
    const int32_t at = s.left * ch, count = s.Frames() * ch;
    // The mask has bit 1 for the first channel and bit 2 for the second. With both set, every
    // value of every track is inverted, whatever the layout.
    if (mask == 3) {
      InvertTrackValues(t, at, count, 0, 1, i, n);
    } else if (t->si_Channels == 2) {
      // The two channels alternate, so one of them is every second value: mask 2 touches offsets
      // 1, 3, 5 and so on.
      InvertTrackValues(t, at, count, mask == 1 ? 0 : 1, 2, i, n);
    } else if ((i == 0 && (mask & 1)) || (i == 1 && (mask & 2))) {
      // Without stereo tracks, the first two tracks in the list stand for the two channels; later
      // tracks stay unchanged.
      InvertTrackValues(t, at, count, 0, 1, i, n);
    }
  });
  EndLongAction();
  p->pi_Changes++;
  RedrawProjekt(p);
  UpdateHDProjektFile(p);
  return 1;
}

int ReverseRange(ProjektInfo* p) {
  if (Refused(p, false)) return 0;
  const Span s = SelectionOf(p);
  if (!ReadyToChangeProjekt(p)) return 0;
  StartLongAction();
  EachTrack(p, [&](SampleInfo* t, int i, int n) {
    ReverseTrack(t, s.left * Channels(t), s.Frames() * Channels(t), i, n);
  });
  EndLongAction();
  p->pi_Changes++;
  UpdateVIPsOfProjekt(p, 0);
  RedrawProjekt(p);
  UpdateHDProjektFile(p);
  return 1;
}

int DifferentiateRange(ProjektInfo* p) {
  if (Refused(p, true)) return 0;
  const Span s = SelectionOf(p);
  if (!ReadyToChangeProjekt(p)) return 0;
  // Runs to its end: the abort command has nothing to stop here.
  ContinueAction = 1;
  EachTrack(p, [&](SampleInfo* t, int i, int n) {
    DifferentiateTrack(t, s.left * Channels(t), s.Frames() * Channels(t), i, n);
  });
  p->pi_Changes++;
  // Takes frames, not values, and comes before the redraw so that the new picture shows the
  // changed span.
  UpdateGraphicData(p, s.left, s.Frames());
  RedrawProjekt(p);
  UpdateHDProjektFile(p);
  UpdateVIPsOfProjekt(p, 0);
  return 1;
}

int FadeRange(ProjektInfo* p) {
  if (Refused(p, false)) return 0;
  FadeSettings settings{TheSettings.FadeStartFaktor, TheSettings.FadeEndFaktor, 0};
  // Cancel leaves here before the stored percentages or any sample is touched.
  if (!Service<EditEffectDialogs>::Get().RunFadeDialog(settings)) return 0;
  TheSettings.FadeStartFaktor = settings.startPercent;
  TheSettings.FadeEndFaktor = settings.endPercent;
  const Span s = SelectionOf(p);
  if (!ReadyToChangeProjekt(p)) return 0;
  StartLongAction();
  EachTrack(p, [&](SampleInfo* t, int i, int n) {
    FadeTrack(t, int64_t{s.left} * Channels(t), int64_t{s.right} * Channels(t), settings, i, n);
  });
  EndLongAction();
  RedrawProjekt(p);
  p->pi_Changes++;
  UpdateHDProjektFile(p);
  UpdateVIPsOfProjekt(p, 0);
  return 1;
}

int RunEchoEffect(ProjektInfo* p) {
  if (Refused(p, false)) return 0;
  // The dialog's OK keeps delay and decay in the settings ("EchoDelay",
  // "EchoDecay") for the next run and the real-time echo.
  int32_t delay = TheSettings.EchoDelay, decay = TheSettings.EchoDecay;
  if (!Service<EditEchoDialog>::Get().RunEchoDialog(delay, decay)) return 0;
  TheSettings.EchoDelay = delay;
  TheSettings.EchoDecay = decay;
  const Span s = SelectionOf(p);
  // Milliseconds to frames: 250 ms at 44100 Hz is 11025. The product needs 64 bits, since 60000 ms
  // at that rate already passes the 32-bit range.
  const int64_t d = int64_t{GetProjektRate(p)} * delay / 1000;
  // The delay must be shorter than the selection. This also makes the later casts of d to 32 bits
  // lossless.
  if (d >= s.Frames()) {
    MessageBoxId(61353, MB_OK);
    return 0;
  }
  if (!ReadyToChangeProjekt(p)) return 0;
  StartLongAction();
  EachTrack(p, [&](SampleInfo* t, int i, int n) {
    EchoTrack(t, s.left * Channels(t), s.Frames() * Channels(t), static_cast<int32_t>(d), decay, i, n);
  });
  EndLongAction();
  p->pi_Changes++;
  // The refresh begins one delay behind the start: a selection from 10000 to 30000 with d = 11025
  // is refreshed from 21025 for 8975 frames.
  UpdateGraphicData(p, s.left + static_cast<int32_t>(d), s.Frames() - static_cast<int32_t>(d));
  RedrawProjekt(p);
  UpdateVIPsOfProjekt(p, 0);
  UpdateHDProjektFile(p);
  return 1;
}

int HalveSampleData(ProjektInfo* p) {
  if (!IsPhysical(p) || p->pi_Size <= 0 || !CheckWritable(p)) return 0;
  // HalveProjektData tests neither this nor write permission, so a caller that goes there directly
  // must settle both itself.
  if (IsProjektUsed(p)) {
    MessageBoxId(61257, MB_OK);
    return 0;
  }
  return HalveProjektData(p);
}

int HalveProjektData(ProjektInfo* p) {
  if (!IsPhysical(p) || p->pi_Size <= 0) return 0;
  const int32_t old = p->pi_Size;
  if (!ReadyToChangeProjekt(p)) return 0;
  StartLongAction();
  EachTrack(p, [&](SampleInfo* t, int i, int n) { HalveTrack(t, old, i, n); });
  // Unlike the walk above, this one ignores the stop flag, so all tracks end with the length that
  // pi_Size is given below.
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    // Every track keeps the project's length: no values past its end.
    SetSampleSize(t, static_cast<int32_t>(int64_t{Channels(t)} * (old / 2)));
  EndLongAction();
  p->pi_Size = old / 2;
  // Length and rate are halved together, so the playing time stays: 88200 frames at 44100 Hz
  // become 44100 at 22050. An odd length loses its last half step: 1001 becomes 500.
  SetProjektRate(p, GetProjektRate(p) / 2);
  p->pi_Changes++;
  AdjustPositionsAfterEdit(p, old, 0, old, EDITKIND_HALVE, 0.5, 1);
  p->pi_RangeInfo.ri_Left /= 2;
  p->pi_RangeInfo.ri_Right /= 2;
  RedrawProjekt(p);
  UpdateHDProjektFile(p);
  return 1;
}

int DoubleSampleData(ProjektInfo* p) {
  if (!IsPhysical(p) || p->pi_Size <= 0 || !CheckWritable(p)) return 0;
  // The message call returns 1, so the command returns 0, a refusal.
  if (IsProjektUsed(p)) return MsgProjektUsedByVIP() - 1;
  const int32_t old = p->pi_Size;
  // Twice the length must still be a length a project can have, and its
  // values must still be counted by a track.
  int64_t values = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    values = std::max(values, int64_t{Channels(t)} * 2 * old);
  // Both limits are needed: 600000000 stereo frames double to 1200000000, which a 32-bit number
  // holds, but their 2400000000 values do not fit.
  if (int64_t{old} * 2 > kMaxProjektLength || values > INT32_MAX) {
    MessageBoxId(183, MB_OK);
    return 0;
  }
  if (!ReadyToChangeProjekt(p)) return 0;
  // All tracks are enlarged before any values are spread out, so a failure here can go back to the
  // old sizes with the sound still unchanged.
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    if (!SetSampleSize(t, static_cast<int32_t>(int64_t{Channels(t)} * 2 * old))) {
      SetTrackSampleSizes(p, old);
      return 0;
    }
  StartLongAction();
  EachTrack(p, [&](SampleInfo* t, int i, int n) { DoubleTrack(t, old, i, n); });
  EndLongAction();
  p->pi_Size = 2 * old;
  SetProjektRate(p, GetProjektRate(p) * 2);
  p->pi_Changes++;
  p->pi_RangeInfo.ri_Left *= 2;
  p->pi_RangeInfo.ri_Right *= 2;
  AdjustPositionsAfterEdit(p, old, 0, old, EDITKIND_DOUBLE, 2.0, 1);
  RedrawProjekt(p);
  UpdateHDProjektFile(p);
  return 1;
}

int RemoveDCOffset(ProjektInfo* p, int32_t start, int32_t end) {
  if (!IsPhysical(p) || !CheckWritable(p)) return 0;
  if (start >= end) {
    MsgNoRangeMarked();
    return 0;
  }
  if (end < start) std::swap(start, end);
  StartLongAction();
  EachTrack(p, [&](SampleInfo* t, int i, int n) {
    const int ch = Channels(t);
    // A stereo track is measured and corrected channel by channel, as each may have its own
    // offset; other layouts are treated as one run of values.
    const int step = ch == 2 ? 2 : 1;
    for (int first = 0; first < step && ContinueAction; ++first) {
      const double mean = ComputeChannelMean(t, start * ch, (end - start) * ch, first, step, i, n);
      // The cast drops the fraction: a mean of -12.6 adds 12, and one of 0.7 gives 0, which leaves
      // the channel alone.
      const auto offset = static_cast<int32_t>(-mean);
      if (offset != 0 && ContinueAction)
        AddOffsetToChannel(t, start * ch, (end - start) * ch, first, step, offset, i, n);
    }
  });
  RefreshProjektOverview(p, 1);
  EndLongAction();
  RedrawProjekt(p);
  UpdateVIPsOfProjekt(p, 0);
  UpdateHDProjektFile(p);
  return 1;
}

void MoveRangeToZeroCrossing(ProjektInfo* p, int type) {
  if (!p || p->pi_Size <= 0 || !IsPhysical(p)) return;
  // The first track alone decides the new place, even when the project has several.
  SampleInfo* t = GetTrack(p, 0);
  if (!t || t->si_Length <= 0) return;
  const int32_t frames = t->si_Length / Channels(t);
  RangeInfo r = p->pi_RangeInfo;
  int32_t s = std::min(r.ri_Left, r.ri_Right), e = std::max(r.ri_Left, r.ri_Right);
  switch (type) {
    case 1: s = ZeroCrossingRight(t, s, frames); break;
    case 0: e = ZeroCrossingRight(t, e, frames); break;
    case 3: s = ZeroCrossingLeft(t, s, frames); break;
    case 2: e = ZeroCrossingLeft(t, e, frames); break;
    default: return;
  }
  // A start moved right can pass the end: 100 to 120 with the start going to 150 becomes 120 to
  // 150.
  if (e < s) std::swap(s, e);
  r.ri_Left = s;
  r.ri_Right = e;
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
}
