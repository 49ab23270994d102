// The results workbook: the CSV export's rows and fields as text cells, coloured by verdict and
// by any colouring a column brings, read back by our reader and by openpyxl.

#include <gtest/gtest.h>

#include <sstream>

#include "run/Export.h"
#include "stringlist/CommaText.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"
#include "workbook/BookSource.h"
#include "workbook/WorkbookWriter.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

// An explained export of one row of each verdict: fields with a comma, a quote, spaces, a
// leading zero, nothing at all.
const char* const ExportUtf8 =
    "氏名,氏名（２）,郵便番号,住所,住所（２),住所（３）,住所（４）,変換後住所,診断結果,説明,候補\r\n"
    "山田 太郎,,0600042,北海道札幌市中央区大通西1,,,,北海道札幌市中央区大通西,ＯＫ！,,\r\n"
    "\"佐藤, 花子\",,1000999,東京都千代田区どこか,\"ビル \"\"A\"\"\",,,"
    "東京都千代田区≪町域名の特定不可≫,一部を除きＯＫ！,町域名を特定できません,\r\n"
    "鈴木,,1600022,東京都新宿区歌舞伎町,,,,東京都新宿区新宿,住所アンマッチ！,町域が違います,"
    "160-0021\r\n"
    "田中,,12345,,,,,？,住所変換エラー！,7 桁ではありません,\r\n";

// Splits the UTF-8 export into one vector of fields per line, with the header line as row 0, so a
// test can compare what a workbook gives back with what the export wrote.
std::vector<std::vector<std::string>> ExportFields(const std::string& utf8) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string_view> fields;
  std::vector<std::string> unquoted;
  std::istringstream lines(utf8);
  for (std::string line; std::getline(lines, line);) {
    // getline splits only on '\n', so each "\r\n" line ending leaves a '\r' that would otherwise
    // become part of the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SplitExportLine(line, fields, unquoted);
    // The fields are string_views, so they are copied into strings here, before the next getline
    // replaces `line` and the next split reuses `unquoted`.
    rows.emplace_back(fields.begin(), fields.end());
  }
  return rows;
}

TEST(WorkbookWriterTest, SplitsAnExportLineAsTheExportWroteIt) {
  std::vector<std::string_view> fields;
  std::vector<std::string> unquoted;
  // Worked example: a space is kept inside a field, a quoted comma stays in its field, two commas
  // give an empty field, doubled quotes inside quotes give one quote each, and the trailing comma
  // gives a fifth, empty field.
  SplitExportLine("a b,\"c,d\",,\"\"\"q\"\"\",", fields, unquoted);
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()),
            (std::vector<std::string>{"a b", "c,d", "", "\"q\"", ""}));
}

TEST(WorkbookWriterTest, OurReaderReadsBackEveryFieldOfTheExport) {
  // The export is handed over in Shift_JIS through Sj, and the filter text becomes the sheet's
  // name, as the check on "１．すべて" below shows.
  const std::string bytes = ResultsWorkbook(Sj(ExportUtf8), ExportFilterText(ExportFilter::All),
                                            ResultColouring());
  ASSERT_TRUE(bytes.starts_with("PK"));
  const LoadedBook loaded = LoadWorkbookBytes(bytes);
  ASSERT_EQ(loaded.Load.Status, BookLoadStatus::Loaded) << Show(loaded.Load.Reason);
  ASSERT_EQ(loaded.Sheets.size(), 1u);
  EXPECT_EQ(Show(loaded.Sheets[0]), "１．すべて");
  const auto expect = ExportFields(ExportUtf8);
  // The header line and each of the four verdict rows come back as one record each, so the book
  // has five lines.
  ASSERT_EQ(loaded.Load.Book.Count(), static_cast<int>(expect.size()));
  for (int r = 0; r < loaded.Load.Book.Count(); ++r) {
    SCOPED_TRACE(r);
    std::vector<std::string> fields;
    for (const std::string& f : SplitCommaText(loaded.Load.Book.Line(r))) fields.push_back(Show(f));
    EXPECT_EQ(fields, expect[static_cast<std::size_t>(r)]);
  }
}

TEST(WorkbookWriterTest, AColumnBringsItsOwnColoursWithoutAChangeOfTheWriter) {
  // A colouring of the column "候補" by its text, as a column added later brings one.
  std::vector<ColumnColouring> columns = {
      {Sj("候補"), [](std::string_view text) -> std::optional<CellColours> {
         // An empty candidate gets no colours of its own, so such a cell keeps only what its row's
         // verdict gives it.
         if (text.empty()) return std::nullopt;
         return CellColours{Rgb{0, 0, 255}, Rgb{255, 255, 0}};
       }}};
  RowColours colours;
  std::vector<std::string_view> header, row;
  std::vector<std::string> a, b;
  const auto lines = ExportFields(ExportUtf8);
  const std::string headerLine = Sj(
      "氏名,氏名（２）,郵便番号,住所,住所（２),住所（３）,住所（４）,変換後住所,診断結果,説明,候補");
  const std::string rowLine =
      Sj("鈴木,,1600022,東京都新宿区歌舞伎町,,,,東京都新宿区新宿,住所アンマッチ！,町域が違います,160-0021");
  SplitExportLine(headerLine, header, a);
  SplitExportLine(rowLine, row, b);
  // ResultColouring returns a callable that fills `colours` from the header and the row;
  // "住所アンマッチ！" gives crimson text (220, 20, 60, which is DC143C in the later test).
  ResultColouring(columns)(header, row, colours);
  EXPECT_EQ(colours.Row.Text, (Rgb{220, 20, 60}));
  // There is one slot per header field, 11 in all; slot 10, "候補", holds "160-0021" and so takes
  // the column's colours, while slot 9 has none.
  ASSERT_EQ(colours.Columns.size(), 11u);
  EXPECT_EQ(colours.Columns[10], (CellColours{Rgb{0, 0, 255}, Rgb{255, 255, 0}}));
  EXPECT_FALSE(colours.Columns[9].has_value());
}

TEST(WorkbookWriterTest, AnotherProgramSeesTextCellsColoursAFrozenHeaderAndAFilter) {
  test::TempDir dir;
  const std::string path = dir / "results.xlsx";
  test::WriteBytes(path, ResultsWorkbook(Sj(ExportUtf8), ExportFilterText(ExportFilter::All),
                                         ResultColouring()));
  const test::Outcome run = test::RunProgram(
      dir, {std::string(SORANO_SOURCE_DIR) + "/tests/workbook/readback.py", path}, "/usr/bin/python3");
  // An exit code of 3 or -1 is taken to mean the interpreter or openpyxl is missing, so the test
  // is skipped rather than failed.
  if (run.Exit == 3 || run.Exit == -1) GTEST_SKIP() << "python3 with openpyxl is not installed";
  ASSERT_EQ(run.Exit, 0) << run.Err;
  std::istringstream out(run.Out);
  std::string line;
  std::getline(out, line);
  EXPECT_EQ(line, "sheets 1");
  std::getline(out, line);
  EXPECT_EQ(line, "sheet １．すべて");
  std::getline(out, line);
  EXPECT_EQ(line, "freeze A2");
  std::getline(out, line);
  // A1:K5 covers the 11 columns of the header and the four rows.
  EXPECT_EQ(line, "filter A1:K5");
  const auto expect = ExportFields(ExportUtf8);
  // By verdict: nothing for "ＯＫ！", grey, crimson, crimson.
  const char* const colours[] = {"-", "-", "808080", "DC143C", "DC143C"};
  for (std::size_t r = 0; r < expect.size(); ++r) {
    SCOPED_TRACE(r);
    ASSERT_TRUE(std::getline(out, line));
    std::string want;
    for (std::size_t c = 0; c < expect[r].size(); ++c) {
      // Cells are separated by tabs, so an empty field leaves two tabs side by side.
      if (c > 0) want += "\t";
      const std::string& text = expect[r][c];
      // An empty field is no cell.
      if (!text.empty()) want += text + "|" + colours[r] + "|" + (r == 0 ? "b" : "t");
    }
    EXPECT_EQ(line, want);
  }
  ASSERT_TRUE(std::getline(out, line));
  // Every column fits its longest text: the explanations' column is wider than the names'.
  std::istringstream widths(line.substr(7));
  std::vector<int> w;
  for (int x; widths >> x;) w.push_back(x);
  ASSERT_EQ(w.size(), 11u);
  EXPECT_GT(w[9], w[1]);
  // Column 7 holds the converted addresses, the longest texts in the export, so it is expected to
  // be at least 32 wide.
  EXPECT_GE(w[7], 32);
}

}  // namespace
}  // namespace sorano
