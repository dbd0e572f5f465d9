#pragma once
// The next free name of a numbered series: "TAKE1.HDP" counts on to
// "TAKE2.HDP", "NEW.VIP" to "NEW2.VIP". Any thread.
#include <functional>
#include <string>

// The first name after name, counting on the number that ends its stem (from
// 1 when it has none; a run of more than 9 digits stays part of the stem),
// that used does not claim; name itself when none of 100000 is free.
std::string NextFreeNumberedName(const std::string& name, const std::function<bool(const std::string&)>& used);
