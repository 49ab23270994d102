/*
 * Converts code page 932 text between its wide and narrow forms, turns kanji numerals into ASCII
 * digits, pulls the digits out of a typed postal code, and finds texts on character boundaries.
 * Each walk steps by CharLength, so a trail byte is never read as the start of a character. The
 * width tables come from the included table file. The narrow table is built once and shared by
 * ToHalfWidth and NormalisePostalCode. Those two functions and ToFullWidthInto ignore everything
 * from the first NUL on.
 */
#include "postal/TextNormalisation.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "stringlist/Cp932.h"

namespace sorano {
namespace {

#include "postal/WidthTables.inc"

// Narrow form of every wide code: up to two bytes, 0 in First where there is none.
struct NarrowForm {
  unsigned char First = 0;
  unsigned char Second = 0;
};

// Built on first use, which is thread-safe as a function-local static, and kept on the heap, since
// the array is 65536 two-byte entries indexed by a two-byte code. Codes that NarrowOfWide does not
// list keep First 0, meaning "no narrow form".
const std::array<NarrowForm, 65536>& NarrowTable() {
  static const std::unique_ptr<const std::array<NarrowForm, 65536>> table = [] {
    auto t = std::make_unique<std::array<NarrowForm, 65536>>();
    for (const NarrowEntry& e : NarrowOfWide) (*t)[e.Code] = {e.First, e.Second};
    return std::unique_ptr<const std::array<NarrowForm, 65536>>(std::move(t));
  }();
  return *table;
}

// High byte first, so the lead byte of the character comes before its trail byte.
void AppendCode(std::string& out, std::uint16_t code) {
  out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

// A text without a NUL is returned whole.
std::string_view BeforeNul(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

}  // namespace

std::string ToHalfWidth(std::string_view input) {
  const std::string_view text = BeforeNul(input);
  const auto& narrow = NarrowTable();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (CharLength(text, i) == 2) {
      const std::uint16_t code = static_cast<std::uint16_t>(
          (static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]));
      const NarrowForm form = narrow[code];
      // A narrow form can be one byte or two. A code with no narrow form is copied through
      // unchanged.
      if (form.First != 0) {
        out.push_back(static_cast<char>(form.First));
        if (form.Second != 0) out.push_back(static_cast<char>(form.Second));
      } else {
        out.append(text.substr(i, 2));
      }
      i += 2;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::string ToFullWidth(std::string_view input) {
  std::string out;
  ToFullWidthInto(input, out);
  return out;
}

void ToFullWidthInto(std::string_view input, std::string& out) {
  const std::string_view text = BeforeNul(input);
  out.clear();
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size();) {
    // A run of two-byte characters stays as it is.
    std::size_t end = i;
    // Collects a run of two-byte characters. The break stops before CharLength would be asked
    // about the position just past the end.
    while (CharLength(text, end) == 2) {
      end += 2;
      if (end >= text.size()) break;
    }
    if (end > i) {
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // A narrow byte followed by 0xDE or 0xDF becomes the single wide code that VoicedOf or
    // SemiVoicedOf gives. When that code is 0, only `b` is converted here and the next byte gets
    // its own turn.
    if (i + 1 < text.size()) {
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      const std::uint16_t combined =
          next == 0xDE ? VoicedOf[b] : (next == 0xDF ? SemiVoicedOf[b] : 0);
      if (combined != 0) {
        AppendCode(out, combined);
        i += 2;
        continue;
      }
    }
    // A byte with no wide form, 0 in the table, is kept as it is.
    if (WideOfNarrow[b] != 0) {
      AppendCode(out, WideOfNarrow[b]);
    } else {
      out.push_back(static_cast<char>(b));
    }
    ++i;
  }
}

std::string ReplaceKanjiNumerals(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (CharLength(text, i) == 2) {
      const std::uint16_t code = static_cast<std::uint16_t>(
          (static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]));
      // The numeral at index d of KanjiNumeralsCp932 becomes the ASCII digit d. Every other
      // two-byte character is copied unchanged.
      int digit = -1;
      for (int d = 0; d < 10; ++d) {
        if (KanjiNumeralsCp932[d] == code) digit = d;
      }
      if (digit >= 0) {
        out.push_back(static_cast<char>('0' + digit));
      } else {
        out.append(text.substr(i, 2));
      }
      i += 2;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// Only single-byte ASCII digits are kept; wide digits are dropped like any other byte.
std::string KeepDigits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  return out;
}

std::string NormalisePostalCode(std::string_view input) {
  // Half-width forms never start a two-byte character, so the three steps see the same
  // character boundaries and can share one walk.
  const std::string_view text = BeforeNul(input);
  const auto& narrow = NarrowTable();
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (CharLength(text, i) == 2) {
      const std::uint16_t code = static_cast<std::uint16_t>(
          (static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]));
      const NarrowForm form = narrow[code];
      // A wide character whose narrow form is a single ASCII digit gives that digit. Characters
      // whose narrow form is something else give nothing.
      if (form.Second == 0 && form.First >= '0' && form.First <= '9') {
        out.push_back(static_cast<char>(form.First));
      } else if (form.First == 0) {
        bool numeral = false;
        for (int d = 0; d < 10; ++d) {
          if (KanjiNumeralsCp932[d] == code) {
            out.push_back(static_cast<char>('0' + d));
            numeral = true;
          }
        }
        // A pair that is no character of the code page passes the first two steps whole, and
        // the last keeps its second byte when that is a digit.
        const char second = text[i + 1];
        if (!numeral && second >= '0' && second <= '9') out.push_back(second);
      }
      i += 2;
    } else {
      // Single bytes that are not digits, such as hyphens and spaces, are dropped.
      if (text[i] >= '0' && text[i] <= '9') out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

// Returns the offset and length of the town name after any leading "（" and up to the next one. For
// example, a town made only of "（" characters gives offset equal to its size and length 0, since
// the search from there finds nothing.
std::pair<std::size_t, std::size_t> TownStemRange(std::string_view town) {
  static constexpr std::string_view open = "\x81\x69";  // （
  std::size_t i = 0;
  while (town.substr(i, 2) == open) i += 2;
  const std::size_t end = FindCharacters(town, open, i);
  return {i, end == std::string_view::npos ? town.size() - i : end - i};
}

std::string TownStem(std::string_view town) {
  const auto [offset, length] = TownStemRange(town);
  return std::string(town.substr(offset, length));
}

// A match can start only on a character boundary. An empty needle matches at `from`, and a `from`
// past the end gives npos.
std::size_t FindCharacters(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  const std::size_t n = needle.size();
  const char first = needle[0];
  // Japanese texts share few lead bytes: the second byte rules out most places before the rest
  // is compared.
  const char second = n > 1 ? needle[1] : '\0';
  for (std::size_t p = from; p + n <= text.size(); p += CharLength(text, p)) {
    if (text[p] == first && (n == 1 || text[p + 1] == second) &&
        std::memcmp(text.data() + p, needle.data(), n) == 0) {
      return p;
    }
  }
  return std::string_view::npos;
}

// Matches are removed without overlap: the search resumes just after each one removed. An empty
// `what` returns the text unchanged.
std::string RemoveAll(std::string_view text, std::string_view what) {
  std::string out;
  if (what.empty()) return std::string(text);
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = FindCharacters(text, what, from);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    from = at + what.size();
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace sorano
