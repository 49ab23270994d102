// The judgement a user acts on, for the forms real address books write: which records need the
// user, which do not, and never a code suggested over a record's own code that fits.

#include <gtest/gtest.h>

#include "ExplainFixture.h"
#include "explain/ExplainColumns.h"

namespace sorano {
namespace {

using test::Show;

// Short aliases for the five judgements, so that each row of the case tables below fits on one
// line.
constexpr Judgement Ok = Judgement::NoProblem, Notation = Judgement::NotationOnly,
                    Office = Judgement::OfficeCode, Fix = Judgement::NeedsFix,
                    Check = Judgement::NeedsCheck;

// Each row is one record as a book holds it, given as a postal code, an address and a record name.
// The row checks the judgement and the first code offered. The rows hold only against the town
// texts that RealFormsKenAll supplies to the fixture.
TEST(JudgementTest, EachFormOfARealBookIsJudgedAsItsUserNeeds) {
  test::ExplainFixture fixture(test::RealFormsKenAll());
  struct Case {
    const char* Name;
    const char* Code;
    const char* Address;
    const char* RecordName;
    Judgement Expected;
    const char* FirstCode;  // empty: no code suggested at all
  };
  // Several rows come in pairs that differ by one detail. For example, 美瑛町明治13-5 needs a check
  // under 0710232 but has no problem under 0710231. Likewise, 須坂 followed by a block number needs
  // a fix, but 須坂駅前ビル does not. A change that blurs either pair fails here.
  const Case cases[] = {
      {"right as written", "8100001", "福岡県福岡市中央区天神2-3-2", "", Ok, ""},
      {"the ward alone, no prefecture", "8100001", "中央区天神２丁目３番２号", "", Notation, ""},
      {"a designated city without its ward", "8100001", "福岡市天神2-3-2", "", Notation, ""},
      {"a ward since merged into another", "4300946", "静岡県浜松市中区元城町1-2", "", Notation,
       ""},
      {"a town's 町 left out", "5340024", "大阪府大阪市都島区東野田5-5-8", "", Notation, ""},
      {"町 left out where a town of the shorter name exists", "9100064", "福井県福井市新田塚408",
       "", Check, ""},
      {"old kanji", "2360052", "神奈川県横浜市金沢区冨岡西1-35-15", "", Notation, ""},
      {"county left out, kanji numerals", "0482402", "北海道仁木町大江一丁目5", "", Notation, ""},
      {"条 with arabic numerals", "0600008", "札幌市中央区北8条西16丁目28番35号", "", Notation,
       ""},
      {"地割 with 第", "0285102", "岩手県岩手郡葛巻町葛巻第42地割", "", Ok, ""},
      {"…一円", "1000301", "東京都利島村123", "", Notation, ""},
      {"a district named without its 内", "2820004",
       "千葉県成田市古込字古込1-1 成田国際空港第2旅客ターミナルビル", "", Ok, ""},
      {"a Kyoto town after its street", "6020871",
       "京都府京都市上京区中町通丸太町上がる俵屋町432", "", Ok, ""},
      {"a facility's own town", "7560094", "山口県山陽小野田市東高泊1863",
       "山陽小野田市民病院", Office, ""},
      {"a business office at its address", "1008926", "東京都千代田区霞が関2-1-2", "", Office,
       ""},
      {"a business office's code elsewhere in its town", "1008926", "東京都千代田区霞が関1-1", "",
       Fix, "100-0013"},
      {"a building's floor with the town's code", "1000005",
       "東京都千代田区丸の内2-7-2 サンプルタワー1F", "", Fix, "100-6591"},
      {"a longer town than the code's", "9820032", "宮城県仙台市太白区富沢南1-2", "", Check,
       "982-0036"},
      {"a district the address does not name", "0710232", "北海道上川郡美瑛町明治13-5", "",
       Check, ""},
      {"the town's own part", "0710231", "北海道上川郡美瑛町明治13-5", "", Ok, ""},
      {"a listed town under the city's code", "3820000", "長野県須坂市大字須坂1237-2", "", Fix,
       "382-0911"},
      {"a station's name is no town", "3820000", "長野県須坂市大字須坂駅前ビル", "", Ok, ""},
      {"another town of the city", "3820076", "長野県須坂市大字須坂1224", "", Fix, "382-0911"},
      {"one digit changed", "5340042", "大阪府大阪市都島区東野田町5-5-8", "", Fix, "534-0024"},
      {"a short town at the start of an unlisted name", "1300001", "岩手県花巻市東和町", "",
       Check, ""},
      {"a city written twice", "8100001", "福岡県福岡市中央区福岡市中央区天神2-3-2", "", Ok, ""},
      {"the code written in the address field", "", "810-0001福岡県福岡市中央区天神2-3-2", "",
       Fix, "810-0001"},
      {"the code written twice", "810-0001 810-0001", "福岡県福岡市中央区天神2-3-2", "", Fix,
       "810-0001"},
      {"a line that holds nothing", "", "", "", Ok, ""},
  };
  // One test covers every row, so SCOPED_TRACE puts the row's name on any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Explanation e = fixture.Judge(c.Code, c.Address, c.RecordName);
    // Judgements are compared through their display text so that a failure prints the Japanese
    // words. The explanation text is streamed alongside to show why the engine decided as it did.
    EXPECT_EQ(Show(JudgementText(e.Judged)), Show(JudgementText(c.Expected))) << Show(e.Text);
    // Only the first suggested code is compared, in its hyphenated form such as "100-0013". An
    // empty list reads as the empty string, so it matches a row whose FirstCode is "".
    EXPECT_EQ(e.Codes.empty() ? std::string() : e.Codes.front(), c.FirstCode)
        << Show(JoinCodes(e.Codes));
    // An empty FirstCode also demands that no code is offered at all, not even as a later one.
    // This is how the table holds that no code is suggested over a record's own code when that
    // code fits.
    if (*c.FirstCode == '\0') {
      EXPECT_TRUE(e.Codes.empty()) << Show(JoinCodes(e.Codes));
    }
  }
}

// A notation-only judgement must say so at the start of its text. It must also name the specific
// difference, for example the old-kanji label for 冨岡西.
TEST(JudgementTest, ANotationDifferenceIsNamedInTheExplanation) {
  test::ExplainFixture fixture(test::RealFormsKenAll());
  struct Case {
    const char* Code;
    const char* Address;
    const char* Named;
  };
  const Case cases[] = {
      {"8100001", "中央区天神2-3-2", "市名の有無"},
      {"4300946", "静岡県浜松市中区元城町1-2", "区名の違い（区の再編）"},
      {"5340024", "大阪府大阪市都島区東野田5-5-8", "町域名の「町」の有無"},
      {"2360052", "神奈川県横浜市金沢区冨岡西1-35-15", "旧字体・異体字"},
      {"0482402", "北海道仁木町大江1", "郡名の有無"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Address);
    // Judge is called without a record name here, so the address and code alone decide.
    const std::string text = Show(fixture.Judge(c.Code, c.Address).Text);
    EXPECT_TRUE(text.starts_with("表記の違いだけです（")) << text;
    EXPECT_NE(text.find(c.Named), std::string::npos) << text;
  }
}

// The loops pin NeedsUser to false for the three no-problem judgements and to true for NeedsFix
// and NeedsCheck. Between them they cover all five aliases.
TEST(JudgementTest, EveryVerdictIsJudgedAndOnlyTwoJudgementsNeedTheUser) {
  EXPECT_EQ(Show(JudgementText(Ok)), "問題なし");
  EXPECT_EQ(Show(JudgementText(Notation)), "問題なし（表記の違い）");
  EXPECT_EQ(Show(JudgementText(Office)), "問題なし（事業所の番号）");
  EXPECT_EQ(Show(JudgementText(Fix)), "修正が必要");
  EXPECT_EQ(Show(JudgementText(Check)), "要確認");
  for (Judgement j : {Ok, Notation, Office}) EXPECT_FALSE(NeedsUser(j));
  for (Judgement j : {Fix, Check}) EXPECT_TRUE(NeedsUser(j));
}

}  // namespace
}  // namespace sorano
