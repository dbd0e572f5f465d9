/*
 * Runs one analysis or filter pass at a time over global state. ProcessFFTFilter claims the busy
 * flag, checks the resolution, then hands pass 0 to the analysis and any other pass to the filter
 * bank or the block filter. Once the flag is set, each return goes through Finish, which clears
 * it; a return that skipped Finish would make later calls do nothing. The remaining functions
 * release the buffers and copy the settings around Mode.
 */
#include "spectral/engine.h"

#include "effects/services/fft_processing.h"
#include "spectral/abort_poll.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/filter_bank.h"
#include "spectral/state.h"

bool IsFilterPrecision(int32_t precision) {
  return (precision >= 0 && precision <= 5) || precision == 7 || precision == 8 ||
         precision == 10;
}

// A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 3000 & 2999 is
// not.
bool IsFilterResolution(int32_t n) { return n >= 256 && n <= 131072 && (n & (n - 1)) == 0; }

namespace {

// In real time a new precision restarts the filter: from scratch when the
// block filter takes over.
void NoteRealtimePrecision(int32_t precision) {
  int32_t& last = TheSpectralState.words.lastRealtimePrecision;
  if (precision != last) {
    // The initial -1000 means no earlier buffer, so the state is left alone. Going from 5 to 1
    // gives 2; going from 1 to 5 gives 1, unless a full reset (2) is still pending, which must not
    // be downgraded.
    if (last != -1000) FFTEngineState = precision <= 1 ? 2 : (FFTEngineState == 2 ? 2 : 1);
    last = precision;
  }
}

int Finish(int result) {
  FFTEngineBusy = 0;
  if (FFTEngineState == 2 || FFTEngineState == -1) FreeBlockFilterBuffers();
  return result;
}

}  // namespace

int ProcessFFTFilter(int32_t pass, SampleInfo* first, SampleInfo* second, int32_t start,
                     int32_t length, int32_t analysedLength, int32_t readBound, int32_t progress,
                     int32_t trackCount, int32_t analysisChannels, int32_t filterChannels,
                     int32_t analysisOffset, int32_t blockOffset) {
  // One run at a time: the engine's state is global (a refill that arrives
  // while an offline pass lets the window system run finds it busy).
  if (!first || FFTEngineBusy) return 1;
  const bool realtime = FFTRealtime == 1;
  FFTEngineBusy = 1;
  // An offline run starts its morph at 1; in real time the position carries over from buffer to
  // buffer.
  if (!realtime) MorphPosition = 1.0f;
  if (!IsFilterResolution(FFTSettings.Resolution)) return Finish(1);
  if (pass == 0) {
    return Finish(AnalyseSpectrum(first, start, length, readBound, analysedLength, progress,
                                  trackCount, analysisChannels, analysisOffset));
  }
  const int32_t precision =
      realtime ? FFTSettings.Filter_Precision_Realtime : FFTSettings.Filter_Precision;
  // Settings files can hold any number; one that configures nothing changes nothing.
  if (!IsFilterPrecision(precision)) return Finish(1);
  if (realtime) NoteRealtimePrecision(precision);
  const bool started = realtime ? false : BeginSpectralAction();
  int result;
  if (precision >= 3) {
    result = RunFilterBank(first, second, TheSpectralState.words.filterType, 0, 0, progress,
                           trackCount, length, start, readBound, filterChannels, filterChannels,
                           blockOffset, blockOffset);
  } else {
    result = RunBlockFilter(first, second, trackCount, start, length, readBound, filterChannels,
                            blockOffset, precision);
  }
  EndSpectralAction(started);
  return Finish(result);
}

void spectral::FreeFFTFilterBuffers() {
  FFTCurveStore& s = FFTStore;
  if (s.keepBuffers) return;
  for (int m = 0; m < 4; ++m) {
    s.spectrum[m].Free();
    s.filterCurve[m].Free();
    s.result[m].Free();
  }
  s.twiddle.forwardSine.Free();
  s.twiddle.forwardCosine.Free();
  s.twiddle.inverseSine.Free();
  s.twiddle.inverseCosine.Free();
  // The tables were just freed, so the flags go back to 1, the value that makes the Ex transforms
  // store them.
  s.twiddle.forwardFill = s.twiddle.inverseFill = 1;
  s.realtimeOutput.Free();
  s.buffersReady = 0;
  s.allocatedResolution = 0;
  FFTFilterBuffersAllocated = 0;
  if (!FFTEngineBusy) {
    FreeFilterBankBuffers();
    FreeBlockFilterBuffers();
  }
}

void SaveFFTFilterSettings(FFTFilterSettings* snapshot, const FFTFilterSettings& live) {
  // The whole-struct assignment overwrites Mode too, so it is held here and put back afterwards.
  const int16_t mode = snapshot->Mode;
  *snapshot = live;
  snapshot->Mode = mode;
}

void RestoreFFTFilterSettings(const FFTFilterSettings& snapshot, FFTFilterSettings* live) {
  const int16_t mode = live->Mode;
  *live = snapshot;
  live->Mode = mode;
}
