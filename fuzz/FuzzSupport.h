#pragma once
// What the fuzz harnesses share: a failed property ends the run the way a crash does, so that
// libFuzzer keeps the input that shows it; files in memory that stand in for the data files; and
// what a KEN_ALL line as Japan Post publishes it looks like.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "stringlist/Cp932.h"

// Aborts with `what` on standard error when `condition` is false.
#define FUZZ_CHECK(condition, what)                                                    \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "property broken: %s (%s:%d)\n", what, __FILE__, __LINE__); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)

// A file in memory holding `size` bytes at `data`, private to this user as the programs require
// of their data files; its descriptor (closed by the object) and a path to it.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size)
      : Fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (Fd_ < 0 || ::fchmod(Fd_, 0600) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t put = ::write(Fd_, data + done, size - done);
      if (put <= 0) std::abort();
      done += static_cast<std::size_t>(put);
    }
  }
  ~MemoryFile() { ::close(Fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::string Path() const { return "/proc/self/fd/" + std::to_string(Fd_); }

 private:
  int Fd_;
};

// True for seven digits.
inline bool IsPostalCode(std::string_view field) {
  return field.size() == 7 && field.find_first_not_of("0123456789") == std::string_view::npos;
}

// True for the fields of a KEN_ALL line as the published file holds it: 15 of them, seven digits
// for the code and plain texts (not empty; no quote, comma or blank) for the code, prefecture,
// city and town.
inline bool IsWellFormedKenAllLine(const std::vector<std::string>& fields) {
  auto plain = [](std::string_view field) {
    if (field.empty()) return false;
    for (unsigned char c : field) {
      if (c == '"' || c == ',' || sorano::IsBlank(c)) return false;
    }
    return true;
  };
  return fields.size() == 15 && IsPostalCode(fields[2]) && plain(fields[6]) && plain(fields[7]) &&
         plain(fields[8]);
}
