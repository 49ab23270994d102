/*
 * Replaces the global operator new and delete so that a living AllocationLimit makes requests at
 * or above a set size fail. The limit is one atomic shared by all threads, held at the size_t
 * maximum while no limit is set.
 */
#include "support/AllocationLimit.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> Limit{std::numeric_limits<std::size_t>::max()};

// malloc and free on both sides, so that a sanitizer sees every pair match.
void* Allocate(std::size_t size) noexcept {
  // With >=, a limit of N refuses N bytes too, and a limit of 0 refuses every request.
  if (size >= Limit.load(std::memory_order_relaxed)) return nullptr;
  // malloc(0) may return null, which operator new would take for failure, so a zero-byte request
  // gets one byte.
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace sorano::test {

AllocationLimit::AllocationLimit(std::size_t bytes) { Limit = bytes; }

AllocationLimit::~AllocationLimit() { Limit = std::numeric_limits<std::size_t>::max(); }

}  // namespace sorano::test

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* p) noexcept { std::free(p); }

void operator delete(void* p, std::size_t) noexcept { std::free(p); }

void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
