/*
 * Splits the name at its last dot, peels trailing digits off the part before it and tries higher
 * numbers until the caller's test reports one unused.
 */
#include "model/base/numbered_name.h"

#include <cctype>
#include <cstdlib>

std::string NextFreeNumberedName(const std::string& name, const std::function<bool(const std::string&)>& used) {
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  size_t digits = base.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(base[digits - 1]))) --digits;
  // A long run of digits would not fit a count: it stays part of the stem.
  const bool numbered = digits < base.size() && base.size() - digits <= 9;
  const std::string stem = numbered ? base.substr(0, digits) : base;
  // The count is written back without leading zeros and goes up before the first try: TAKE007.HDP
  // is followed by TAKE8.HDP.
  long number = numbered ? std::strtol(base.c_str() + digits, nullptr, 10) : 1;
  for (int tries = 0; tries < 100000; ++tries) {
    const std::string candidate = stem + std::to_string(++number) + extension;
    if (!used(candidate)) return candidate;
  }
  return name;
}
