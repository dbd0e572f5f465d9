/*
 * Picks the samples the spectral engine works on and calls ProcessFFTFilter for analysis, for
 * filtering and for the real-time test. An analysis goes from source to stretch to one or two
 * engine passes, depending on the Channels setting and the track layout. ApplyFFTFilter serves
 * offline runs and the test alike, and FFTRealtime decides which. FillFFTFilterTestBuffer drives
 * it one block at a time and copies the result into the play buffer. Settings, buffers and engine
 * words are globals shared with the dialog, so they must be set before a call.
 */
#include "spectral/fft_drivers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "edit/document_objects.h"
#include "engine/playunit.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "spectral/curve_store.h"
#include "spectral/engine.h"
#include "spectral/engine_words.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_filter_words.h"
#include "spectral/state.h"

// For a VIP the start and span are positions in the object's source project, not in the VIP. On
// false, out is left untouched. A physical project with an empty selection still answers true,
// with span 0.
bool FindFFTAnalysisSource(ProjektInfo* p, FFTAnalysisSource* out) {
  if (!p) return false;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    PlayListEntry* o = FindFirstSelectedObject(p);
    if (!o || !o->ple_Projekt) return false;
    out->projekt = o->ple_Projekt;
    out->start = o->ple_StartSample;
    out->span = o->ple_EndSample - o->ple_StartSample;
    return true;
  }
  out->projekt = p;
  const RangeInfo& r = p->pi_RangeInfo;
  out->start = r.ri_Left;
  out->span = r.ri_Right - r.ri_Left;
  return true;
}

void FFTAnalysisStretch(const FFTAnalysisSource& s, int mode, float seconds, int32_t rate,
                        int32_t* start, int32_t* length) {
  const int32_t span = std::max(s.span, 0);
  // Clamped before the cast, because converting a double beyond the int32_t range is undefined.
  const double wanted = std::trunc(static_cast<double>(rate) * seconds);
  const int32_t asked = static_cast<int32_t>(std::clamp(wanted, 0.0, 2147483647.0));
  *start = s.start;
  // With a span of 30000, a rate of 44100 and 0.5 seconds, 22050 samples are asked for: Mode 1
  // takes all 22050, Mode 2 is held to half the span, 15000.
  if (mode == 1) {
    *length = seconds == 0.0f ? span : std::min(asked, span);
  } else if (mode == 2) {
    *length = seconds == 0.0f ? span : std::min(asked, span / 2);
  } else {
    *length = std::min(asked, span / 2);
    *start = s.projekt->pi_RangeInfo.ri_Right - *length;
  }
}

int AnalyseFFTSpectrum(ProjektInfo* projekt, ProjektInfo* other, float seconds) {
  FFTAnalysisSource src;
  if (!FindFFTAnalysisSource(projekt, &src)) return 0;
  ProjektInfo* p = src.projekt;
  if (!other || projekt->pi_Kind == PROJEKT_VIRTUAL) other = p;
  int32_t start = 0, length = 0;
  FFTAnalysisStretch(src, FFTSettings.Mode, seconds, FFTWords.rate, &start, &length);
  int32_t analysed = other->pi_Size, bound = p->pi_Size;
  if (projekt->pi_Kind == PROJEKT_VIRTUAL) analysed = src.span;
  AllocFFTFilterBuffers();
  // The allocation returns nothing that is checked here; buffersReady tells whether the engine may
  // run.
  if (!FFTStore.buffersReady) return 0;
  SampleInfo* t0 = GetTrack(p, 0);
  if (!t0) return 0;
  const int tracks = TrackCount(p);
  if (tracks == 1 && t0->si_Channels != 2) {
    // One channel is all there is, whatever Channels asks: "both" would add
    // to the last analysis and halve the mean.
    const int16_t asked = FFTSettings.Channels;
    FFTSettings.Channels = 1;
    const int result = ProcessFFTFilter(0, t0, t0, start, length, analysed, bound, 0, 1, 1, 1, 0, 0);
    FFTSettings.Channels = asked;
    return result;
  }
  const int channels = FFTSettings.Channels;
  int result = 1;
  SampleInfo* t1 = tracks >= 2 ? GetTrack(p, 1) : t0;
  if (channels == 1 || channels == 3) {
    // Set only around the first of two passes and cleared again before the second, so the engine
    // can tell them apart.
    FFTAnalysisFirstPass = channels == 3 ? 1 : 0;
    if (t0->si_Channels == 2)
      result = ProcessFFTFilter(0, t0, t0, start, length, analysed, bound, 0, 1, 2, 2, 0, 0);
    else
      result = ProcessFFTFilter(0, t0, t1, start, length, analysed, bound, 0, 2, 1, 1, 0, 0);
    FFTAnalysisFirstPass = 0;
  }
  // A first pass that returned 0 also cancels the second. With Channels 2 no first pass ran, and
  // result still holds its initial 1.
  if ((channels == 2 || channels == 3) && result) {
    if (t0->si_Channels == 2)
      result = ProcessFFTFilter(0, t0, t0, start, length, analysed, bound, 1, 1, 2, 2, 1, 1);
    else
      result = ProcessFFTFilter(0, t1, t1, start, length, analysed, bound, 1, 2, 1, 1, 0, 0);
  }
  return result;
}

int ApplyFFTFilter(ProjektInfo* source, ProjektInfo* destination, int32_t start, int32_t end,
                   int32_t kind) {
  if (!source || !destination) return 0;
  SetFFTFilterType(kind, TheSpectralState.words.noiseFrameOperation);
  const bool realtime = FFTRealtime == 1;
  int32_t length;
  // In real time the start and end arguments are ignored, and the selection is read anew for each
  // block.
  if (realtime) {
    start = source->pi_RangeInfo.ri_Left;
    length = source->pi_RangeInfo.ri_Right - source->pi_RangeInfo.ri_Left;
  } else {
    length = end - start;
    // A test leaves its own routing, channel and state in these words, so an offline pass sets
    // them again.
    FFTInputChannel = 0;
    FFTEngineState = 2;
    FFTInputRouting = 2;
    FFTLoopPosition = 0;
  }
  AllocFFTFilterBuffers();
  if (!realtime && !FFTAnalysisReady()) {
    MessageBoxId(kNoAnalysisText, MB_OK);
    return 0;
  }
  SampleInfo* t0 = GetTrack(source, 0);
  int done = 1;
  if (FFTStore.buffersReady && t0 && length > 0) {
    const int32_t dSize = destination->pi_Size, sSize = source->pi_Size;
    const int tracks = TrackCount(source);
    // A stereo track holds both channels itself, two mono tracks go in as a pair, and any other
    // layout filters the first track alone.
    if (t0->si_Channels == 2) {
      done = ProcessFFTFilter(1, t0, GetTrack(destination, 0), start, length, dSize, sSize, 0, tracks, 2,
                              2, 0, 0);
    } else if (tracks == 2 && TrackCount(destination) == 2) {
      done = ProcessFFTFilter(1, t0, GetTrack(source, 1), start, length, dSize, sSize, 0, 2, 1, 1, 0, 0);
    } else {
      done = ProcessFFTFilter(1, t0, t0, start, length, dSize, sSize, 0, 1, 1, 1, 0, 0);
    }
  }
  // Real time leaves here, so a test neither redraws the project nor overwrites lastApplied.
  if (realtime) return 1;
  // A stopped pass has put its span back: the dispatcher takes the run back.
  if (!done) {
    RedrawProjekt(source);
    return 0;
  }
  UpdateGraphicData(source, start, length);
  RedrawProjekt(source);
  // The dialog's Preview compares these values with the current settings to decide whether its
  // last result can be replayed.
  FFTAppliedWith& a = FFTWords.lastApplied;
  a.resolution = FFTSettings.Resolution;
  a.morphMode = FFTSettings.Morph_Mode;
  a.filterPrecision = FFTSettings.Filter_Precision;
  a.mode = FFTSettings.Mode;
  a.vol = FFTSettings.Vol;
  a.valid = true;
  ++FFTWords.offlineRuns;
  return 1;
}

void FillFFTFilterTestBuffer(PlayUnit* unit) {
  if (!unit || unit->pu_RingIndex < 0 || unit->pu_RingIndex >= unit->pu_BufferCount) return;
  int16_t* out = unit->pu_Buffers[unit->pu_RingIndex];
  if (!out) return;
  const int32_t values = unit->pu_BufferBytes / 2;
  ProjektInfo* p = unit->pu_Projekt;
  if (!p || FFTRealtime != 1) {
    std::memset(out, 0, static_cast<size_t>(values) * 2);
    return;
  }
  // The engine learns the wanted block size from this word. The 1, 1 passed as start and end below
  // are unused, since FFTRealtime is 1 here.
  FFTBlockLength = values;
  ApplyFFTFilter(p, p, 1, 1, 1);
  const TempFloats& rt = FFTStore.realtimeOutput;
  const int32_t have = static_cast<int32_t>(std::min<int64_t>(rt.size(), values));
  for (int32_t i = 0; i < have; ++i) {
    // Clamped before narrowing to 16 bits: 40000.0 becomes 32767, and -1.7 is truncated to -1.
    const float v = std::clamp(rt[i], -32768.0f, 32767.0f);
    out[i] = static_cast<int16_t>(std::trunc(v));
  }
  // A result shorter than the buffer is filled up with silence: 8000 of 8192 values leave 192
  // zeros.
  if (have < values) std::memset(out + have, 0, static_cast<size_t>(values - have) * 2);
}
