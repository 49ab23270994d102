#include "postal/TextNormalisation.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

struct Case {
  const char* in;
  const char* expect;
};

TEST(TextNormalisationTest, PostalCodeChain) {
  const Case cases[] = {
      {"１２３－４５６７", "1234567"},
      {"〒123-4567", "1234567"},
      {"一二三四五六七", "1234567"},
      {"１〇〇", "100"},
      {"123ー4567", "1234567"},
      {"TEL123", "123"},
      {"", ""},
      {"〒一〇〇", "100"},
      {"十二", "2"},
      {"○一", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(NormalisePostalCode(Sj(c.in)), c.expect);
    // The one-walk chain agrees with the three steps taken one after the other.
    EXPECT_EQ(KeepDigits(ReplaceKanjiNumerals(ToHalfWidth(Sj(c.in)))), c.expect);
  }
  EXPECT_EQ(NormalisePostalCode(std::string("12\0"
                                            "34",
                                            5)),
            "12");
}

TEST(TextNormalisationTest, OneWalkKeepsWhatTheChainKeepsAfterAStrayLeadByte) {
  // A lead byte before an ASCII digit forms no character of the code page; the chain's last
  // step keeps the digit, and so must the one walk.
  const struct {
    std::string in;
    const char* expect;
  } cases[] = {
      {"\x81"
       "1000001",
       "1000001"},
      {"1\x81"
       "0000001",
       "10000001"},
      {"\x81\x31", "1"},
      {"\xE0"
       "9",
       "9"},
      {"\x81", ""},
      {"\x82\x4F"
       "1",
       "01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    EXPECT_EQ(NormalisePostalCode(c.in), c.expect);
    EXPECT_EQ(KeepDigits(ReplaceKanjiNumerals(ToHalfWidth(c.in))), c.expect);
  }
}

TEST(TextNormalisationTest, ToHalfWidthFoldsTheNamedClassesOnly) {
  const Case cases[] = {
      {"０９ＡＺａｚ", "09AZaz"},
      {"－（）！～＼", "-()!~\\"},
      {"　", " "},
      {"アイウァッ", "ｱｲｳｧｯ"},
      {"ガパヴ", "ｶﾞﾊﾟｳﾞ"},
      {"ー・、。「」", "ｰ･､｡｢｣"},
      {"ひらがな漢字一〒○", "ひらがな漢字一〒○"},
      {"ヰヱヵ゛゜", "ヰヱヵ゛゜"},
      {"abc ｶ", "abc ｶ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Show(ToHalfWidth(Sj(c.in))), c.expect);
  }
  // The IBM-extension quotes fold like their NEC twins.
  EXPECT_EQ(ToHalfWidth("\xFA\x57\xFA\x56"), "\"'");
}

TEST(TextNormalisationTest, ToFullWidthFoldsTheNamedClassesOnly) {
  const Case cases[] = {
      {"東京都千代田区1-1", "東京都千代田区１－１"},
      {"abc", "ａｂｃ"},
      {"A b~\\", "Ａ　ｂ～＼"},
      {"ｶﾞﾊﾟｳﾞｱ", "ガパヴア"},
      {"ﾜﾞｱﾟ", "ワ゛ア゜"},
      {"ﾞ", "゛"},
      {"ｰ･､｡｢｣", "ー・、。「」"},
      {"表示", "表示"},
      {"ひらがな漢字", "ひらがな漢字"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Show(ToFullWidth(Sj(c.in))), c.expect);
  }
  // Control characters stay; a lone lead byte at the end stays.
  EXPECT_EQ(ToFullWidth("\t\x82"), "\t\x82");
}

TEST(TextNormalisationTest, WidthFoldingRoundTripsKatakana) {
  const std::string wide = Sj("アイウエオカガキギパピプペポヴヲンァィャュョッー");
  EXPECT_EQ(ToFullWidth(ToHalfWidth(wide)), wide);
}

TEST(TextNormalisationTest, KanjiNumeralsAreMatchedOnlyAsWholeCharacters) {
  EXPECT_EQ(Show(ReplaceKanjiNumerals(Sj("〒一〇〇"))), "〒100");
  EXPECT_EQ(ReplaceKanjiNumerals("x"), "x");
  EXPECT_EQ(ReplaceKanjiNumerals(Sj("七")), "7");
  // ｎ (82 8E) then "O" (4F): the bytes 8E 4F are 三 only when read across two characters.
  EXPECT_EQ(ReplaceKanjiNumerals("\x82\x8E"
                                 "O"),
            "\x82\x8E"
            "O");
  // ｈ (82 88) then 鵝 (EA 40): 88 EA would read as 一.
  EXPECT_EQ(ReplaceKanjiNumerals("\x82\x88\xEA\x40"), "\x82\x88\xEA\x40");
  // 梼 (93 8E) then "l": 8E 6C would read as 四 and reach the postal code.
  EXPECT_EQ(NormalisePostalCode("\x93\x8E"
                                "l123"),
            "123");
}

TEST(TextNormalisationTest, TownStem) {
  const Case cases[] = {
      {"大通西（１〜１９丁目）", "大通西"},
      {"千代田", "千代田"},
      {"（大字）北町（一）", "大字）北町"},
      {"（", ""},
      {"（（", ""},
      {"", ""},
      {"丸の内（次のビルを除く）", "丸の内"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Show(TownStem(Sj(c.in))), c.expect);
  }
}

TEST(TextNormalisationTest, FindCharactersMatchesAtCharacterBoundariesOnly) {
  // 表 is 95 5C: the byte 5C inside it is no "\".
  EXPECT_EQ(FindCharacters(Sj("表"), "\\"), std::string::npos);
  EXPECT_EQ(FindCharacters(Sj("表\\"), "\\"), 2u);
  // ｈ鵝 holds the bytes of 一 across its two characters.
  EXPECT_EQ(FindCharacters("\x82\x88\xEA\x40", Sj("一")), std::string::npos);
  EXPECT_EQ(FindCharacters(Sj("東京都"), Sj("京"), 0), 2u);
  EXPECT_EQ(FindCharacters(Sj("東京都"), Sj("京"), 4), std::string::npos);
  EXPECT_EQ(FindCharacters("abc", "", 3), 3u);
  EXPECT_EQ(FindCharacters("abc", "", 4), std::string::npos);
  EXPECT_EQ(
      Show(RemoveAll(Sj("丸の内（次のビルを除く）北（次のビルを除く）"), Sj("（次のビルを除く）"))),
      "丸の内北");
}

}  // namespace
}  // namespace sorano
