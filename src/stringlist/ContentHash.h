#pragma once
// A fast 64-bit fingerprint of bytes, for telling whether a file is the one something was made
// from and whether a stored table came back intact. Not for security: anyone can make two
// inputs with the same value. For example
//   ContentHash("") != ContentHash("a");  ContentHash(x) == ContentHash(std::string(x)).

#include <cstdint>
#include <string>
#include <string_view>

namespace sorano {

// The fingerprint of `bytes`; the same on every machine (bytes are read little-endian).
std::uint64_t ContentHash(std::string_view bytes);

// ContentHash of bytes given in pieces, without holding them together: Add each piece in order,
// every piece but the last a multiple of 32 bytes long; Finish then gives ContentHash of the
// pieces joined.
class ContentHasher {
 public:
  ContentHasher();
  // Takes the next piece.
  void Add(std::string_view piece);
  // The fingerprint of everything added.
  std::uint64_t Finish() const;

 private:
  std::uint64_t A_, B_, C_, D_;
  std::uint64_t Size_ = 0;
  char Tail_[32] = {};  // the last piece's bytes after its whole 32-byte blocks
  std::size_t TailSize_ = 0;
};

// `hash` as sixteen lower-case hexadecimal digits.
std::string HashDigits(std::uint64_t hash);

}  // namespace sorano
