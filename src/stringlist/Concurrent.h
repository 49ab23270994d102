#pragma once
// Two pieces of work at once: one on a thread of its own beside the calling thread, which does
// the other. For example
//   RunTogether([&] { first = Sum(left); }, [&] { second = Sum(right); });

#include <exception>
#include <system_error>
#include <thread>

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

}  // namespace sorano
