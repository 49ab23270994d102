#pragma once
// Work on several threads at once, the calling thread among them: two different pieces of work
// (RunTogether), or one loop that several threads share (OnThreads). For example
//   RunTogether([&] { first = Sum(left); }, [&] { second = Sum(right); });

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace sorano {

// Runs `beside` on a thread of its own while `here` runs on the calling thread, and returns when
// both have ended. Where no thread can be started, runs `beside` and then `here` on this thread.
// An exception from either reaches the caller once both have ended, that of `here` first.
template <typename Beside, typename Here>
void RunTogether(Beside&& beside, Here&& here) {
  std::exception_ptr besideFailure;
  std::thread other;
  try {
    other = std::thread([&] {
      try {
        beside();
      } catch (...) {
        besideFailure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    beside();
    here();
    return;
  }
  try {
    here();
  } catch (...) {
    other.join();
    throw;
  }
  other.join();
  if (besideFailure) std::rethrow_exception(besideFailure);
}

// Runs work(t) on `threads` threads (at least one), t = 0 on this thread, and returns when all
// have ended. A failure on any of them is thrown here, never out of its thread, after stop() has
// been called so that the others end soon; the failure of the lowest t first.
template <typename Work, typename Stop>
void OnThreads(int threads, const Work& work, const Stop& stop) {
  const std::size_t count = static_cast<std::size_t>(std::max(threads, 1));
  std::vector<std::exception_ptr> failures(count);
  auto guarded = [&](std::size_t t) {
    try {
      work(t);
    } catch (...) {
      failures[t] = std::current_exception();
      stop();
    }
  };
  {
    std::vector<std::jthread> others;
    for (std::size_t t = 1; t < count; ++t) others.emplace_back(guarded, t);
    guarded(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace sorano
