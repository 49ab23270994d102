#pragma once
// Running out of memory on demand, for tests of what a failed allocation leaves: a program that
// links AllocationLimit.cpp replaces the global operator new, which then refuses large requests
// while an AllocationLimit lives.

#include <cstddef>

namespace sorano::test {

// While the object lives, every operator new of at least `bytes` bytes, in any thread, throws
// std::bad_alloc (the nothrow form returns nullptr). Smaller requests are served as usual.
class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t bytes);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace sorano::test
