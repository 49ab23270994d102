// The explained export: the nine columns stay as ExportText writes them, two are added; and the
// business offices' file, read whole or not at all.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ExplainFixture.h"
#include "addressbook/AddressBook.h"
#include "explain/ExplainColumns.h"
#include "explain/ExplainSetup.h"
#include "explain/JudgementColumn.h"
#include "postal/PostalTexts.h"
#include "run/CheckRun.h"
#include "run/ExportColumns.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

// Three result lines of nine fields each: an error, an ＯＫ！ row and a partly-OK row whose name
// "a,b" holds a comma inside quotes.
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

// For every filter, each line written with the added columns must be the plain export's line
// followed by a comma and the added fields.
TEST(ExportColumnsTest, TheNineColumnsAreThoseOfTheExportAndThreeAreAdded) {
  test::ExplainFixture fixture;
  const ResultList results = SomeResults();
  const auto& headers = ExplanationHeaders();
  for (ExportFilter filter : {ExportFilter::All, ExportFilter::NotOk, ExportFilter::Ok}) {
    SCOPED_TRACE(static_cast<int>(filter));
    std::vector<std::string> plain, added;
    const std::string base = ExportText(results, filter);
    const std::string text =
        ExportTextWithColumns(results, filter, {headers[0], headers[1], headers[2]},
                              [&](int, std::string_view line, std::vector<std::string>& fields) {
                                const auto explained = ExplainResultLine(fixture.Explainer(), line);
                                fields.assign(explained.begin(), explained.end());
                                return true;
                              });
    // Line by line: the export's line, then the three fields.
    std::size_t at = 0, baseAt = 0;
    // Walks both texts in step, one "\r\n"-ended line at a time, as long as the plain export has
    // lines.
    while (baseAt < base.size()) {
      const std::size_t baseEnd = base.find("\r\n", baseAt);
      const std::size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      const std::string line = text.substr(at, end - at);
      EXPECT_TRUE(line.starts_with(base.substr(baseAt, baseEnd - baseAt) + ",")) << Show(line);
      baseAt = baseEnd + 2;
      at = end + 2;
    }
    // Reaching the exact end shows that the explained text holds no more lines than the plain
    // export.
    EXPECT_EQ(at, text.size());
  }
  const std::string all =
      Show(ExportTextWithColumns(results, ExportFilter::All, {headers[0], headers[1], headers[2]},
                                 [&](int, std::string_view line, std::vector<std::string>& fields) {
                                   const auto explained =
                                       ExplainResultLine(fixture.Explainer(), line);
                                   fields.assign(explained.begin(), explained.end());
                                   return true;
                                 }));
  // The header row keeps the export's nine headers and adds 説明, 候補 and 判定.
  EXPECT_TRUE(
      all.starts_with("氏名,氏名（２）,郵便番号,住所,住所（２),住所（３）,住所（４）,"
                      "変換後住所,診断結果,説明,候補,判定\r\n"));
  // An ＯＫ！ row gets an empty explanation, no codes and 問題なし.
  EXPECT_NE(all.find(",ＯＫ！,,,問題なし\r\n"), std::string::npos);
  EXPECT_NE(all.find("\"a,b\",,0600000,"), std::string::npos);
  // The 宮の森一条 row, whose code is 0600000, is suggested 064-0951 and judged 修正が必要.
  EXPECT_NE(all.find(",064-0951,修正が必要\r\n"), std::string::npos);
}

// A diagnosis chosen by the record's postal code and address, in the forms a result line must
// be read back from: doubtful verdicts and "ＯＫ！", a blank, a quote or a second comma in the
// converted address, no comma at all.
std::string ChosenDiagnosis(const DiagnosisInput& in) {
  // Built once and shared by every call. It includes forms that are hard to read back: a blank, a
  // quote, an extra comma and no comma at all.
  static const std::vector<std::string> texts = {
      Sj("北海道札幌市中央区大通西,ＯＫ！"),
      Sj("北海道札幌市中央区宮の森一条,住所アンマッチ！"),
      ConversionErrorResult(),
      Sj("北海道札幌市中央区≪町域名の特定不可≫,一部を除きＯＫ！"),
      Sj("北海道 札幌市中央区,住所アンマッチ！"),
      Sj("北海道\"札幌市\",一部を除きＯＫ！"),
      Sj("北海道,札幌市中央区,住所アンマッチ！"),
      Sj("北海道札幌市中央区"),
      Sj("東京都千代田区霞が関,ＯＫ！"),
  };
  // An unsigned hash of the code and first address field: the same record always gets the same
  // diagnosis. This is needed because RunCheck and each part of RunExportInParts diagnose on their
  // own, and their outputs are compared. Overflow wraps, as it is defined to for std::size_t.
  std::size_t sum = 0;
  for (const std::string& field : {in[0], in[1]}) {
    for (char c : field) sum = sum * 31 + static_cast<unsigned char>(c);
  }
  // The remainder modulo the nine texts picks one diagnosis.
  return texts[sum % texts.size()];
}

// Names repeat every 5 records, codes every 35 (i / 5 % 7) and addresses every 8, so the same
// pairs recur throughout the 5000 rows.
TEST(ExportColumnsTest, AnExplainedExportRunWritesWhatTheExplainedExportTextWrites) {
  test::ExplainFixture fixture;
  static const char* const names[] = {"山田", "\"佐藤 花子\"", "\"a,b\"", "", "\"x\"\"y\""};
  static const char* const codes[] = {"600042", "0640951", "1008926", "123456",
                                      "なし",   "0600000", "1000013"};
  static const char* const addresses[] = {
      "北海道札幌市中央区大通西1",      "東京都千代田区霞が関1",    "\"札幌市 中央区宮の森一条\"",
      "北海道余市郡仁木町大江1",        "東京都千代田区霞ヶ関1-1",  "",
      "北海道札幌市中央区存在しない町", "東京都千代田区霞が関2-1-2"};
  // Enough records for doubtful rows in several blocks of the run.
  std::string text = Sj("氏名,郵便番号,住所\r\n");
  for (int i = 0; i < 5000; ++i) {
    text +=
        Sj(std::string(names[i % 5]) + "," + codes[(i / 5) % 7] + "," + addresses[i % 8] + "\r\n");
  }
  const AddressBook book = AddressBook::FromText(text);
  ColumnMap columns;
  // Columns are counted from 1, matching the order 氏名,郵便番号,住所 of the first line.
  columns[Role::Name] = 1;
  columns[Role::PostalCode] = 2;
  columns[Role::Address1] = 3;
  CheckRunHooks hooks;
  hooks.Diagnose = ChosenDiagnosis;
  // With `header` false, that first line is checked as a record too.
  for (const bool header : {false, true}) {
    // One whole run supplies the results the expected text is built from.
    const CheckRunResult whole = RunCheck(book, columns, header, hooks);
    ASSERT_EQ(whole.Outcome, RunOutcome::Completed);
    for (const ExportFilter filter :
         {ExportFilter::All, ExportFilter::NotOk, ExportFilter::ErrorOrUnmatched,
          ExportFilter::PartlyOk, ExportFilter::Ok, ExportFilter::NotSelected,
          ExportFilter::NeedsUser}) {
      for (const bool withColumns : {true, false}) {
        const std::string expect = ExplainedExportText(fixture.Explainer(), whole.Results, filter,
                                                       MatchMode::MatchAll, 1, withColumns);
        for (const int threads : {1, 2}) {
          SCOPED_TRACE("header " + std::to_string(header) + ", filter " +
                       std::to_string(static_cast<int>(filter)) + ", columns " +
                       std::to_string(withColumns) + ", threads " + std::to_string(threads));
          const AddedColumns added =
              ExplanationColumns(fixture.Explainer(), filter, MatchMode::MatchAll, withColumns);
          // One set of hooks per thread. The pieces, joined in order, must equal the text made
          // from the whole run.
          ExportRunResult run = RunExportInParts(
              book, columns, header, filter,
              std::vector<CheckRunHooks>(static_cast<std::size_t>(threads), hooks), &added);
          ASSERT_EQ(run.Outcome, RunOutcome::Completed);
          std::string joined;
          for (const std::string& piece : run.Pieces) joined += piece;
          EXPECT_EQ(Show(joined), Show(expect));
        }
        // Without the columns, every filter but the judgement's writes the plain export.
        if (!withColumns && filter != ExportFilter::NeedsUser) {
          EXPECT_EQ(Show(expect), Show(ExportText(whole.Results, filter)));
        }
      }
    }
    // The judgement's choice keeps exactly the rows judged 修正が必要 or 要確認.
    const std::string needing = Show(ExplainedExportText(fixture.Explainer(), whole.Results,
                                                         ExportFilter::NeedsUser,
                                                         MatchMode::MatchAll, 2));
    // The rows kept include 修正が必要 and never 問題なし.
    EXPECT_EQ(needing.find("問題なし"), std::string::npos);
    EXPECT_NE(needing.find("修正が必要"), std::string::npos);
  }
}

TEST(ExportColumnsTest, CodesAreJoinedBySolidus) {
  EXPECT_EQ(Show(JoinCodes({"060-0042", "064-0820"})), "060-0042／064-0820");
  // An empty list joins to an empty string, with no separator.
  EXPECT_EQ(JoinCodes({}), "");
}

TEST(BusinessCodesTest, AFileIsReadWholeOrNotAtAll) {
  test::TempDir dir;
  long line = 0;
  BusinessCodes offices;
  // An absent file is Missing, while a directory in its place is Unreadable.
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
  // A file with no lines counts as Damaged, not as loaded with no offices.
  EXPECT_EQ(offices.Load(dir / "empty.csv", line), BusinessCodes::LoadStatus::Damaged);

  test::WriteBytes(dir / "good.csv", good + "\r\n");
  // A good file loads, and only its own code is found.
  EXPECT_EQ(offices.Load(dir / "good.csv", line), BusinessCodes::LoadStatus::Loaded);
  ASSERT_NE(offices.Find("1008926"), nullptr);
  EXPECT_EQ(Show(offices.Find("1008926")->Name), "総務省");
  EXPECT_EQ(offices.Find("1008927"), nullptr);
  // The message names the file and the damaged line, and says the check goes on without business
  // codes.
  EXPECT_EQ(BusinessCodesMessage(BusinessCodes::LoadStatus::Damaged, "d/JIGYOSYO.CSV", 2),
            "事業所の個別番号のファイル「d/JIGYOSYO.CSV」の 2 行目が壊れているため、"
            "事業所の個別番号は判別せずに照合を続けます。");
}

// Only the second part of the colours is set, and only for judgements that need attention. 問題なし
// and unknown texts return nullopt, so the row's own colours stay.
TEST(ExportColumnsTest, AWorkbookPaintsTheJudgementsAsTheGridDoes) {
  const ColumnColouring column = JudgementColumnColouring();
  EXPECT_EQ(column.Header, ExplanationHeaders()[2]);
  EXPECT_EQ(column.Colour(JudgementText(Judgement::NeedsFix)),
            (CellColours{{}, Rgb{255, 199, 153}}));
  EXPECT_EQ(column.Colour(JudgementText(Judgement::NotationOnly)),
            (CellColours{{}, Rgb{214, 234, 248}}));
  // 問題なし keeps the row's colours, as does a text that is no judgement.
  EXPECT_EQ(column.Colour(JudgementText(Judgement::NoProblem)), std::nullopt);
  EXPECT_EQ(column.Colour("x"), std::nullopt);
}

}  // namespace
}  // namespace sorano
