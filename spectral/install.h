#pragma once
// The spectral area: the FFT filter, both noise reductions and declipping,
// their engines, curves, settings files and dialog rules without a window.
// Start reading at spectral/engine.h (ProcessFFTFilter) and
// spectral/noise_reduction.h; the windows are spectral/ui.
//
// Installs what the spectral area gives the effects' dispatcher and preview:
// the rows of its effect types and the release of its work buffers. ui thread.
struct EffectRow;

void InstallSpectral();

namespace spectral {
// The row of FX_DECLIP: dialog 1561, Declip in place (the dispatcher copies
// the span first for Create Copy), the preview on a copy of the span. False
// while no window is installed for the dialog.
bool DeclipEffectRow(EffectRow& row);
// The row of FX_FFTFILTER: dialog 226 (16-bit sources only), ApplyFFTFilter
// in place (the dispatcher copies the span first for Create Copy), the
// preview on a copy of the span. False while no window is installed.
bool FFTFilterEffectRow(EffectRow& row);
}  // namespace spectral
