#include "stringlist/ContentHash.h"

#include <bit>
#include <cstring>

namespace sorano {
namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t Prime3 = 0x165667B19E3779F9ull;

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

std::uint64_t ContentHash(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  // Four independent lanes keep the processor's multipliers busy on large files.
  std::uint64_t a = Prime1 + Prime2, b = Prime2, c = 0, d = 0 - Prime1;
  while (end - p >= 32) {
    a = Round(a, Word(p));
    b = Round(b, Word(p + 8));
    c = Round(c, Word(p + 16));
    d = Round(d, Word(p + 24));
    p += 32;
  }
  std::uint64_t h = Rotate(a, 1) + Rotate(b, 7) + Rotate(c, 12) + Rotate(d, 18);
  h += static_cast<std::uint64_t>(bytes.size());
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

std::string HashDigits(std::uint64_t hash) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = digits[hash & 15];
  return text;
}

}  // namespace sorano
