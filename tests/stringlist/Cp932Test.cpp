#include "stringlist/Cp932.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sorano {
namespace {

TEST(Cp932Test, UsesTheWindowsMappingBothWays) {
  // The wave dash and minus are the code points the Windows code page gives them.
  EXPECT_EQ(FromUtf8("～－"), "\x81\x60\x81\x7c");
  EXPECT_EQ(ToUtf8("\x81\x60\x81\x7c"), "～－");
  EXPECT_EQ(ToUtf8(FromUtf8("東京都千代田区ｶﾞ①")), "東京都千代田区ｶﾞ①");
  EXPECT_EQ(ToUtf16("\x82\xa0" "a"), u"あa");
  EXPECT_EQ(FromUtf16(u"あa"), "\x82\xa0" "a");
}

TEST(Cp932Test, WhatCannotBeConvertedIsReplacedNotDropped) {
  EXPECT_EQ(FromUtf8("a😀b"), "a?b");
  EXPECT_EQ(FromUtf8("a\xff" "b"), "a?b");
  EXPECT_EQ(ToUtf8("a\x81"), "a\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8("\xFD" "x"), "\xEF\xBF\xBDx");
}

TEST(Cp932Test, AStrayLeadByteIsReplacedAloneAndNeverTakesADelimiter) {
  // A lead byte forms a character only with a trail byte 40-7E or 80-FC; any other byte after it
  // is a unit of its own and keeps its meaning.
  const struct {
    std::string in;
    std::string expect;
  } cases[] = {
      {"\x93,x", "\xEF\xBF\xBD,x"},
      {"\x93\"x", "\xEF\xBF\xBD\"x"},
      {"\x93\r\n", "\xEF\xBF\xBD\r\n"},
      {"\x81\x31",
       "\xEF\xBF\xBD"
       "1"},
      {"\x93\x8C", "\xE6\x9D\xB1"},    // 東
      {"\x85\x40,", "\xEF\xBF\xBD,"},  // a pair the code page leaves unassigned
      {"\x93\xFD,", "\xEF\xBF\xBD\xEF\xBF\xBD,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(ToUtf8(c.in), c.expect);
    // The window's conversion follows the same units.
    const std::u16string wide = ToUtf16(c.in);
    EXPECT_EQ(ConvertEncoding(
                  std::string_view(reinterpret_cast<const char*>(wide.data()), wide.size() * 2),
                  "UTF-16LE", "UTF-8", "?"),
              c.expect);
  }
}

TEST(Cp932Test, ALongTextIsConvertedToUtf8ByteForByteAsIconvConvertsIt) {
  // A long text takes another way than iconv; each piece below is padded far enough to take it.
  const std::string padding(70 * 1024, 'a');
  const std::string replacement = "\xEF\xBF\xBD";
  auto iconvUtf8 = [&](const std::string& text) {
    return ConvertEncoding(text, "CP932", "UTF-8", replacement);
  };
  // Every byte, and every byte after every byte, each pair followed by a comma and at the end.
  std::string pairs;
  for (int a = 0x80; a <= 0xFF; ++a) {
    pairs += static_cast<char>(a);
    pairs += ',';
    for (int b = 0; b <= 0xFF; ++b) {
      pairs += static_cast<char>(a);
      pairs += static_cast<char>(b);
      pairs += ',';
    }
  }
  EXPECT_EQ(ToUtf8(padding + pairs), padding + iconvUtf8(pairs));
  EXPECT_EQ(ToUtf8(padding + pairs + "\x93"), padding + iconvUtf8(pairs + "\x93"));
  // Random bytes, mostly of Japanese text, cut anywhere.
  std::mt19937 random(932);
  const std::string kana = FromUtf8("東京都千代田区ｶﾞ①～－あ");
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string text = padding;
    const std::size_t length = 1000 + random() % 200000;
    while (text.size() < length) {
      if (random() % 4 == 0) {
        text += static_cast<char>(random() % 256);
      } else {
        text += kana.substr(random() % kana.size(), random() % 8);
      }
    }
    ASSERT_EQ(ToUtf8(text), iconvUtf8(text));
  }
}

TEST(Cp932Test, FromUtf8ConvertsAsIconvDoesCharacterByCharacter) {
  // Every character of the basic plane, then malformed and unusual sequences among ASCII and
  // Japanese, converted to a new text and in place.
  std::string all;
  for (std::uint32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    AppendUtf8(all, cp);
    if (cp % 64 == 0) all.push_back(',');
  }
  const std::vector<std::string> texts = {
      all,
      "a\xff" "b\xe3\x81" "c\xe3\x81\xe3\x81\x82",  // cut short, then a whole あ
      "\xed\xa0\x80" "x\xc0\xaf" "y\xe0\x80\xaf" "z",  // a surrogate, overlong forms
      "あ😀い\xf0\x9f\x98" "う\xf4\x90\x80\x80" "え",     // beyond the plane, cut, too large
      "東京都\x80\x80千代田区\xe3\x81",                          // stray continuations, cut at the end
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const std::string expected = ConvertEncoding(text, "UTF-8", "CP932", "?");
    EXPECT_EQ(FromUtf8(text), expected);
    std::string inPlace = text;
    FromUtf8InPlace(inPlace);
    EXPECT_EQ(inPlace, expected);
  }
}

TEST(Cp932Test, ACharacterBeyondTheBasicPlaneIsOneReplacementOnEveryPath) {
  EXPECT_EQ(FromUtf8("a😀b"), "a?b");
  EXPECT_EQ(FromUtf16(u"a😀b"), "a?b");
  EXPECT_EQ(ConvertEncoding(std::string("a\0\x3D\xD8\x00\xDE", 6), "UTF-16LE", "CP932", "?"), "a?");
  EXPECT_EQ(ConvertEncoding(std::string("\0a\xD8\x3D\xDE\x00", 6), "UTF-16BE", "CP932", "?"), "a?");
  // A surrogate without its partner is one unit as well.
  EXPECT_EQ(FromUtf16(std::u16string(u"a") + char16_t(0xD83D) + u"b"), "a?b");
  EXPECT_EQ(FromUtf16(std::u16string(u"a") + char16_t(0xDE00) + u"b"), "a?b");
}

TEST(Cp932Test, CharacterClasses) {
  EXPECT_TRUE(IsLeadByte(0x81));
  EXPECT_TRUE(IsLeadByte(0x9F));
  EXPECT_TRUE(IsLeadByte(0xE0));
  EXPECT_TRUE(IsLeadByte(0xFC));
  EXPECT_FALSE(IsLeadByte(0xA0));
  EXPECT_FALSE(IsLeadByte(0xB1));
  EXPECT_FALSE(IsLeadByte(0xFD));
  EXPECT_TRUE(IsHalfWidthKatakana(0xB1));
  EXPECT_EQ(CharLength("\x95\x5c" "a", 0), 2u);
  EXPECT_EQ(CharLength("\x95", 0), 1u);
}

}  // namespace
}  // namespace sorano
