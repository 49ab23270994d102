#pragma once
// The comma-text rules every CSV split and join of the program follows. For example
//   SplitCommaText("a b,\"c,\"\"d\"\"\",,")  ->  {"a", "b", "c,\"d\"", "", ""}
//   JoinCommaText({"x y", "z"})             ->  "\"x y\",z"
// Blanks are the bytes 0x01-0x20; none of them, nor the quote or the comma, can be the second
// byte of a code page 932 character, so the rules work on bytes.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// The first position at or after `pos` whose byte is below 0x2D, as the comma, the quote, every
// blank, CR and LF are; text.size() when there is none. The bytes of most text lie above, and
// are passed over eight at a time.
inline std::size_t FindLowByte(std::string_view text, std::size_t pos) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, 8);
    // The lowest byte marked is one below 0x2D; bytes above it may be marked wrongly.
    const std::uint64_t below = (word - ones * 0x2D) & ~word & highs;
    if (below != 0) return pos + static_cast<std::size_t>(std::countr_zero(below) / 8);
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x2D) ++pos;
  return pos;
}

// Splits `text` into items: blanks around items are skipped; an item that starts with a quote
// runs to the next undoubled quote ("" inside is one quote; unclosed, it takes the rest); any
// other item runs to the next comma or blank; a comma that is the text's last character adds an
// empty item. Replaces the contents of `items` (their storage is reused). With `limit`, stops
// after that many items: they are the same as the first items of the whole split.
void SplitCommaText(std::string_view text, std::vector<std::string>& items,
                    std::size_t limit = static_cast<std::size_t>(-1));

// The same, returning a fresh vector.
std::vector<std::string> SplitCommaText(std::string_view text);

// The same items as views: into `text`, or into `scratch` for a quoted item holding a doubled
// quote. `scratch` is replaced, so the views stay valid until `text` changes or `scratch` is
// used again.
void SplitCommaTextViews(std::string_view text, std::vector<std::string_view>& items,
                         std::string& scratch, std::size_t limit = static_cast<std::size_t>(-1));

// Joins items with ","; an item holding a quote, a comma or a blank is quoted with its quotes
// doubled; a single empty item gives "\"\"" and no items give "".
std::string JoinCommaText(const std::vector<std::string>& items);

// Splits text into lines: a line ends at CR LF, CR or LF; a final line break adds no empty
// line; empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace sorano
