#pragma once
// The small FFT of the equalizer's response measurement and plots. ui thread.

// In place: the complex FFT of N = 2^m points (decimation in frequency, then
// the bit-reversal permutation); afterwards re[k] holds |X(k)| / N for every
// k and im the transform's imaginary parts. m is 1..16.
void MagnitudeFFT(double* re, double* im, int m);
