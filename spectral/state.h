#pragma once
// The spectral area's run-time state in one record: the FFT filter's
// settings, its curve store, the engine's state words, the filter bank's
// and the block filter's working memory. The names the engine and the
// dialogs use (FFTFilterSettingsLive, FFTRealtime, MorphPosition, ...) are
// references into it, declared in the headers of their functions.
// Registered with ResetAllState. ui thread.
#include <cstdint>

#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_filter_words.h"
#include "spectral/filter_bank_state.h"
#include "spectral/settings.h"

struct SpectralState {
  FFTFilterSettings settings = {};
  float volOld = 1.0f;
  FFTCurveStore store;
  FFTEngineWords words;
  FilterBankState bank;
  BlockFilterState blockFilter;
  FFTFilterWords filterWords;
};
extern SpectralState TheSpectralState;

// Frees every buffer the record holds and puts every field back.
void ResetSpectralState();
