#pragma once
// The twiddle tables of the FFT's Ex forms: the (sine, cosine) pairs a
// radix-4 real transform of length n visits, one per twiddle group with a
// nonzero angle, in the order it visits them. n is a power of two, 2..2^21.
#include <cstdint>

int32_t TwiddleCount(int32_t n);
// Stores the pairs at elements 1 .. TwiddleCount(n). The forward transform
// runs its passes from the shortest span up; the inverse runs them the other
// way and stores -sin.
void FillTwiddleTables(int32_t n, float* sine, float* cosine, bool inverse);
