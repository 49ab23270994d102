#pragma once
// The best time of several runs of a piece of work, for the benchmark programs, and the line
// that shows it. A run that fails (it throws, or returns false) makes the figure a failure,
// printed as "FAILED", never as a time: a failed step is often the quickest of all.
//   PrintTime("build", BestTime(3, [&] { return !Engine().BuildFailed(); }), 40);

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <type_traits>

namespace sorano::bench {

// The shortest of `runs` runs of `work`, in milliseconds; nullopt when any run failed. `work`
// returns nothing (only an exception fails it) or a truth value (false fails it too).
template <typename Work>
std::optional<double> BestTime(int runs, const Work& work) {
  using Clock = std::chrono::steady_clock;
  std::optional<double> best;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    bool done = true;
    try {
      if constexpr (std::is_same_v<std::invoke_result_t<const Work&>, bool>) {
        done = work();
      } else {
        work();
      }
    } catch (...) {
      done = false;
    }
    if (!done) return std::nullopt;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    best = best ? std::min(*best, ms) : ms;
  }
  return best;
}

// Prints `what` in a column `width` wide, then the time in milliseconds or "FAILED", then
// `note` when there is one.
inline void PrintTime(const char* what, const std::optional<double>& ms, int width,
                      const char* note = "") {
  if (ms) {
    std::printf("%-*s %8.1f ms", width, what, *ms);
  } else {
    std::printf("%-*s   FAILED", width, what);
  }
  std::printf(*note != '\0' ? "   %s\n" : "%s\n", note);
}

}  // namespace sorano::bench
