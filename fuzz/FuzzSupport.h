#pragma once
// What the fuzz harnesses share: a failed property ends the run the way a crash does, so that
// libFuzzer keeps the input that shows it.

#include <cstdio>
#include <cstdlib>

// Aborts with `what` on standard error when `condition` is false.
#define FUZZ_CHECK(condition, what)                                                    \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "property broken: %s (%s:%d)\n", what, __FILE__, __LINE__); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)
