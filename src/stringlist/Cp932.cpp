#include "stringlist/Cp932.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace sorano {
namespace {

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// iconv_open is slow; each thread keeps one descriptor per pair of encodings.
iconv_t Descriptor(const char* from, const char* to) {
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<void, IconvCloser>>
      cache;
  auto& slot = cache[{from, to}];
  if (!slot) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    slot.reset(cd);
  }
  iconv_t cd = static_cast<iconv_t>(slot.get());
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return cd;
}

// True for the bytes that complete a two-byte character after a lead byte.
bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The UTF-16 unit at `in` in the byte order `from` names.
unsigned Utf16Unit(const char* from, const char* in) {
  const unsigned a = static_cast<unsigned char>(in[0]), b = static_cast<unsigned char>(in[1]);
  return std::strcmp(from, "UTF-16BE") == 0 ? (a << 8 | b) : (b << 8 | a);
}

// How many input bytes to skip past a character iconv refused: one unit of the source encoding,
// so that a byte which is no part of a character (a comma or a quote after a stray lead byte)
// is never replaced with it.
std::size_t SkipLength(const char* from, const char* in, std::size_t left) {
  const unsigned char b = static_cast<unsigned char>(in[0]);
  if (std::strncmp(from, "UTF-16", 6) == 0) {
    if (left < 2) return left;
    // A character beyond the basic plane is a pair of units and one replacement.
    const unsigned unit = Utf16Unit(from, in);
    if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
      const unsigned low = Utf16Unit(from, in + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) return 4;
    }
    return 2;
  }
  if (std::strcmp(from, "CP932") == 0) {
    return (IsLeadByte(b) && left >= 2 && IsTrailByte(static_cast<unsigned char>(in[1]))) ? 2 : 1;
  }
  if (std::strcmp(from, "UTF-8") == 0) {
    // A whole well-formed sequence that the target lacks is one character; else one byte.
    const std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
    if (n > left) return 1;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(in[k]) & 0xC0) != 0x80) return 1;
    }
    return n;
  }
  return 1;
}

// Appends `input` converted as ConvertEncoding converts it to `out`, where room is made first for
// `perByte` bytes of output for each byte of input.
void AppendConverted(std::string& out, std::string_view input, const char* from, const char* to,
                     std::string_view replacement, std::size_t perByte) {
  if (input.empty()) return;
  iconv_t cd = Descriptor(from, to);
  std::size_t used = out.size();
  out.resize(used + input.size() * perByte + 16);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    used = out.size() - outLeft;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // EILSEQ or a truncated sequence at the end: replace one character and go on.
      const std::size_t skip = SkipLength(from, in, inLeft);
      in += skip;
      inLeft -= skip;
      out.resize(std::max(out.size(), used + replacement.size() + inLeft * perByte + 16));
      out.replace(used, replacement.size(), replacement);
      used += replacement.size();
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  out.resize(used);
}

bool IsAscii(std::string_view text) {
  for (const unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string ConvertEncoding(std::string_view input, const char* from, const char* to,
                            std::string_view replacement) {
  std::string out;
  AppendConverted(out, input, from, to, replacement, 2);
  return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  AppendFromUtf8(out, utf8);
  return out;
}

void AppendFromUtf8(std::string& out, std::string_view utf8) {
  // Plain ASCII is the same in both; most texts of the program are. No character takes more
  // bytes in code page 932 than in UTF-8.
  if (IsAscii(utf8)) {
    out.append(utf8);
  } else {
    AppendConverted(out, utf8, "UTF-8", "CP932", "?", 1);
  }
}

std::string ToUtf8(std::string_view cp932) {
  // Plain ASCII is the same in both.
  if (IsAscii(cp932)) return std::string(cp932);
  return ConvertEncoding(cp932, "CP932", "UTF-8", "\xEF\xBF\xBD");
}

std::string FromUtf16(std::u16string_view utf16) {
  return ConvertEncoding(
      std::string_view(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2), "UTF-16LE",
      "CP932", "?");
}

std::u16string ToUtf16(std::string_view cp932) {
  const std::string bytes = ConvertEncoding(cp932, "CP932", "UTF-16LE", "\xFD\xFF");
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

bool IsWellFormedUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80                 ? 1
                          : b >= 0xF0 && b <= 0xF4 ? 4
                          : b >= 0xE0              ? 3
                          : b >= 0xC2              ? 2
                                                   : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace sorano
