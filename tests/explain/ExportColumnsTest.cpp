// The explained export: the nine columns stay as ExportText writes them, two are added; and the
// business offices' file, read whole or not at all.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ExplainFixture.h"
#include "explain/ExplainColumns.h"
#include "run/ExportColumns.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

ResultList SomeResults() {
  ResultList results = NewResultList();
  results.Add(Sj("山田,,600042,北海道札幌市中央区大通西1,,,,？,住所変換エラー！"));
  results.Add(
      Sj("\"佐藤 花子\",,0640820,北海道札幌市中央区大通西25丁目,,,,"
         "北海道札幌市中央区大通西（２０～２８丁目）,ＯＫ！"));
  results.Add(
      Sj("\"a,b\",,0600000,北海道札幌市中央区宮の森一条,,,,"
         "北海道札幌市中央区≪町域名の特定不可≫,一部を除きＯＫ！"));
  return results;
}

TEST(ExportColumnsTest, TheNineColumnsAreThoseOfTheExportAndTwoAreAdded) {
  test::ExplainFixture fixture;
  const ResultList results = SomeResults();
  const auto& headers = ExplanationHeaders();
  for (ExportFilter filter : {ExportFilter::All, ExportFilter::NotOk, ExportFilter::Ok}) {
    SCOPED_TRACE(static_cast<int>(filter));
    std::vector<std::string> plain, added;
    const std::string base = ExportText(results, filter);
    const std::string text =
        ExportTextWithColumns(results, filter, {headers[0], headers[1]},
                              [&](int, std::string_view line, std::vector<std::string>& fields) {
                                const auto explained = ExplainResultLine(fixture.Explainer(), line);
                                fields.assign(explained.begin(), explained.end());
                              });
    // Line by line: the export's line, then the two fields.
    std::size_t at = 0, baseAt = 0;
    while (baseAt < base.size()) {
      const std::size_t baseEnd = base.find("\r\n", baseAt);
      const std::size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      const std::string line = text.substr(at, end - at);
      EXPECT_TRUE(line.starts_with(base.substr(baseAt, baseEnd - baseAt) + ",")) << Show(line);
      baseAt = baseEnd + 2;
      at = end + 2;
    }
    EXPECT_EQ(at, text.size());
  }
  const std::string all =
      Show(ExportTextWithColumns(results, ExportFilter::All, {headers[0], headers[1]},
                                 [&](int, std::string_view line, std::vector<std::string>& fields) {
                                   const auto explained =
                                       ExplainResultLine(fixture.Explainer(), line);
                                   fields.assign(explained.begin(), explained.end());
                                 }));
  EXPECT_TRUE(
      all.starts_with("氏名,氏名（２）,郵便番号,住所,住所（２),住所（３）,住所（４）,"
                      "変換後住所,診断結果,説明,候補\r\n"));
  EXPECT_NE(all.find(",ＯＫ！,,\r\n"), std::string::npos);
  EXPECT_NE(all.find("\"a,b\",,0600000,"), std::string::npos);
  EXPECT_NE(all.find(",064-0951\r\n"), std::string::npos);
}

TEST(ExportColumnsTest, CodesAreJoinedBySolidus) {
  EXPECT_EQ(Show(JoinCodes({"060-0042", "064-0820"})), "060-0042／064-0820");
  EXPECT_EQ(JoinCodes({}), "");
}

TEST(BusinessCodesTest, AFileIsReadWholeOrNotAtAll) {
  test::TempDir dir;
  long line = 0;
  BusinessCodes offices;
  EXPECT_EQ(offices.Load(dir / "JIGYOSYO.CSV", line), BusinessCodes::LoadStatus::Missing);
  EXPECT_EQ(offices.Load(dir.Path(), line), BusinessCodes::LoadStatus::Unreadable);
  // A pipe in the file's place is refused at once, never waited on.
  ASSERT_EQ(::mkfifo((dir / "fifo.csv").c_str(), 0600), 0);
  EXPECT_EQ(offices.Load(dir / "fifo.csv", line), BusinessCodes::LoadStatus::Unreadable);

  const std::string good =
      test::OfficeLine("1008926", "総務省", "東京都", "千代田区", "霞が関", "２丁目１－２");
  test::WriteBytes(dir / "damaged.csv", good + "\r\n" + Sj("1,2,3,4,5\r\n") + good + "\r\n");
  EXPECT_EQ(offices.Load(dir / "damaged.csv", line), BusinessCodes::LoadStatus::Damaged);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(offices.Count(), 0u);
  test::WriteBytes(dir / "empty.csv", "");
  EXPECT_EQ(offices.Load(dir / "empty.csv", line), BusinessCodes::LoadStatus::Damaged);

  test::WriteBytes(dir / "good.csv", good + "\r\n");
  EXPECT_EQ(offices.Load(dir / "good.csv", line), BusinessCodes::LoadStatus::Loaded);
  ASSERT_NE(offices.Find("1008926"), nullptr);
  EXPECT_EQ(Show(offices.Find("1008926")->Name), "総務省");
  EXPECT_EQ(offices.Find("1008927"), nullptr);
  EXPECT_EQ(BusinessCodesMessage(BusinessCodes::LoadStatus::Damaged, "d/JIGYOSYO.CSV", 2),
            "事業所の個別番号のファイル「d/JIGYOSYO.CSV」の 2 行目が壊れているため、"
            "事業所の個別番号は判別せずに照合を続けます。");
}

}  // namespace
}  // namespace sorano
