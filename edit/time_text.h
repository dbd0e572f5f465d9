#pragma once
// Positions and lengths typed by the user, in the four units the time fields
// show (samples, milliseconds, SMPTE time code, bar:beat:tick), turned into a
// sample count of a project. The formatters of the views write what these
// read back. None of them fails: text they do not understand counts as
// nothing, and every result lies in 0..2147483647. ui thread.
#include <cstdint>
#include <string_view>

struct ProjektInfo;

namespace edit {

// The number formed by the decimal digits of the text, wherever they stand
// ("1.234.567" gives 1234567, "-5" gives 5); 2147483647 at most.
int32_t DigitTextToLong(std::string_view text);
// Milliseconds as samples of the project: the digits of the text, a fraction
// after the user's decimal mark (platform/sys/number_text.h).
int32_t MsTextToSamples(const ProjektInfo* projekt, std::string_view text);
// "hh:mm:ss:ff" from the right: frames (at the program's SMPTE frame rate),
// seconds, minutes, hours; fields need not be in range.
int32_t SmpteTextToSamples(const ProjektInfo* projekt, std::string_view text);
// "bar:beat:tick" from the right at the project's tempo, ticks per beat and
// beats per bar. A position (isLength 0) counts bars and beats from 1, a
// length from 0. A tempo or ticks per beat not above 0 gives 0.
int32_t BarsTextToSamples(const ProjektInfo* projekt, std::string_view text, int isLength);

}  // namespace edit
