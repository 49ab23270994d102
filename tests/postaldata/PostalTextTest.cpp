// The whole-file checks before an install, the UTF-8 form converted, and town areas that Japan
// Post splits over lines joined.

#include <gtest/gtest.h>

#include "PostalDataFixture.h"
#include "postaldata/PostalDataError.h"
#include "postaldata/PostalSource.h"
#include "postaldata/PostalText.h"
#include "stringlist/Cp932.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::KenAllLine;
using test::Sj;

// The refusal of `text` under `rules` (UTF-8), or "" when it is taken.
std::string Refusal(const std::string& text, ValidationRules rules) {
  // Only `PostalDataError` is caught. Any other exception escapes and fails the test.
  try {
    ValidatePostalText(text, rules);
  } catch (const PostalDataError& e) {
    return test::Show(e.Message());
  }
  return {};
}

TEST(PostalTextTest, BrokenFilesAreRefusedWithTheLineAndWhy) {
  const std::string good = KenAllLine("1000001", "東京都", "千代田区", "千代田");
  // Line numbers in the messages start at 1.
  ValidationRules small;
  small.MinimumRecords = 1;
  small.AllPrefectures = false;
  const struct {
    const char* What;
    std::string Text;
    const char* Says;
  } cases[] = {
      {"empty", "", "ファイルが空です"},
      {"a field missing",
       good +
           Sj("01101,\"060  \",\"1000002\",\"a\",\"b\",\"c\",\"東京都\",\"x\",\"y\",0,0,0,0,0\r\n"),
       "2 行目：項目が 14 個あります（15 個のはずです）"},
      {"neither kind", Sj("a,b,c\r\n"), "1 行目：項目が 3 個あります。KEN_ALL.CSV は 15 個"},
      {"a short code", good + KenAllLine("100001", "東京都", "千代田区", "x"),
       "2 行目：郵便番号「100001」が 7 桁の数字ではありません"},
      {"a code with a letter", good + KenAllLine("10O0001", "東京都", "千代田区", "x"),
       "2 行目：郵便番号「10O0001」"},
      {"an unknown prefecture", good + KenAllLine("1000002", "東京", "千代田区", "x"),
       "2 行目：都道府県名「東京」は 47 都道府県のどれでもありません"},
      {"not code page 932", good + std::string("01101,\"060\",\"1000002\",\"\x82\",\"\""),
       "2 行目：コードページ 932"},
      {"a control character", good + KenAllLine("1000002", "東京都", "千\x01代田区", "x"),
       "2 行目：コードページ 932"},
      {"cut off in the last line", good + good.substr(0, good.size() - 2),
       "2 行目：最後の行が改行で終わっていません"},
      {"an empty line", good + "\r\n" + good, "2 行目：項目が 0 個あります"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string refusal = Refusal(c.Text, small);
    // Each expected text is matched as a substring of the refusal. The full refusal is printed
    // when it is missing.
    EXPECT_NE(refusal.find(c.Says), std::string::npos) << refusal;
  }
}

// Default rules demand all 47 prefectures and at least 100000 records. One line fails the first;
// 47 lines fail the second.
TEST(PostalTextTest, AWholeFileNeedsEveryPrefectureAndEnoughRecords) {
  ValidationRules real;
  const std::string few = KenAllLine("1000001", "東京都", "千代田区", "千代田");
  EXPECT_NE(Refusal(few, real).find("47 都道府県のうち 1 しかありません"), std::string::npos);
  EXPECT_NE(
      Refusal(test::EveryPrefecture(), real).find("レコードが 47 件しかありません（100000 件以上"),
      std::string::npos);
  real.MinimumRecords = 47;
  EXPECT_EQ(Refusal(test::EveryPrefecture(), real), "");
  // The check also returns what it counted. Here there is one line, one record and one prefecture
  // for each of the 47.
  const PostalCheck check = ValidatePostalText(test::EveryPrefecture(), real);
  EXPECT_EQ(check.Kind, PostalKind::KenAll);
  EXPECT_EQ(check.Lines, 47);
  EXPECT_EQ(check.Prefectures, 47);
}

// Three lines with code 0660005 open "（" on the first and close it on the third, so they count as
// one record.
TEST(PostalTextTest, TheMinimumCountsRecordsNotTheLinesATownAreaIsSplitOver) {
  // 49 lines, of which two go on with the town area of the line before: 47 records.
  const std::string split =
      KenAllLine("0660005", "北海道", "千歳市", "協和（８８－２、", "ｷｮｳﾜ(88-2､") +
      KenAllLine("0660005", "北海道", "千歳市", "３４３－２、", "343-2､") +
      KenAllLine("0660005", "北海道", "千歳市", "１７５２番地）", "1752ﾊﾞﾝﾁ)");
  std::string text = split;
  // `k` starts at 1, adding 46 lines with codes 1000001 to 1000046. That makes 3 + 46 = 49 lines
  // and 1 + 46 = 47 records.
  for (std::size_t k = 1; k < test::PrefectureNamesUtf8().size(); ++k) {
    text += KenAllLine(std::to_string(1000000 + k), test::PrefectureNamesUtf8()[k], "市", "町");
  }
  ValidationRules rules;
  rules.MinimumRecords = 48;
  // With a minimum of 48 the refusal names 47 records. The 49 lines would have passed if lines
  // were counted.
  EXPECT_EQ(Refusal(text, rules), "レコードが 47 件しかありません（48 件以上のはずです）。");
  rules.MinimumRecords = 47;
  const PostalCheck check = ValidatePostalText(text, rules);
  EXPECT_EQ(check.Lines, 49);
  EXPECT_EQ(check.Records, 47);
}

TEST(PostalTextTest, TheKindIsToldByTheFieldsOfTheFirstLine) {
  ValidationRules small;
  small.MinimumRecords = 1;
  small.AllPrefectures = false;
  const std::string offices = test::JigyosyoLine("0608621", "北海道", "株式会社　見本");
  // A 13-field first line sets the kind to business offices for the whole file.
  EXPECT_EQ(ValidatePostalText(offices, small).Kind, PostalKind::Jigyosyo);
  // A KEN_ALL line among business offices has the wrong number of fields.
  EXPECT_NE(Refusal(offices + KenAllLine("1000001", "東京都", "千代田区", "x"), small)
                .find("2 行目：項目が 15 個あります（13 個のはずです）"),
            std::string::npos);
}

TEST(PostalTextTest, TownAreasSplitOverLinesAreJoinedTownAndKanaAlike) {
  const std::string text =
      KenAllLine("0600001", "北海道", "札幌市中央区", "北一条西（１～１９丁目）", "ｷﾀ1") +
      KenAllLine("0660005", "北海道", "千歳市", "協和（８８－２、２７１－１０、", "ｷｮｳﾜ(88-2､") +
      KenAllLine("0660005", "北海道", "千歳市", "３４３－２、", "343-2､") +
      KenAllLine("0660005", "北海道", "千歳市", "１７５２番地）", "1752ﾊﾞﾝﾁ)") +
      KenAllLine("0660006", "北海道", "千歳市", "長都（", "ｵｻﾂ(") +
      KenAllLine("0660007", "北海道", "千歳市", "その他）", "ｿﾉﾀ)");
  long long joined = 0;
  // `joined` counts the lines merged into the line before. Here the second and third 0660005 lines
  // make 2.
  const std::string whole = JoinSplitTownAreas(text, &joined);
  EXPECT_EQ(joined, 2);
  EXPECT_EQ(test::Show(whole),
            test::Show(
                KenAllLine("0600001", "北海道", "札幌市中央区", "北一条西（１～１９丁目）", "ｷﾀ1") +
                KenAllLine("0660005", "北海道", "千歳市",
                           "協和（８８－２、２７１－１０、３４３－２、１７５２番地）",
                           "ｷｮｳﾜ(88-2､343-2､1752ﾊﾞﾝﾁ)") +
                // A parenthesis left open where the code changes stays as it is.
                KenAllLine("0660006", "北海道", "千歳市", "長都（", "ｵｻﾂ(") +
                KenAllLine("0660007", "北海道", "千歳市", "その他）", "ｿﾉﾀ)")));
}

// Both the town area and the kana are appended. The parenthesis opened under 0660006 and closed
// under 0660007 is left split, because the code changes between them.
TEST(PostalTextTest, TheUtf8FormBecomesTheCodePage932Form) {
  const std::string cp932 = KenAllLine("0600001", "北海道", "札幌市中央区", "大通西（１－２丁目）");
  // Japan Post's UTF-8 file writes the minus sign and the wave dash where code page 932 has
  // the full-width hyphen-minus and tilde.
  const std::string utf8 = ToUtf8(cp932);
  std::string minus = utf8;
  // Only the first "－" is swapped for the minus sign, so one line mixes both forms and must still
  // convert to the same bytes.
  minus.replace(minus.find("－"), std::string("－").size(), "−");
  // With a byte-order mark, without one, and with the minus sign: each form gives the same code
  // page 932 text and reports "utf-8".
  for (const std::string& form : {"\xEF\xBB\xBF" + utf8, utf8, minus}) {
    std::string encoding;
    EXPECT_EQ(test::Show(PostalTextFromBytes(form, encoding)), test::Show(cp932));
    EXPECT_EQ(encoding, "utf-8");
  }
  std::string encoding;
  // Code page 932 input comes back unchanged and reports "cp932".
  EXPECT_EQ(PostalTextFromBytes(cp932, encoding), cp932);
  EXPECT_EQ(encoding, "cp932");
  // A character code page 932 lacks is refused by the line check, with its line.
  const std::string lacking = PostalTextFromBytes(
      utf8 + ToUtf8(KenAllLine("0600002", "北海道", "x", "y")).replace(0, 5, "😀101"), encoding);
  ValidationRules small;
  small.MinimumRecords = 1;
  small.AllPrefectures = false;
  EXPECT_NE(Refusal(lacking, small).find("2 行目：コードページ 932"), std::string::npos);
}

}  // namespace
}  // namespace sorano
