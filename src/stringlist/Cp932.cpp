#include "stringlist/Cp932.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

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

// From this size on a text is converted to UTF-8 by Utf8Table rather than by iconv.
constexpr std::size_t TableConversionBytes = 64 * 1024;

// Code page 932 to UTF-8 by table: what ConvertEncoding gives for each character, asked of iconv
// once, so that a long text is converted without iconv's per-character cost and byte for byte
// as iconv converts it. A character is a lead byte with a trail byte, or any other single byte
// (a lead byte without a trail is refused on its own, as iconv refuses it).
class Utf8Table {
 public:
  // The table, made on first use; nullptr when iconv gives a character more than three bytes,
  // which the table cannot hold.
  static const Utf8Table* Get() {
    static const std::unique_ptr<Utf8Table> table = Make();
    return table.get();
  }

  // Appends the UTF-8 form of `cp932` to `out`.
  void Append(std::string_view cp932, std::string& out) const {
    // Japanese text grows by half; the room is made a piece at a time, so that text which grows
    // less touches no more memory than it needs.
    out.reserve(out.size() + cp932.size() + cp932.size() / 2 + 16);
    constexpr std::size_t Piece = 16 * 1024;
    const auto* in = reinterpret_cast<const unsigned char*>(cp932.data());
    const std::size_t n = cp932.size();
    std::size_t i = 0;
    while (i < n) {
      const std::size_t start = out.size();
      // A piece may end on a lead byte: its trail is read beyond the piece (one byte more).
      const std::size_t end = std::min(n, i + Piece);
      out.resize(start + (end - i + 1) * 3);
      char* to = out.data() + start;
      while (i < end) {
        const unsigned char b = in[i];
        if (b < 0x80) {
          *to++ = static_cast<char>(b);
          ++i;
          continue;
        }
        std::uint32_t entry;
        if (IsLeadByte(b) && i + 1 < n && IsTrailByte(in[i + 1])) {
          entry = Pairs_[static_cast<std::size_t>(b) << 8 | in[i + 1]];
          i += 2;
        } else {
          entry = Singles_[b];
          ++i;
        }
        // Three bytes are always written; the entry's length says how many count.
        to[0] = static_cast<char>(entry);
        to[1] = static_cast<char>(entry >> 8);
        to[2] = static_cast<char>(entry >> 16);
        to += entry >> 24;
      }
      out.resize(static_cast<std::size_t>(to - out.data()));
    }
  }

 private:
  static std::unique_ptr<Utf8Table> Make() {
    std::unique_ptr<Utf8Table> table(new Utf8Table());
    bool fits = true;
    auto pack = [&](std::string_view unit) {
      const std::string utf8 = ConvertEncoding(unit, "CP932", "UTF-8", "\xEF\xBF\xBD");
      if (utf8.empty() || utf8.size() > 3) fits = false;
      std::uint32_t entry = static_cast<std::uint32_t>(std::min<std::size_t>(utf8.size(), 3)) << 24;
      for (std::size_t k = 0; k < utf8.size() && k < 3; ++k) {
        entry |= static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[k])) << (8 * k);
      }
      return entry;
    };
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      const char unit[1] = {static_cast<char>(b)};
      table->Singles_[b] = pack(std::string_view(unit, 1));
      if (!IsLeadByte(static_cast<unsigned char>(b))) continue;
      for (unsigned t = 0x40; t <= 0xFC; ++t) {
        if (!IsTrailByte(static_cast<unsigned char>(t))) continue;
        const char pair[2] = {static_cast<char>(b), static_cast<char>(t)};
        table->Pairs_[b << 8 | t] = pack(std::string_view(pair, 2));
      }
    }
    return fits ? std::move(table) : nullptr;
  }

  Utf8Table() : Pairs_(1 << 16) {}

  // Packed characters: the length (1 to 3) in the top byte, the UTF-8 bytes in the low three.
  std::array<std::uint32_t, 256> Singles_{};
  std::vector<std::uint32_t> Pairs_;  // by lead << 8 | trail
};

// UTF-8 to code page 932 by table, byte for byte as AppendConverted converts with "?": what
// iconv gives for each character of the basic plane, asked of it once for each (one text of them
// all would take iconv far longer, restarted at each character it lacks). iconv converts these
// one character at a time,
// with nothing carried from one to the next, so the pieces joined are the whole converted.
// Anything else (a malformed sequence, a character beyond the basic plane) goes to iconv as it
// stands, with the non-ASCII bytes around it: an ASCII byte is never part of a sequence, so iconv
// ends on it as it would have gone on past it.
class Cp932Table {
 public:
  // The table, made on first use; nullptr when iconv cannot be opened or gives a character in
  // none or more than two bytes.
  static const Cp932Table* Get() {
    static const std::unique_ptr<Cp932Table> table = Make();
    return table.get();
  }

  // Appends the code page 932 form of `utf8` to `out`.
  void Append(std::string& out, std::string_view utf8) const {
    const std::size_t from = out.size();
    out.append(utf8);
    ConvertInPlace(out, from);
  }

  // Converts `text` from `from` on, in its own room: no character grows, and neither does a
  // replacement, which stands for at least one byte.
  void ConvertInPlace(std::string& text, std::size_t from = 0) const {
    auto* bytes = reinterpret_cast<unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = from, to = from;
    std::string piece;
    while (i < n) {
      const unsigned char b = bytes[i];
      if (b < 0x80) {
        bytes[to++] = b;
        ++i;
        continue;
      }
      const std::size_t length = SequenceAt(bytes, n, i);
      const std::uint16_t entry = length != 0 ? Entries_[CodePoint(bytes, i, length)] : 0;
      if (entry == 0) {
        std::size_t end = i + 1;
        while (end < n && bytes[end] >= 0x80) ++end;
        piece.clear();
        AppendConverted(piece, std::string_view(text).substr(i, end - i), "UTF-8", "CP932", "?", 1);
        std::memcpy(bytes + to, piece.data(), piece.size());
        to += piece.size();
        i = end;
        continue;
      }
      if (entry > 0xFF) bytes[to++] = static_cast<unsigned char>(entry >> 8);
      bytes[to++] = static_cast<unsigned char>(entry & 0xFF);
      i += length;
    }
    text.resize(to);
  }

 private:
  // The length of the sequence at `i` of a character of the basic plane beyond ASCII, of two or
  // three bytes; 0 for anything else (cut short, overlong, a surrogate, four bytes, malformed),
  // which is iconv's to judge.
  static std::size_t SequenceAt(const unsigned char* in, std::size_t n, std::size_t i) {
    const unsigned char b = in[i];
    if (b >= 0xC2 && b < 0xE0) return i + 1 < n && (in[i + 1] & 0xC0) == 0x80 ? 2 : 0;
    if (b < 0xE0 || b >= 0xF0 || i + 2 >= n || (in[i + 1] & 0xC0) != 0x80 ||
        (in[i + 2] & 0xC0) != 0x80) {
      return 0;
    }
    const std::uint32_t cp = CodePoint(in, i, 3);
    return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
  }

  static std::uint32_t CodePoint(const unsigned char* in, std::size_t i, std::size_t length) {
    return length == 2 ? (in[i] & 0x1Fu) << 6 | (in[i + 1] & 0x3Fu)
                       : (in[i] & 0x0Fu) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu);
  }

  static std::unique_ptr<Cp932Table> Make() {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    const std::unique_ptr<void, IconvCloser> closer(cd);
    std::unique_ptr<Cp932Table> table(new Cp932Table());
    for (std::uint32_t cp = 0x80; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      std::string utf8;
      AppendUtf8(utf8, cp);
      char bytes[8];
      char* in = utf8.data();
      char* to = bytes;
      std::size_t inLeft = utf8.size(), outLeft = sizeof bytes;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // A character code page 932 lacks is one replacement, as AppendConverted makes it.
      if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        if (errno != EILSEQ) return nullptr;
        table->Entries_[cp] = '?';
        continue;
      }
      const std::size_t length = sizeof bytes - outLeft;
      if (length == 0 || length > 2) return nullptr;
      const auto first = static_cast<unsigned char>(bytes[0]);
      table->Entries_[cp] =
          length == 1 ? first
                      : static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>(bytes[1]));
    }
    return table;
  }

  Cp932Table() : Entries_(0x10000) {}

  // By code point: one byte below 0x100, else lead and trail; 0 for ASCII and surrogates.
  std::vector<std::uint16_t> Entries_;
};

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

namespace {

// The table from UTF-8 for a text of `bytes` bytes: made (iconv asked once per character, 3 to 11 ms)
// only for a text long enough to be worth it, and used for every text once made, so that a
// program converting only its own short messages never makes it. nullptr while not made, or
// when it cannot be.
const Cp932Table* Cp932TableFor(std::size_t bytes) {
  static std::atomic<bool> made{false};
  if (bytes < TableConversionBytes && !made.load(std::memory_order_acquire)) return nullptr;
  const Cp932Table* table = Cp932Table::Get();
  made.store(true, std::memory_order_release);
  return table;
}

}  // namespace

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
    if (const Cp932Table* table = Cp932TableFor(utf8.size())) {
      table->Append(out, utf8);
    } else {
      AppendConverted(out, utf8, "UTF-8", "CP932", "?", 1);
    }
  }
}

void FromUtf8InPlace(std::string& text) {
  if (IsAscii(text)) return;
  if (const Cp932Table* table = Cp932TableFor(text.size())) {
    table->ConvertInPlace(text);
  } else {
    text = FromUtf8(text);
  }
}

std::string ToUtf8(std::string_view cp932) {
  // Plain ASCII is the same in both.
  if (IsAscii(cp932)) return std::string(cp932);
  if (cp932.size() >= TableConversionBytes) {
    if (const Utf8Table* table = Utf8Table::Get()) {
      std::string out;
      table->Append(cp932, out);
      return out;
    }
  }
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
