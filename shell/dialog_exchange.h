#pragma once
// How every dialog of the program reads a whole number from an edit: decimal,
// blanks around it allowed, nothing else. Bad text shows 61712, a number out
// of its range 61714 with the bounds; either way the caller keeps its dialog
// open and the member unchanged. ui thread.
#include <cstdint>
#include <string>

// False (after 61712) when text is no integer of 32 bits.
bool ExchangeInt(const std::string& text, int32_t* value);
// False (after 61714 "between lo and hi") when value lies outside lo..hi.
bool ValidateIntRange(int32_t value, int32_t lo, int32_t hi);
// Both: the edit's text read into *value only when it is an integer in lo..hi.
bool ExchangeIntInRange(const std::string& text, int32_t lo, int32_t hi, int32_t* value);
