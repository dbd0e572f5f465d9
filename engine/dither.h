#pragma once
// The render precision of VIPs and the dither noise that float sources get
// when they are mixed in 16 bits. The table is the engine's; the settings'
// dither shape fills it (MakeDitherTable of the shell). ui thread.
#include <cstdint>

constexpr int32_t kDitherTableSize = 4000;
// Setup > Internal Precision: PRECISION_INT16 1 or PRECISION_FLOAT 2.
extern int32_t& InternalPrecision;
extern float (&DitherTable)[kDitherTableSize];
