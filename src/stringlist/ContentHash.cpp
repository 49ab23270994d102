/*
 * Computes a 64-bit fingerprint by mixing each whole 32-byte block into four running lanes, then
 * folding the lanes, the total length and the leftover bytes into one value and scrambling its
 * bits. ContentHasher keeps the lanes, the byte count and the unfinished tail between Add calls,
 * and Finish only reads them. ContentHash is one Add followed by Finish, and HashDigits prints a
 * result.
 */
#include "stringlist/ContentHash.h"

#include <bit>
#include <cstring>

namespace sorano {
namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t Prime3 = 0x165667B19E3779F9ull;

// r must be 1 to 63, since a shift by 64 is undefined; every call here passes a constant in that
// range.
std::uint64_t Rotate(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Eight bytes as a little-endian number, in one load on the machines the program runs on.
std::uint64_t Word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  return Rotate(lane + word * Prime2, 31) * Prime1;
}

}  // namespace

ContentHasher::ContentHasher()
    // Four independent lanes keep the processor's multipliers busy on large files.
    : A_(Prime1 + Prime2), B_(Prime2), C_(0), D_(0 - Prime1) {}

void ContentHasher::Add(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  while (end - p >= 32) {
    A_ = Round(A_, Word(p));
    B_ = Round(B_, Word(p + 8));
    C_ = Round(C_, Word(p + 16));
    D_ = Round(D_, Word(p + 24));
    p += 32;
  }
  Size_ += piece.size();
  // Each Add replaces the tail, which is why only the last piece may be other than a multiple of
  // 32 bytes: a 40-byte piece leaves 8 bytes here, and they are lost if another piece follows.
  TailSize_ = static_cast<std::size_t>(end - p);
  if (TailSize_ != 0) std::memcpy(Tail_, p, TailSize_);
}

std::uint64_t ContentHasher::Finish() const {
  const char* p = Tail_;
  const char* const end = Tail_ + TailSize_;
  std::uint64_t h = Rotate(A_, 1) + Rotate(B_, 7) + Rotate(C_, 12) + Rotate(D_, 18);
  h += Size_;
  while (end - p >= 8) {
    h = Rotate(h ^ Round(0, Word(p)), 27) * Prime1 + Prime3;
    p += 8;
  }
  while (p < end) {
    h = Rotate(h ^ (static_cast<unsigned char>(*p) * Prime3), 11) * Prime1;
    ++p;
  }
  h ^= h >> 33;
  h *= Prime2;
  h ^= h >> 29;
  h *= Prime3;
  h ^= h >> 32;
  return h;
}

std::uint64_t ContentHash(std::string_view bytes) {
  ContentHasher hasher;
  hasher.Add(bytes);
  return hasher.Finish();
}

std::string HashDigits(std::uint64_t hash) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, four bits a digit: 0x1f gives fourteen '0' then "1f".
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = digits[hash & 15];
  return text;
}

}  // namespace sorano
