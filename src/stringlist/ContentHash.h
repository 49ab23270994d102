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

// `hash` as sixteen lower-case hexadecimal digits.
std::string HashDigits(std::uint64_t hash);

}  // namespace sorano
