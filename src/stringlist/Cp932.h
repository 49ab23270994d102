#pragma once
// Code page 932 (Shift-JIS, Windows mapping) byte text: character classes from fixed tables, and
// conversion to and from UTF-8 and UTF-16 through iconv. For example
//   IsLeadByte(0x82) == true;  CharLength("\x82\xa0" "a", 0) == 2;  FromUtf8("あ") == "\x82\xa0".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorano {

namespace detail {
constexpr std::array<bool, 256> MakeByteClass(int from1, int to1, int from2, int to2) {
  std::array<bool, 256> t{};
  for (int b = from1; b <= to1; ++b) t[static_cast<std::size_t>(b)] = true;
  for (int b = from2; b <= to2; ++b) t[static_cast<std::size_t>(b)] = true;
  return t;
}
inline constexpr std::array<bool, 256> LeadBytes = MakeByteClass(0x81, 0x9F, 0xE0, 0xFC);
inline constexpr std::array<bool, 256> HalfWidthKatakana = MakeByteClass(0xA1, 0xDF, 1, 0);
}  // namespace detail

// True for 0x81-0x9F and 0xE0-0xFC: the byte starts a two-byte character.
inline bool IsLeadByte(unsigned char b) { return detail::LeadBytes[b]; }

// True for the one-byte half-width katakana and their signs, 0xA1-0xDF.
inline bool IsHalfWidthKatakana(unsigned char b) { return detail::HalfWidthKatakana[b]; }

// True for 0x01-0x20: the blanks that separate comma-text items.
inline bool IsBlank(unsigned char b) { return b >= 0x01 && b <= 0x20; }

// Byte length of the character that starts at `i` (requires i < s.size()): 2 for a lead byte
// with a byte behind it, else 1.
inline std::size_t CharLength(std::string_view s, std::size_t i) {
  return (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// UTF-8 to code page 932. Characters code page 932 lacks, and malformed bytes, become "?".
std::string FromUtf8(std::string_view utf8);

// Appends FromUtf8(utf8) to `out`, without a string of its own in between.
void AppendFromUtf8(std::string& out, std::string_view utf8);

// Replaces `text` (UTF-8) with FromUtf8(text), within the room it has (no character grows).
void FromUtf8InPlace(std::string& text);

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF) to `out`.
void AppendUtf8(std::string& out, std::uint32_t cp);

// True when `text` is well-formed UTF-8 (ASCII included): every sequence complete, none overlong
// in its lead byte, none beyond U+10FFFF's lead bytes.
bool IsWellFormedUtf8(std::string_view text);

// Code page 932 to UTF-8. Bytes that form no character become U+FFFD.
std::string ToUtf8(std::string_view cp932);

// UTF-16 (native order) to code page 932, and back; the same replacement rules.
std::string FromUtf16(std::u16string_view utf16);
std::u16string ToUtf16(std::string_view cp932);

// Converts text between two iconv encodings ("UTF-16LE", "UTF-16BE", "UTF-8", "CP932").
// Input that cannot be converted becomes `replacement`, given in the target encoding.
std::string ConvertEncoding(std::string_view input, const char* from, const char* to,
                            std::string_view replacement);

}  // namespace sorano
