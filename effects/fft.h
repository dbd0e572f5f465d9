#pragma once
// The small FFT of the equalizer's response measurement and plots. ui thread.

// The FFT of N = 2^m real values in re (im is read as zero): afterwards
// re[k] holds |X(k)| / N for every k = 0 .. N-1 and im[k] the transform's
// imaginary parts (the upper half the mirror of the lower). Single
// precision inside. m is 1..16; any other m changes nothing.
void MagnitudeFFT(double* re, double* im, int m);
