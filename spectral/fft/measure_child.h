#pragma once
// FFTW's planner run without a time limit in a child process, so that a long
// measurement (seconds at the longest lengths) never holds this process's
// planner, which every first use of a length needs.
#include <cstdint>
#include <functional>
#include <string>

// Forks a child that plans the in-place real transform of length n in one
// direction with FFTW_MEASURE and no time limit, a few times over, each time
// from the wisdom `from` (text; empty: none), and gives back that wisdom with
// the fastest plan's added, as text; empty when the child failed or was
// killed.
// Call it holding the planner lock: the child starts from this planner and
// its wisdom as they stand, and `release` runs in this process right after
// the fork. The child runs at the program's own priority (a child held back
// would time its candidates with more noise, and keep a worse plan for good)
// and dies with the thread that made it.
std::string MeasureInChild(bool forward, int32_t n, const std::string& from, const std::function<void()>& release);

// Takes the wisdom text a child gave back in place of what the planner holds
// for the same problems (FFTW's own import keeps an entry it holds and drops
// the new one), keeping the rest. False, and nothing changed, when the text
// is not wisdom. Call it holding the planner lock.
bool TakeWisdomFirst(const std::string& text);
