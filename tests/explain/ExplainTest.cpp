// Why a record got its verdict, and the codes suggested, for each kind of doubtful record.

#include <gtest/gtest.h>

#include "ExplainFixture.h"

namespace sorano {
namespace {

using test::Sj;

// Each case gives a record's code and address, how the explanation's text must begin, and the
// suggested codes joined by "／", one case for each kind of verdict.
TEST(ExplainTest, EachDoubtfulRecordIsExplainedAndGetsItsCodes) {
  test::ExplainFixture fixture;
  struct Case {
    const char* Name;
    const char* Code;
    const char* Address;
    const char* TextStart;  // empty: no text at all
    const char* Codes;
  };
  const Case cases[] = {
      {"ok", "0640820", "北海道札幌市中央区大通西25丁目", "", ""},
      {"lost leading zero", "600042", "北海道札幌市中央区大通西1", "先頭の「0」が欠けています",
       "060-0042"},
      {"six digits", "123456", "北海道札幌市中央区大通西1",
       "郵便番号が7桁ではありません（読み取った数字は 6 桁の「123456」）", "060-0042"},
      {"no digits", "なし", "", "郵便番号に数字がありません", ""},
      {"no such code", "0600043", "北海道札幌市中央区大通西25", "郵便番号 060-0043 はありません",
       "064-0820"},
      {"office agrees", "1008926", "東京都千代田区霞が関2-1-2",
       "事業所の個別番号です（総務省：東京都千代田区霞が関２丁目１－２）。住所はこの事業所の所在地"
       "と一致します",
       ""},
      {"office differs", "1008926", "東京都千代田区丸の内1-1", "事業所の個別番号です", "100-0005"},
      {"prefecture", "0640951", "東京都千代田区霞が関1",
       "都道府県が違います（郵便番号は「北海道」、住所は「東京都」）", "100-0013"},
      {"prefecture left out", "0640951", "札幌市中央区宮の森一条",
       "表記の違いだけです（都道府県名の有無）", ""},
      {"city", "0640951", "北海道余市郡仁木町大江1",
       "市区町村が違います（郵便番号は「北海道札幌市中央区」、住所は「北海道余市郡仁木町」）",
       "048-2402"},
      {"town", "0640951", "北海道札幌市中央区大通西1",
       "町域が違います（郵便番号は「北海道札幌市中央区宮の森一条」", "060-0042"},
      {"notation", "1000013", "東京都千代田区霞ヶ関1-1",
       "表記の違いだけです（「ヶ・ケ・が」）。郵便番号の住所は「東京都千代田区霞が関」です。", ""},
      {"county left out", "0482402", "北海道仁木町大江1", "表記の違いだけです（郡名の有無）", ""},
      {"numerals", "0640951", "北海道札幌市中央区宮の森1条",
       "表記の違いだけです（漢数字と算用数字）", ""},
      {"town unidentified", "0600000", "北海道札幌市中央区宮の森一条",
       "町域が一致しません（郵便番号の町域は「≪町域名の特定不可≫」、北海道札幌市中央区）",
       "064-0951"},
      {"unidentified and right", "0600000", "北海道札幌市中央区3-5",
       "住所の町域は郵便番号データに個別の掲載がなく", ""},
      {"points nowhere", "0600043", "北海道札幌市中央区存在しない町",
       "郵便番号 060-0043 はありません", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto [text, codes] = fixture.Explain(c.Code, c.Address);
    // An empty TextStart, as in the "ok" case, requires no text at all, not just any text.
    if (*c.TextStart == '\0') {
      EXPECT_EQ(text, "");
    } else {
      // Only the start is compared, because most texts go on past the part each case pins down.
      EXPECT_TRUE(text.starts_with(c.TextStart)) << text;
    }
    EXPECT_EQ(codes, c.Codes);
  }
}

// A field of 100000 bytes, once in the address and once in the code, must be quoted cut short so
// that the whole text stays under 400 bytes.
TEST(ExplainTest, AHugeFieldIsQuotedShortened) {
  test::ExplainFixture fixture;
  const std::string town = "北海道札幌市中央区大通西1" + std::string(100000, 'x');
  const std::string digits(100000, '1');
  for (const auto& [code, address] :
       {std::pair{std::string("0640951"), town}, std::pair{digits, std::string("北海道")}}) {
    const auto [text, codes] = fixture.Explain(code, address);
    SCOPED_TRACE(text.substr(0, 80));
    EXPECT_LT(text.size(), 400u);
    // The oversized field decides which quote ends in "…」": the run of 1s when the code is huge,
    // the run of x when the address is.
    EXPECT_NE(text.find(code == digits ? "111…」" : "xxx…」"), std::string::npos);
  }
}

TEST(ExplainTest, AddressFieldsAreReadAsTheDiagnosisReadsThem) {
  test::ExplainFixture fixture;
  // Prefecture in address 1, the rest in address 2; a damaged code.
  const auto [text, codes] = fixture.Explain("0640952", "北海道", "札幌市中央区大通西２０丁目");
  EXPECT_EQ(codes, "064-0820");
}

TEST(ExplainTest, OtherVerdictsAndTheExceptionResultAreNotExplained) {
  test::ExplainFixture fixture;
  const DiagnosisInput record = {"600042", Sj("北海道札幌市中央区大通西1"), "", "", ""};
  // 例外発生！ and ＯＫ！ are verdicts the explainer leaves alone: no text and no codes.
  EXPECT_TRUE(fixture.Explainer().Explain(record, Sj("例外発生！")).Text.empty());
  EXPECT_TRUE(fixture.Explainer().Explain(record, Sj("ＯＫ！")).Codes.empty());
}

// The address has no prefecture and a city other than the code's. When prefectures are skipped,
// the explanation must name the city, not the missing prefecture.
TEST(ExplainTest, UnderSkipPrefectureTheCityIsBlamedNotTheMissingPrefecture) {
  test::ExplainFixture fixture;
  const DiagnosisInput record = {"0640951", Sj("余市郡仁木町大江1"), "", "", ""};
  const Explanation e =
      fixture.Explainer().Explain(record, Sj("住所アンマッチ！"), MatchMode::MatchSkipPrefecture);
  EXPECT_TRUE(test::Show(e.Text).starts_with("市区町村が違います")) << test::Show(e.Text);
}

}  // namespace
}  // namespace sorano
