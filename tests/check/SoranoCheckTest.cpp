// sorano-check run as users run it, on small books against the bundled sample KEN_ALL.CSV.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "settings/MatchMode.h"
#include "stringlist/CommaText.h"
#include "workbook/BookSource.h"
#include "workbook/WorkbookWriter.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::ReadBytes;
using test::Show;
using test::Sj;
using test::TempDir;
using test::WriteBytes;

using test::Outcome;

// Runs sorano-check (or `program`) with `args`.
Outcome Launch(const TempDir& dir, const std::vector<std::string>& args,
               const std::string& program = SORANO_CHECK_PROGRAM) {
  // Runs `program` in `dir` through test::RunProgram and returns its exit code and both streams.
  return test::RunProgram(dir, args, program);
}

// A book with a column-name line and one record of each verdict; its fields hold a space, a
// comma, quotes and nothing.
const char* const Book =
    "氏名,郵便番号,住所,住所2\r\n"
    "山田 太郎,100-0001,東京都千代田区千代田1-1,\r\n"
    "\"佐藤, 花子\",1000999,東京都千代田区どこか,\"ビル \"\"A\"\"\"\r\n"
    "鈴木,1600022,東京都新宿区歌舞伎町,\r\n"
    "田中,12345,,\r\n";

// The nine export columns. The book fills name, postal code, address and address 2, the other name
// and address columns stay empty, and the last two hold the converted address and the verdict.
const char* const Header =
    "氏名,氏名（２）,郵便番号,住所,住所（２),住所（３）,住所（４）,変換後住所,診断結果\r\n";
// Each row repeats the book's fields in their export columns, keeping the quoting of fields that
// hold a comma or quotes as in the book, then adds the converted address and the verdict.
const char* const OkRow =
    "山田 太郎,,100-0001,東京都千代田区千代田1-1,,,,東京都千代田区千代田,ＯＫ！\r\n";
const char* const PartlyRow =
    "\"佐藤, 花子\",,1000999,東京都千代田区どこか,\"ビル \"\"A\"\"\",,,"
    "東京都千代田区≪町域名の特定不可≫,一部を除きＯＫ！\r\n";
const char* const UnmatchedRow =
    "鈴木,,1600022,東京都新宿区歌舞伎町,,,,東京都新宿区新宿,住所アンマッチ！\r\n";
// A five-digit code converts to no address, so "？" stands in the converted-address column.
const char* const ErrorRow = "田中,,12345,,,,,？,住所変換エラー！\r\n";

class SoranoCheckTest : public testing::Test {
 protected:
  // The sample postal data goes under Dir/data, which Args passes with --data.
  void SetUp() override {
    std::filesystem::create_directories(Dir / "data");
    std::filesystem::copy_file(test::SampleKenAllPath(), Dir / "data/KEN_ALL.CSV");
    WriteBytes(BookPath, Sj(Book));
  }

  // The usual arguments for the book: its four columns, the sample data, strict matching.
  std::vector<std::string> Args(std::vector<std::string> more = {}) const {
    // All four book columns, the first line taken as column names, the sample data and strict
    // matching; `more` follows, usually ending with the book's path.
    std::vector<std::string> args = {
        "--name", "1",        "--postal", "2",          "--address", "3",  "--address2",
        "4",      "--header", "--data",   Dir / "data", "--match",   "all"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  TempDir Dir;
  const std::string BookPath = Dir / "book.csv";
};

// With --quiet, standard error stays empty and the four verdicts come in book order after the
// header.
TEST_F(SoranoCheckTest, WritesTheExportFileOfEveryVerdict) {
  const Outcome run = Launch(Dir, Args({"--quiet", BookPath}));
  EXPECT_EQ(run.Exit, 0);
  EXPECT_EQ(Show(run.Out), std::string(Header) + OkRow + PartlyRow + UnmatchedRow + ErrorRow);
  EXPECT_EQ(run.Err, "");
}

TEST_F(SoranoCheckTest, TheColumnNamesNeedNotHaveEveryColumn) {
  // The name line is no record: that it lacks the fourth column fails nothing.
  const std::string book = std::string(Book);
  // Only the first line is replaced. The rest, from its CR on, keeps the CRLF and every record, so
  // the three-column name line meets four-column records.
  WriteBytes(BookPath, Sj("氏名,郵便番号,住所" + book.substr(book.find('\r'))));
  const Outcome run = Launch(Dir, Args({"--quiet", BookPath}));
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Show(run.Out), std::string(Header) + OkRow + PartlyRow + UnmatchedRow + ErrorRow);
}

TEST_F(SoranoCheckTest, TheFilterKeepsTheRowsOfItsExportChoice) {
  struct Case {
    const char* filter;
    std::string rows;
  };
  // Combined filters keep book order, not the order they are named in: "error+unmatch" gives the
  // unmatched row first because it comes earlier in the book.
  const Case cases[] = {
      {"all", std::string(OkRow) + PartlyRow + UnmatchedRow + ErrorRow},
      {"error", ErrorRow},
      {"unmatch", UnmatchedRow},
      {"partial", PartlyRow},
      {"ok", OkRow},
      {"error+unmatch", std::string(UnmatchedRow) + ErrorRow},
      {"error+unmatch+partial", std::string(PartlyRow) + UnmatchedRow + ErrorRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const Outcome run = Launch(Dir, Args({"--quiet", "--filter", c.filter, BookPath}));
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(Show(run.Out), Header + c.rows);
  }
}

// With a BOM on the book, the output starts with a BOM too.
TEST_F(SoranoCheckTest, ReadsUtf8WithAMarkAndWritesUtf8WithAMark) {
  WriteBytes(BookPath, std::string("\xEF\xBB\xBF") + Book);
  const Outcome run = Launch(Dir, Args({"--quiet", "--encoding", "utf-8", BookPath}));
  EXPECT_EQ(run.Exit, 0);
  EXPECT_EQ(run.Out,
            std::string("\xEF\xBB\xBF") + Header + OkRow + PartlyRow + UnmatchedRow + ErrorRow);
}

// Without --quiet, standard error carries a count of all records and of each verdict.
TEST_F(SoranoCheckTest, SummarisesTheVerdictsOnStandardError) {
  const Outcome run = Launch(Dir, Args({BookPath}));
  EXPECT_EQ(run.Exit, 0);
  EXPECT_NE(
      run.Err.find("4 件（住所変換エラー！ 1、住所アンマッチ！ 1、一部を除きＯＫ！ 1、ＯＫ！ 1）"),
      std::string::npos)
      << run.Err;
}

// The book is written as it is in the source, not through Sj, so it reaches the program as UTF-8
// without a BOM.
TEST_F(SoranoCheckTest, ReadsUtf8WithoutAMarkAndSaysWhichEncodingItRead) {
  WriteBytes(BookPath, Book);
  const Outcome run = Launch(Dir, Args({BookPath}));
  EXPECT_EQ(run.Exit, 0);
  EXPECT_EQ(Show(run.Out), std::string(Header) + OkRow + PartlyRow + UnmatchedRow + ErrorRow);
  EXPECT_NE(run.Err.find("住所録の文字コード：UTF-8（BOMなし）\n"), std::string::npos) << run.Err;
  // --quiet drops the encoding note but not a single row of standard output.
  const Outcome quiet = Launch(Dir, Args({"--quiet", BookPath}));
  EXPECT_EQ(quiet.Out, run.Out);
  EXPECT_EQ(quiet.Err, "");
  WriteBytes(BookPath, Sj(Book));
  EXPECT_NE(Launch(Dir, Args({BookPath})).Err.find("住所録の文字コード：シフトJIS\n"),
            std::string::npos);
}

// Each mistake gives one line on standard error even under --quiet, and never alters the rows
// written.
TEST_F(SoranoCheckTest, WarnsOfTheBooksMistakesOnceEachAndChangesNoVerdict) {
  WriteBytes(
      Dir / "noprefecture.csv",
      Sj("氏名,郵便番号,住所\r\n山田,100-0001,千代田区千代田\r\n鈴木,1600022,新宿区新宿\r\n"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> said;  // one line each, in this order
  };
  // A good book and the skip-prefecture run must say nothing at all.
  const Case cases[] = {
      {"the postal and address columns swapped",
       {"--postal", "3", "--address", "2", "--header", BookPath},
       {"7 桁の郵便番号は 2 列目にあるようです（今は「住所」の列です）"}},
      {"column names checked as a record",
       {"--postal", "2", "--address", "3", BookPath},
       {"1 行目の郵便番号の欄「郵便番号」には数字がなく、列名のようです。1 行目が列名なら "
        "--header"}},
      {"addresses without their prefecture under the strict setting",
       {"--postal", "2", "--address", "3", "--header", Dir / "noprefecture.csv"},
       {"住所の 100 % に都道府県名がありません", "--match skip-prefecture"}},
      {"the same without comparing the prefecture",
       {"--postal", "2", "--address", "3", "--header", "--match", "skip-prefecture",
        Dir / "noprefecture.csv"},
       {}},
      {"a good book", Args({BookPath}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--quiet", "--data", Dir / "data"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Strict matching is put in front unless the case names its own --match.
    if (std::find(args.begin(), args.end(), "--match") == args.end()) {
      args.insert(args.begin(), {"--match", "all"});
    }
    const Outcome run = Launch(Dir, args);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    // The parts of a message are looked for in order, each search starting where the previous one
    // was found.
    std::size_t at = 0;
    for (const std::string& said : c.said) {
      at = run.Err.find(said, at);
      EXPECT_NE(at, std::string::npos) << said << "\n" << run.Err;
    }
    // At most one line: a message given in two parts must share that single line.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), c.said.empty() ? 0 : 1) << run.Err;
    // The verdicts are those of the same run without any warning.
    std::vector<std::string> without = args;
    // Dropping --quiet must leave standard output as it was.
    without.erase(std::find(without.begin(), without.end(), "--quiet"));
    EXPECT_EQ(Launch(Dir, without).Out, run.Out);
  }
}

// --help writes to standard output alone and exits 0.
TEST_F(SoranoCheckTest, HelpSaysWhatABookMayBeAndHowToReadTheResult) {
  const Outcome help = Launch(Dir, {"--help"});
  EXPECT_EQ(help.Exit, 0);
  EXPECT_EQ(help.Err, "");
  for (const char* said :
       {"例: sorano-check", "BOM 付きの UTF-8 か UTF-16", "BOM の\nない UTF-8",
        "iconv -f CP932 -t UTF-8", "--encoding utf-8", "~/.local/share/sorano/data",
        "share/sorano/data", "JIGYOSYO.CSV", "--header なしで 1 行目が列名らしい"}) {
    EXPECT_NE(help.Out.find(said), std::string::npos) << said;
  }
}

TEST_F(SoranoCheckTest, WritesANewFileAndNeverOverwritesOne) {
  const std::string output = Dir / "result.csv";
  EXPECT_EQ(Launch(Dir, Args({"--quiet", "-o", output, BookPath})).Exit, 0);
  EXPECT_EQ(Show(ReadBytes(output)),
            std::string(Header) + OkRow + PartlyRow + UnmatchedRow + ErrorRow);
  // The file now exists with content of its own. A second run, given the long option name, must
  // exit 1, name the file and leave "mine" in it.
  WriteBytes(output, "mine");
  const Outcome again = Launch(Dir, Args({"--quiet", "--output", output, BookPath}));
  EXPECT_EQ(again.Exit, 1);
  EXPECT_NE(again.Err.find(output), std::string::npos);
  EXPECT_EQ(ReadBytes(output), "mine");
}

// Each kind of failure has its own exit code. Argument mistakes give 1, a book that cannot be read
// gives 2, postal data that cannot be read gives 3, and a record lacking a chosen column gives 4.
TEST_F(SoranoCheckTest, EachFailureHasItsExitCodeAndLeavesNoOutput) {
  WriteBytes(Dir / "empty.csv", "");
  WriteBytes(Dir / "breaks.csv", "\r\n\r\n\n");
  // The second record, "鈴木,1600022", has no third or fourth field, and the address column is 3.
  WriteBytes(Dir / "short.csv",
             Sj("氏名,郵便番号,住所,住所2\r\n山田,1000001,東京都,\r\n鈴木,1600022\r\n"));
  // The short record is line 5 of the file but line 3 of the prepared book.
  WriteBytes(Dir / "shifted.csv",
             Sj("氏名,郵便番号,住所,住所2\r\n\"山田\r\n太郎\",1000001,東京都,\r\n"
                "\r\n鈴木,1600022\r\n"));
  // A folder named like a book, to be refused as a book that cannot be read.
  std::filesystem::create_directories(Dir / "folder.csv");
  std::filesystem::create_directories(Dir / "nodata");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::string message;  // a part of the message on standard error
  };
  const Case cases[] = {
      {"no postal column", {"--name", "1", BookPath}, 1, "--postal"},
      {"an unknown option", {"--postal", "2", "--colour", "red", BookPath}, 1, "--colour"},
      {"a column that is no number", {"--postal", "x", BookPath}, 1, "--postal x"},
      {"one column for two roles", {"--postal", "2", "--address", "2", BookPath}, 1, "2 列目"},
      {"a bad filter", {"--postal", "2", "--filter", "some", BookPath}, 1, "--filter some"},
      {"an empty output name", {"-o", "", "--postal", "2", BookPath}, 1, "出力ファイル名が空"},
      {"an empty output name after =", {"--output=", "--postal", "2", BookPath}, 1, "--output："},
      {"an output folder that does not exist",
       {"-o", Dir / "none/out.csv", "--postal", "2", BookPath},
       1,
       "none/out.csv"},
      {"a missing book", Args({Dir / "none.csv"}), 2, "none.csv"},
      {"a folder", Args({Dir / "folder.csv"}), 2, "folder.csv"},
      {"an empty book", Args({Dir / "empty.csv"}), 2, "空です"},
      {"a book of line breaks", Args({Dir / "breaks.csv"}), 2, "行がありません"},
      {"no postal data",
       {"--postal", "2", "--data", Dir / "nodata", "--match", "all", BookPath},
       3,
       "郵便番号データを読み込めません。ファイル「" + Dir / "nodata/KEN_ALL.CSV" +
           "」を開けません。"},
      {"a record without the selected column", Args({Dir / "short.csv"}), 4, "3 行目"},
      {"a short record after a quoted line break and an empty line", Args({Dir / "shifted.csv"}), 4,
       "住所録の 3 行目（整形後）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // Every case asks for out.csv, and the file must not exist after any failure.
    args.insert(args.begin(), {"-o", Dir / "out.csv"});
    const Outcome run = Launch(Dir, args);
    EXPECT_EQ(run.Exit, c.exit);
    EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
    // The message is exactly one line: its only newline is its last byte.
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
    EXPECT_EQ(run.Err.find("例外（"), std::string::npos) << "no exception report: " << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(std::filesystem::exists(Dir / "out.csv"));
  }
  // Only the chosen file is ever created; no temporary one stays.
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Path())) {
    // rfind with position 0 tests for a prefix: no name may begin with ".sorano".
    EXPECT_NE(entry.path().filename().string().rfind(".sorano", 0), 0u) << entry.path();
  }
}

// An installation of its own: the program beside data/ with the sample and a setting.
TEST_F(SoranoCheckTest, WithoutMatchTheInstallationsSettingDecidesAndWithItTheFileIsLeftAlone) {
  // The copied program is run with no --data, so the data it reads and the setting it stores are
  // those in app/data.
  const std::string app = Dir / "app";
  std::filesystem::create_directories(app + "/data");
  std::filesystem::copy_file(SORANO_CHECK_PROGRAM, app + "/sorano-check");
  std::filesystem::copy_file(test::SampleKenAllPath(), app + "/data/KEN_ALL.CSV");
  const std::string setup = app + "/data/setup.dat";
  const std::vector<std::string> columns = {"--quiet",   "--postal", "2",
                                            "--address", "3",        "--header"};
  auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args = columns;
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(BookPath);
    return Launch(Dir, args, app + "/sorano-check");
  };

  // With the stored setting of no matching, the record whose town differs comes out OK.
  WriteBytes(setup, StoredLine(MatchMode::MatchNone) + "\r\n");
  const Outcome stored = run({});
  EXPECT_EQ(stored.Exit, 0);
  EXPECT_NE(Show(stored.Out).find("東京都新宿区新宿,ＯＫ！"), std::string::npos)
      << Show(stored.Out);

  // A line that is no setting, but --match is given: the run matches as asked and leaves the file
  // as it was.
  WriteBytes(setup, "something else\r\n");
  const Outcome given = run({"--match", "none"});
  EXPECT_EQ(given.Exit, 0);
  EXPECT_NE(Show(given.Out).find("東京都新宿区新宿,ＯＫ！"), std::string::npos);
  EXPECT_EQ(ReadBytes(setup), "something else\r\n");

  // Read as the diagnosis reads it: a line that is no setting is replaced by the strict one.
  const Outcome repaired = run({});
  // With no --match, the bad line is read as the strict setting. The differing town is then
  // unmatched, and the strict line is written back.
  EXPECT_NE(Show(repaired.Out).find("東京都新宿区新宿,住所アンマッチ！"), std::string::npos);
  EXPECT_EQ(ReadBytes(setup), StoredLine(MatchMode::MatchAll) + "\r\n");

  // A setting file without any line cannot be read, and is not repaired: nothing is written.
  WriteBytes(setup, "");
  const std::string output = Dir / "out.csv";
  const Outcome unreadable = run({"-o", output});
  // An empty setting file stops the run with exit 3 and one line naming the file, before any
  // output is created.
  EXPECT_EQ(unreadable.Exit, 3);
  EXPECT_NE(unreadable.Err.find("data/setup.dat"), std::string::npos) << unreadable.Err;
  EXPECT_EQ(unreadable.Err.find('\n'), unreadable.Err.size() - 1) << unreadable.Err;
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(ReadBytes(setup), "");
}

}  // namespace
}  // namespace sorano

namespace sorano {
namespace {

// 5,001 copies of the four records make 20,004 records, enough to be checked in two parts. The
// small book is then run as the reference each part must repeat.
TEST_F(SoranoCheckTest, ALargeBookCheckedInTwoPartsGivesTheLinesOfOneRun) {
  // A book of 20,000 lines or more is checked in two parts at once, with --match or with the
  // stored setting read once for the run; a small book in one. The large book repeats the small
  // one's records, so its lines must be the small one's, repeated.
  const int copies = 5001;
  // The records without the name line; the large book's own name line is added once above them.
  const std::string records = std::string(Book).substr(std::string(Book).find('\n') + 1);
  std::string large = "氏名,郵便番号,住所,住所2\r\n";
  for (int k = 0; k < copies; ++k) large += records;
  const std::string largePath = Dir / "large.csv";
  WriteBytes(largePath, Sj(large));
  const std::string app = Dir / "app";
  std::filesystem::create_directories(app + "/data");
  std::filesystem::copy_file(SORANO_CHECK_PROGRAM, app + "/sorano-check");
  std::filesystem::copy_file(test::SampleKenAllPath(), app + "/data/KEN_ALL.CSV");
  const std::vector<std::string> columns = {
      "--quiet", "--name", "1", "--postal", "2", "--address", "3", "--address2", "4", "--header"};
  auto run = [&](std::vector<std::string> more, const std::string& book) {
    std::vector<std::string> args = columns;
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(book);
    return Launch(Dir, args, app + "/sorano-check");
  };
  // Keeps the small output's header line once and repeats everything after it `copies` times.
  auto repeated = [&](const std::string& small) {
    const std::size_t body = small.find('\n') + 1;
    std::string whole = small.substr(0, body);
    for (int k = 0; k < copies; ++k) whole += small.substr(body);
    return whole;
  };
  struct Case {
    const char* name;
    std::vector<std::string> more;
    MatchMode stored;
  };
  // The stored setting is one the parts could not guess: without prefectures or without matching.
  const Case cases[] = {
      {"--match", {"--match", "all"}, MatchMode::MatchNone},
      {"the stored setting", {}, MatchMode::MatchNone},
      {"the stored setting, UTF-8", {"--encoding", "utf-8"}, MatchMode::MatchSkipPrefecture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case stores its setting before both runs, so the small and large books match alike.
    WriteBytes(app + "/data/setup.dat", StoredLine(c.stored) + "\r\n");
    const Outcome small = run(c.more, BookPath);
    const Outcome parts = run(c.more, largePath);
    ASSERT_EQ(small.Exit, 0) << small.Err;
    ASSERT_EQ(parts.Exit, 0) << parts.Err;
    EXPECT_EQ(parts.Out, repeated(small.Out));
    // One header line plus 4 × 5,001 rows = 20,005 lines.
    EXPECT_EQ(std::count(parts.Out.begin(), parts.Out.end(), '\n'), 1 + 4 * copies);
  }
  // The run with the stored setting matched every record with it.
  WriteBytes(app + "/data/setup.dat", StoredLine(MatchMode::MatchNone) + "\r\n");
  // Under the no-matching setting, no record of the small book is unmatched.
  EXPECT_EQ(Show(run({}, BookPath).Out).find("住所アンマッチ！"), std::string::npos);

  // The parts' lines are written in pieces to a file, as one run writes them.
  const std::string output = Dir / "parts.csv";
  const Outcome file = run({"-o", output}, largePath);
  ASSERT_EQ(file.Exit, 0) << file.Err;
  // The file written with -o must equal byte for byte what standard output gets.
  EXPECT_EQ(ReadBytes(output), run({}, largePath).Out);

  // A short record in the second part is told as in one run: the line of the prepared book.
  WriteBytes(largePath, Sj(large + "short\r\n"));
  const Outcome shortParts = run({}, largePath);
  EXPECT_EQ(shortParts.Exit, 4);
  std::string where = "住所録の ";
  where += std::to_string(2 + 4 * copies);
  where += " 行目";
  EXPECT_NE(shortParts.Err.find(where), std::string::npos) << shortParts.Err;
  EXPECT_TRUE(shortParts.Out.empty());
}

TEST_F(SoranoCheckTest, ExplainAddsTheExplanationTheSuggestedCodesAndTheJudgementToEveryLine) {
  WriteBytes(BookPath, Sj("氏名,郵便番号,住所,住所2\r\n"
                          "山田,600042,北海道札幌市中央区大通西1丁目,\r\n"
                          "総務,1008926,東京都千代田区霞が関2-1-2,\r\n"
                          "鈴木,1600022,東京都新宿区歌舞伎町,\r\n"
                          "佐藤,100-0001,東京都千代田区千代田1-1,\r\n"));
  WriteBytes(Dir / "data/JIGYOSYO.CSV",
             Sj("13101,\"ｿｳﾑｼｮｳ\",\"総務省\",\"東京都\",\"千代田区\",\"霞が関\",\"２丁目１－２\","
                "\"1008926\",\"100  \",\"銀座\",0,0,0\r\n"));
  // The three explanation columns go in before the header's closing CRLF, hence the length minus
  // 2.
  const std::string header =
      std::string(Header).insert(std::strlen(Header) - 2, ",説明,候補,判定");
  const std::string lostZero =
      "山田,,600042,北海道札幌市中央区大通西1丁目,,,,？,住所変換エラー！,"
      "先頭の「0」が欠けています（表計算ソフトが数値として扱うと起きます）。"
      "060-0042 なら住所と一致します。,060-0042,修正が必要\r\n";
  const std::string unmatched =
      "鈴木,,1600022,東京都新宿区歌舞伎町,,,,東京都新宿区新宿,住所アンマッチ！,"
      "町域が違います（郵便番号は「東京都新宿区新宿」、住所は「東京都新宿区歌舞伎町」）。,,"
      "要確認\r\n";
  const std::string ok =
      "佐藤,,100-0001,東京都千代田区千代田1-1,,,,東京都千代田区千代田,ＯＫ！,,,問題なし\r\n";

  const Outcome run = Launch(Dir, Args({"--quiet", "--explain", BookPath}));
  EXPECT_EQ(run.Exit, 0);
  EXPECT_EQ(run.Err, "");
  // A code found in the offices' file keeps its error verdict but is judged no problem, the
  // explanation naming the office.
  EXPECT_EQ(Show(run.Out), header + lostZero +
                               "総務,,1008926,東京都千代田区霞が関2-1-2,,,,？,住所変換エラー！,"
                               "事業所の個別番号です（総務省：東京都千代田区霞が関２丁目１－２）。"
                               "住所はこの事業所の所在地と一致します。,,問題なし（事業所の番号）\r\n" +
                               unmatched + ok);

  // The records that need the user, with and without the explanation.
  const Outcome action = Launch(Dir, Args({"--quiet", "--explain", "--filter", "action", BookPath}));
  EXPECT_EQ(action.Exit, 0);
  EXPECT_EQ(Show(action.Out), header + lostZero + unmatched);
  const Outcome actionPlain = Launch(Dir, Args({"--quiet", "--filter", "action", BookPath}));
  EXPECT_EQ(actionPlain.Exit, 0);
  EXPECT_EQ(Show(actionPlain.Out),
            std::string(Header) + "山田,,600042,北海道札幌市中央区大通西1丁目,,,,？,住所変換エラー！\r\n" +
                "鈴木,,1600022,東京都新宿区歌舞伎町,,,,東京都新宿区新宿,住所アンマッチ！\r\n");

  // Without the offices' file one line says so, and the check goes on.
  std::filesystem::remove(Dir / "data/JIGYOSYO.CSV");
  const Outcome without = Launch(Dir, Args({"--quiet", "--explain", BookPath}));
  EXPECT_EQ(without.Exit, 0);
  EXPECT_EQ(without.Err,
            "sorano-check: 事業所の個別番号のファイル「" + Dir / "data/JIGYOSYO.CSV" +
                "」がないため、事業所の個別番号は判別せずに照合を続けます。"
                "日本郵便のホームページから事業所の個別郵便番号のデータ"
                "（jigyosyo.zip）を入手し、メニューの「ヘルプ」→「郵便番号データの"
                "更新」か sorano-data install jigyosyo.zip で入れると判別できます。\n");
  EXPECT_NE(Show(without.Out).find("郵便番号 100-8926 はありません。,,要確認\r\n"),
            std::string::npos);

  // Without --explain the lines are those of the export.
  const Outcome plain = Launch(Dir, Args({"--quiet", BookPath}));
  // Without --explain the header is the plain export header and no explanation column appears.
  EXPECT_EQ(Show(plain.Out).substr(0, std::strlen(Header)), Header);
  EXPECT_EQ(Show(plain.Out).find("説明"), std::string::npos);
}

}  // namespace
}  // namespace sorano

namespace sorano {
namespace {

// The names in `folder` that are hidden temporary files of a write.
std::vector<std::string> TemporaryFiles(const TempDir& folder) {
  // Lists the names in the folder that begin with ".sorano".
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".sorano", 0) == 0) names.push_back(name);
  }
  return names;
}

// A file size limit stops the write partway. The run must report it, remove the unfinished output
// and leave no temporary file.
TEST_F(SoranoCheckTest, AFileSizeLimitFailsTheWriteInJapaneseAndLeavesNothing) {
  std::string large = "氏名,郵便番号,住所,住所2\r\n";
  // A hundred records make a result well past the 1,024-byte limit, while the one-line message
  // still fits.
  for (int k = 0; k < 100; ++k) large += "山田,1000001,東京都千代田区千代田,\r\n";
  WriteBytes(BookPath, Sj(large));
  const std::string output = Dir / "out.csv";
  // Two blocks of 512 bytes: room for the messages, not for the result.
  std::vector<std::string> args = {"-c", "ulimit -f 2 && exec \"$0\" \"$@\"", SORANO_CHECK_PROGRAM};
  for (const std::string& a : Args({"--quiet", "-o", output, BookPath})) args.push_back(a);
  const Outcome run = Launch(Dir, args, "/bin/sh");
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(
      run.Err.find("出力ファイル「" + output + "」を作成できません。ファイルが大きすぎます。"),
      std::string::npos)
      << run.Err;
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(TemporaryFiles(Dir), std::vector<std::string>{});
}

TEST_F(SoranoCheckTest, OutputErrorsAreToldInJapanese) {
  // A single name of 300 characters, longer than the 255 bytes common filesystems allow for one
  // name.
  const std::string output = Dir / std::string(300, 'x');
  const Outcome run = Launch(Dir, Args({"--quiet", "-o", output, BookPath}));
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("を作成できません。パスが長すぎます。"), std::string::npos) << run.Err;
  EXPECT_EQ(TemporaryFiles(Dir), std::vector<std::string>{});
}

TEST_F(SoranoCheckTest, PostalDataThatIsNoRegularFileIsRefused) {
  const std::string data = Dir / "fifo-data";
  std::filesystem::create_directories(data);
  // A named pipe stands where KEN_ALL.CSV is looked for; the run must refuse it with exit 3
  // instead of reading it.
  ASSERT_EQ(::mkfifo((data + "/KEN_ALL.CSV").c_str(), 0600), 0);
  std::vector<std::string> args = Args({"--quiet", BookPath});
  *std::find(args.begin(), args.end(), Dir / "data") = data;
  const Outcome run = Launch(Dir, args);
  EXPECT_EQ(run.Exit, 3);
  EXPECT_NE(run.Err.find("郵便番号データを読み込めません。ファイル「" + data +
                         "/KEN_ALL.CSV」を開けません。通常のファイルではありません。"),
            std::string::npos)
      << run.Err;
  EXPECT_EQ(run.Out, "");
}

TEST_F(SoranoCheckTest, PostalDataThatLooksDamagedIsRefusedNamingItsLine) {
  const std::string sample = ReadBytes(test::SampleKenAllPath());
  // The number of newlines is the sample's last line number, as long as the sample ends with a
  // line break.
  const std::size_t lastLine = std::count(sample.begin(), sample.end(), '\n');
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty", "", "には行が 1 行もありません。"},
      {"only a byte-order mark", "\xEF\xBB\xBF", "には行が 1 行もありません。"},
      {"cut inside its last line", sample.substr(0, sample.size() - 30),
       "の " + std::to_string(lastLine) + " 行目が改行で終わっていません"},
      {"an empty line at the end", sample + "\r\n",
       "の " + std::to_string(lastLine + 1) + " 行目には項目が 0 個しかありません"},
  };
  const std::string data = Dir / "damaged";
  std::filesystem::create_directories(data);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(data + "/KEN_ALL.CSV", c.bytes);
    // -o is given so each case also proves that no output file is created.
    std::vector<std::string> args = Args({"-o", Dir / "out.csv", BookPath});
    *std::find(args.begin(), args.end(), Dir / "data") = data;
    const Outcome run = Launch(Dir, args);
    EXPECT_EQ(run.Exit, 3);
    EXPECT_NE(run.Err.find("郵便番号データを読み込めません。ファイル「" + data + "/KEN_ALL.CSV」" +
                           c.message),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / "out.csv"));
  }
}

TEST_F(SoranoCheckTest, ASignalStopsACheckThatWaitsForItsBook) {
  // A book that is a pipe nobody writes: the check waits for it until told to stop.
  const std::string fifo = Dir / "book.fifo";
  // A named pipe with no writer, so the check blocks while opening its book.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // The program is started without waiting for it; its streams are then read from the files
    // stdout and stderr in Dir.
    const int pid = test::StartCaughtProgram(Dir, Args({"--quiet", "-o", Dir / "out.csv", fifo}),
                                             SORANO_CHECK_PROGRAM);
    ASSERT_GT(pid, 0);
    // Opening the pipe's other end without waiting works once the check has opened its end.
    int writer = -1;
    // Opening a pipe write-only without blocking fails until some reader has it open. Retrying
    // every 10 ms therefore waits until the check is inside its open, for at most GuardSeconds.
    for (int tries = 0; tries < test::GuardSeconds * 100 && writer < 0; ++tries) {
      writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) ::usleep(10000);
    }
    ASSERT_GE(writer, 0);
    ::kill(pid, signal);
    // The expected status is 128 plus the signal number, for example 130 for SIGINT (2).
    EXPECT_EQ(test::WaitGuarded(pid), 128 + signal);
    ::close(writer);
    const std::string err = ReadBytes(Dir / "stderr");
    EXPECT_NE(err.find("中断しました。結果は書き出していません。"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(Dir / "stdout"), "");
    EXPECT_FALSE(std::filesystem::exists(Dir / "out.csv"));
  }
}


// Path of a workbook fixture in the source tree.
std::string Fixture(const std::string& name) {
  return std::string(SORANO_SOURCE_DIR) + "/tests/workbook/fixtures/" + name;
}

// The book as the sheet "名簿" of the workbook fixture holds it, written as CSV.
const char* const FixtureAsCsv =
    "氏名,郵便番号,住所,住所2,登録日,会員,宛名,金額\r\n"
    "山田 太郎,1000001,東京都千代田区千代田1-1,,2024/5/1,1,山田 太郎様,\"1,234.50\"\r\n"
    "\"佐藤, \"\"花子\"\"\",060-0042,北海道札幌市中央区大通西1,,令和1年5月1日,0,3,TRUE\r\n"
    "鈴木,1600022,東京都新宿区歌舞伎町,,,,,\r\n"
    "?田,1000999,東京都千代田区どこか,,,,,\r\n";

TEST_F(SoranoCheckTest, AWorkbookIsCheckedAsTheSameBookInCsvWouldBe) {
  // The CSV book holding the same rows as the fixture's first sheet gives the output both workbook
  // runs are compared with.
  WriteBytes(BookPath, Sj(FixtureAsCsv));
  const Outcome csv = Launch(Dir, Args({"--quiet", BookPath}));
  ASSERT_EQ(csv.Exit, 0) << csv.Err;
  // Named .csv or not: the content decides.
  std::filesystem::copy_file(Fixture("formats.xlsx"), Dir / "book-xlsx.csv");
  for (const std::string& book : {Fixture("formats.xlsx"), Dir / "book-xlsx.csv"}) {
    SCOPED_TRACE(book);
    const Outcome run = Launch(Dir, Args({"--quiet", book}));
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, csv.Out);
  }
  // The second sheet is chosen by name with only a postal column, so its record's other fields
  // stay empty in the export.
  const Outcome second = Launch(Dir, {"--postal", "2", "--data", Dir / "data", "--match", "all",
                                      "--quiet", "--sheet", "予備", Fixture("formats.xlsx")});
  EXPECT_EQ(second.Exit, 0) << second.Err;
  EXPECT_NE(Show(second.Out).find("\r\n,,8100001,,,,,福岡県福岡市中央区天神,住所アンマッチ！\r\n"),
            std::string::npos)
      << Show(second.Out);
}

// Writes the --explain rows as a workbook whose first sheet holds the same fields as the CSV
// export, line for line.
TEST_F(SoranoCheckTest, WritesTheSameRowsAsAWorkbookTheSafeWay) {
  const Outcome csv = Launch(Dir, Args({"--quiet", "--explain", BookPath}));
  ASSERT_EQ(csv.Exit, 0);
  const std::string output = Dir / "result.XLSX";
  const Outcome run = Launch(Dir, Args({"--quiet", "--explain", "-o", output, BookPath}));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  const LoadedBook back = LoadWorkbookBytes(ReadBytes(output));
  ASSERT_EQ(back.Load.Status, BookLoadStatus::Loaded);
  EXPECT_EQ(Show(back.Sheets.at(0)), "１．すべて");
  // Field for field the CSV export.
  std::vector<std::string_view> fields;
  std::vector<std::string> unquoted;
  int line = 0;
  // Walks the CSV export one CRLF line at a time. Each line split by SplitExportLine must equal
  // the matching workbook line split by SplitCommaText, and end + 2 steps past the CRLF.
  for (std::size_t start = 0; start < csv.Out.size(); ++line) {
    const std::size_t end = csv.Out.find("\r\n", start);
    SplitExportLine(std::string_view(csv.Out).substr(start, end - start), fields, unquoted);
    ASSERT_LT(line, back.Load.Book.Count());
    EXPECT_EQ(SplitCommaText(back.Load.Book.Line(line)),
              std::vector<std::string>(fields.begin(), fields.end()))
        << line;
    start = end + 2;
  }
  // The workbook must hold no line beyond those of the CSV export.
  EXPECT_EQ(line, back.Load.Book.Count());
  // --format decides over the name; no hidden file stays behind.
  const Outcome asked =
      Launch(Dir, Args({"--quiet", "--format", "xlsx", "-o", Dir / "r.bin", BookPath}));
  EXPECT_EQ(asked.Exit, 0);
  // --format xlsx wins over the .bin name; the file starts with "PK", the mark of a ZIP archive,
  // as an .xlsx file is.
  EXPECT_TRUE(ReadBytes(Dir / "r.bin").starts_with("PK"));
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".sorano-")) << entry.path();
  }
  // Never over a file that is there.
  WriteBytes(Dir / "mine.xlsx", "mine");
  // As with CSV, an existing file under the output name makes the run exit 1 and stay untouched.
  EXPECT_EQ(Launch(Dir, Args({"--quiet", "-o", Dir / "mine.xlsx", BookPath})).Exit, 1);
  EXPECT_EQ(ReadBytes(Dir / "mine.xlsx"), "mine");
}

// Each workbook mistake gives its exit code and message with nothing on standard output. A missing
// sheet lists the sheets there are, and an empty sheet or an .xls book gives exit 2.
TEST_F(SoranoCheckTest, WorkbookMistakesAreToldInJapaneseWithTheirExitCodes) {
  const struct {
    const char* Name;
    std::vector<std::string> More;
    int Exit;
    const char* Words;
  } cases[] = {
      {"no such sheet", {"--sheet", "ない", Fixture("formats.xlsx")}, 1,
       "--sheet：ブックにシート「ない」はありません（シート：「名簿」「予備」「空」）。"},
      {"no such number", {"--sheet", "4", Fixture("formats.xlsx")}, 1, "「名簿」「予備」「空」"},
      {"a sheet of a CSV book", {"--sheet", "1", BookPath}, 1, "CSV ファイルです"},
      {"a sheet without values", {"--sheet", "空", Fixture("formats.xlsx")}, 2,
       "住所録を読み込めません。シート「空」には値の入ったセルがありません。"},
      {"Excel 97-2003", {Fixture("formats.xls")}, 2,
       "Excel 97-2003 形式のブック（.xls）は読み込めません"},
      {"an encoding for a workbook", {"--encoding", "utf-8", "-o", Dir / "x.xlsx", BookPath}, 1,
       "--encoding は CSV の書き出しにだけ指定できます"},
      {"an unknown format", {"--format", "ods", BookPath}, 1, "csv か xlsx を指定してください"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome run = Launch(Dir, Args(c.More));
    EXPECT_EQ(run.Exit, c.Exit);
    EXPECT_NE(run.Err.find(c.Words), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
  }
}

}  // namespace
}  // namespace sorano
