#pragma once
// Little-endian byte tables for the prepared database: a writer that appends numbers and texts,
// and a reader that takes them back and says when the bytes run out, so that a damaged file can
// never be read past its end.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sorano {

// Appends numbers (little-endian) and length-prefixed texts to a byte string.
class ByteWriter {
 public:
  // Appends to `out`, which must outlive the writer.
  explicit ByteWriter(std::string& out) : Out_(out) {}
  // A number in 4 or 8 bytes, least significant first.
  void U32(std::uint32_t v) { Number(v, 4); }
  void U64(std::uint64_t v) { Number(v, 8); }
  // A 32-bit length, then the bytes.
  void Text(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Out_.append(s);
  }
  // The bytes as they are, with no length.
  void Raw(const void* data, std::size_t size) {
    Out_.append(static_cast<const char*>(data), size);
  }
  // Zero bytes up to the next multiple of `n` of the output's size, so that a table that follows
  // can be used where it lies.
  void Align(std::size_t n) { Out_.append((n - Out_.size() % n) % n, '\0'); }

 private:
  void Number(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8) Out_.push_back(static_cast<char>(v & 0xFF));
  }
  std::string& Out_;
};

// Reads what ByteWriter wrote. Every read past the end yields zeros or empty text and makes
// Ok() false for good.
class ByteReader {
 public:
  // Reads `in` from its start; the bytes must outlive the reader and what it returns.
  explicit ByteReader(std::string_view in) : In_(in) {}
  // The next number of 4 or 8 bytes; 0 past the end.
  std::uint32_t U32() { return static_cast<std::uint32_t>(Number(4)); }
  std::uint64_t U64() { return Number(8); }
  // The next length-prefixed text; empty past the end.
  std::string_view Text() { return Take(U32()); }
  // The next `size` bytes (empty when fewer are left).
  std::string_view Take(std::uint64_t size) {
    if (!Ok_ || size > In_.size() - At_) {
      Ok_ = false;
      return {};
    }
    const std::string_view s = In_.substr(At_, static_cast<std::size_t>(size));
    At_ += static_cast<std::size_t>(size);
    return s;
  }
  // Skips to the next multiple of `n` from the start, as ByteWriter::Align wrote.
  void Align(std::size_t n) { Take((n - At_ % n) % n); }
  // False once anything was read past the end.
  bool Ok() const { return Ok_; }
  // True when everything was read, and nothing past the end.
  bool AtEnd() const { return Ok_ && At_ == In_.size(); }

 private:
  std::uint64_t Number(int bytes) {
    const std::string_view s = Take(static_cast<std::uint64_t>(bytes));
    std::uint64_t v = 0;
    // The tables are little-endian, as every machine the program runs on.
    static_assert(std::endian::native == std::endian::little);
    if (!s.empty()) std::memcpy(&v, s.data(), s.size());
    return v;
  }
  std::string_view In_;
  std::size_t At_ = 0;
  bool Ok_ = true;
};

}  // namespace sorano
