#pragma once
// How every dialog of the program reads a number from an edit: decimal,
// blanks around it allowed, nothing else. Bad text shows 61712 (a whole
// number) or 61713 (a real one: "nan" and "inf" are no numbers), a number
// out of its range 61714 or 61715 with the bounds; either way the caller
// keeps its dialog open and the member unchanged. ui thread.
#include <cstdint>
#include <string>

// False (after 61712) when text is no integer of 32 bits.
bool ExchangeInt(const std::string& text, int32_t* value);
// False (after 61714 "between lo and hi") when value lies outside lo..hi.
bool ValidateIntRange(int32_t value, int32_t lo, int32_t hi);
// Both: the edit's text read into *value only when it is an integer in lo..hi.
bool ExchangeIntInRange(const std::string& text, int32_t lo, int32_t hi, int32_t* value);

// False (after 61713) when text is no finite number.
bool ExchangeReal(const std::string& text, double* value);
// False (after 61715 "between lo and hi") when value lies outside lo..hi
// (or is no number).
bool ValidateRealRange(double value, double lo, double hi);
bool ExchangeRealInRange(const std::string& text, double lo, double hi, double* value);
