#pragma once
// The text rules that make both sides of a diagnosis comparable, on code page 932 byte text.
// Every walk steps over whole characters, so nothing matches across two characters. Examples:
//   NormalisePostalCode("〒１２３－４５６７") == "1234567"
//   ToFullWidth("千代田1-1") == "千代田１－１";  ToHalfWidth("ガ") == "ｶﾞ"
//   TownStem("大通西（１〜１９丁目）") == "大通西"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace sorano {

// The kanji numerals 〇 一 二 三 四 五 六 七 八 九 in code page 932 (lead byte high), in the order
// of their digits.
inline constexpr std::uint16_t KanjiNumeralsCp932[10] = {0x815A, 0x88EA, 0x93F1, 0x8E4F, 0x8E6C,
                                                         0x8CDC, 0x985A, 0x8EB5, 0x94AA, 0x8BE3};

// Wide to narrow: U+FF01-U+FF5E to ASCII, U+3000 to the space, wide katakana to half-width
// (a voiced one to its base and the mark), and ー・、。「」 to ｰ･､｡｢｣. All else stays; the
// result ends before the first NUL byte.
std::string ToHalfWidth(std::string_view text);

// Narrow to wide: printable ASCII to U+FF01-U+FF5E (the space to U+3000), half-width katakana to
// wide ones, a kana followed by ﾞ or ﾟ to the one voiced character where it exists. All else
// stays; the result ends before the first NUL byte.
std::string ToFullWidth(std::string_view text);

// ToFullWidth into `out` (replacing its content, reusing its storage).
void ToFullWidthInto(std::string_view text, std::string& out);

// The kanji numerals 〇一二三四五六七八九 become "0".."9"; 十 and the like stay.
std::string ReplaceKanjiNumerals(std::string_view text);

// Only the ASCII digits remain.
std::string KeepDigits(std::string_view text);

// The postal-code chain: ToHalfWidth, ReplaceKanjiNumerals, KeepDigits (in one walk).
std::string NormalisePostalCode(std::string_view text);

// The town area up to its first "（", after skipping the "（" it starts with.
std::string TownStem(std::string_view town);

// Where TownStem's result stands in `town`: its offset and length.
std::pair<std::size_t, std::size_t> TownStemRange(std::string_view town);

// Byte offset of the first occurrence of `needle` in `text` that starts at a character
// boundary at or after `from` (itself a boundary); npos when there is none. The empty needle is
// found at `from` when from <= text.size().
std::size_t FindCharacters(std::string_view text, std::string_view needle, std::size_t from = 0);

// `text` with every occurrence of `what` (found with FindCharacters) removed.
std::string RemoveAll(std::string_view text, std::string_view what);

}  // namespace sorano
