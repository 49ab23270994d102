// sorano-check --fix run as users run it: the corrected copy and its change list beside the
// untouched book, the book checked again, and every way the command refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Outcome;
using test::ReadBytes;
using test::Show;
using test::Sj;
using test::TempDir;
using test::WriteBytes;

// A record whose code lost its leading zero (a sure suggestion, written as the record wrote it),
// one whose town differs (to check, left alone), one that fits, and a name over two lines.
const char* const Book =
    "氏名,郵便番号,住所\r\n"
    "山田,〒600042,北海道札幌市中央区大通西1丁目\r\n"
    "鈴木,1600022,東京都新宿区歌舞伎町\r\n"
    "佐藤,\"100-0001\",東京都千代田区千代田1-1\r\n"
    "\r\n"
    "\"伊藤\r\n花子\",600042,北海道札幌市中央区大通西1丁目\r\n";

// The book as the corrected copy must hold it. Only the two sure suggestions are applied: the lost
// leading 0 is restored, and a 〒 prefix is kept as the record wrote it. The quoted code, the empty
// line and the two-line name stay byte for byte.
const char* const Fixed =
    "氏名,郵便番号,住所\r\n"
    "山田,〒0600042,北海道札幌市中央区大通西1丁目\r\n"
    "鈴木,1600022,東京都新宿区歌舞伎町\r\n"
    "佐藤,\"100-0001\",東京都千代田区千代田1-1\r\n"
    "\r\n"
    "\"伊藤\r\n花子\",0600042,北海道札幌市中央区大通西1丁目\r\n";

// The explanation each line of the change list carries for a restored leading zero; it is joined
// with the expected list lines below.
const char* const Reason =
    "先頭の「0」が欠けています（表計算ソフトが数値として扱うと起きます）。"
    "060-0042 なら住所と一致します。";

// Each test gets sample postal data, an offices' file with one record, and the book alone in its
// own folder, so Names() shows exactly what a run adds there.
class SoranoCheckFixTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Dir / "data");
    std::filesystem::copy_file(test::SampleKenAllPath(), Dir / "data/KEN_ALL.CSV");
    WriteBytes(Dir / "data/JIGYOSYO.CSV",
               Sj("13101,\"ｿｳﾑｼｮｳ\",\"総務省\",\"東京都\",\"千代田区\",\"霞が関\",\"２丁目１－２\","
                  "\"1008926\",\"100  \",\"銀座\",0,0,0\r\n"));
    std::filesystem::create_directories(Books);
    WriteBytes(BookPath, Sj(Book));
  }

  // Passes the book's three columns, the name line, the sample data and strict matching, then
  // `more`; callers put the book's path last in `more`.
  Outcome Launch(std::vector<std::string> more) const {
    std::vector<std::string> args = {"--name",     "1",       "--postal", "2",
                                     "--address",  "3",       "--header", "--data",
                                     Dir / "data", "--match", "all"};
    args.insert(args.end(), more.begin(), more.end());
    return test::RunProgram(Dir, args, SORANO_CHECK_PROGRAM);
  }

  // The names in the book's folder, hidden ones too.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // directory_iterator also lists names starting with a dot, so a temporary file left by a write
    // would show here.
    for (const auto& entry : std::filesystem::directory_iterator(Books)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir Dir;
  // The book's folder, apart from the files of the run.
  const std::string Books = Dir / "books";
  const std::string BookPath = Books + "/book.csv";
};

// Without --fix-log, the change list is named after the corrected copy with a suffix, in the same
// folder.
TEST_F(SoranoCheckFixTest, WritesTheCorrectedCopyAndItsChangeListAndSaysHowMany) {
  const std::string fixed = Books + "/book_修正済み.csv";
  const std::string list = Books + "/book_修正済み_変更一覧.csv";
  const Outcome run = Launch({"--fix", fixed, BookPath});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  // The count of 2 is the two records whose code lost its zero; the record whose town differs is
  // only to check and is not counted.
  EXPECT_EQ(run.Out, "2 件の郵便番号を確実な候補に書き換えて「" + fixed +
                         "」に保存しました（変更一覧「" + list + "」）。\n");
  EXPECT_EQ(run.Err, "sorano-check: 住所録の文字コード：シフトJIS\n");
  // The book itself stays byte for byte as written.
  EXPECT_EQ(ReadBytes(BookPath), Sj(Book));
  EXPECT_EQ(Show(ReadBytes(fixed)), Fixed);
  EXPECT_EQ(Show(ReadBytes(list)), std::string("行,氏名,旧郵便番号,新郵便番号,理由,決定\r\n") +
                                       "2,山田,〒600042,〒0600042," + Reason + ",確実な候補\r\n" +
                                       "6,伊藤花子,600042,0600042," + Reason + ",確実な候補\r\n");

  // Checked again, the records changed need no fix and the others read as before.
  const Outcome before = Launch({"--quiet", "--explain", BookPath});
  // The corrected copy is checked with --explain so each line ends with its judgement, which is
  // then compared with the book's.
  const Outcome after = Launch({"--quiet", "--explain", fixed});
  ASSERT_EQ(after.Exit, 0) << after.Err;
  const std::string was = Show(before.Out), now = Show(after.Out);
  EXPECT_NE(was.find(",修正が必要\r\n"), std::string::npos) << was;
  EXPECT_EQ(now.find(",修正が必要\r\n"), std::string::npos) << now;
  // Records left alone must give the same whole line before and after, from the name up to the
  // line break.
  for (const char* line : {"鈴木,,1600022,", "佐藤,,100-0001,"}) {
    const std::size_t a = was.find(line), b = now.find(line);
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(now.substr(b, now.find('\n', b) - b), was.substr(a, was.find('\n', a) - a));
  }
  // The restored record now reads through to its address instead of failing.
  EXPECT_NE(now.find("山田,,〒0600042,北海道札幌市中央区大通西1丁目,,,,北海道札幌市中央区大通西"),
            std::string::npos)
      << now;
}

// With --quiet the run writes nothing to either stream, and the list goes to the --fix-log path.
// The folder then holds only the book and the two named files.
TEST_F(SoranoCheckFixTest, QuietSaysNothingAndTheListGoesWhereItIsAsked) {
  const Outcome run =
      Launch({"--quiet", "--fix", Books + "/fixed.csv", "--fix-log", Books + "/log.txt", BookPath});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.csv", "fixed.csv", "log.txt"}));
  EXPECT_EQ(Show(ReadBytes(Books + "/fixed.csv")), Fixed);
}

// Every refusal exits 1 with a reason on standard error, and leaves the folder holding only the
// unchanged book.
TEST_F(SoranoCheckFixTest, RefusesWithAReasonAndWritesNothing) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;  // "@" stands for the folder
    int Exit;
    const char* Says;
  };
  const Case cases[] = {
      {"the copy's name taken",
       {"--fix", "@/book.csv"},
       1,
       "book.csv」は既にあります。上書きはしません。"},
      {"the list's name taken",
       {"--fix", "@/out.csv", "--fix-log", "@/book.csv"},
       1,
       "book.csv」は既にあります。上書きはしません。"},
      {"the copy and the list the same file",
       {"--fix", "@/out.csv", "--fix-log", "@/out.csv"},
       1,
       "out.csv」は既にあります。"},
      {"a folder that is not there", {"--fix", "@/gone/out.csv"}, 1, "のフォルダーがありません。"},
      {"a list without a copy", {"--fix-log", "@/log.csv"}, 1, "--fix-log は --fix と一緒に"},
      {"a result asked as well",
       {"--fix", "@/out.csv", "-o", "@/result.csv"},
       1,
       "--fix は結果の書き出し"},
      {"explanations asked as well",
       {"--fix", "@/out.csv", "--explain"},
       1,
       "--fix は結果の書き出し"},
      {"an empty name", {"--fix", ""}, 1, "--fix：ファイル名が空です。"},
  };
  // The book's path is added last, after each case's own arguments.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args;
    for (std::string arg : c.Args) {
      // A leading "@" becomes the books' folder, so "@/out.csv" names out.csv beside the book.
      if (arg.starts_with("@")) arg = Books + arg.substr(1);
      args.push_back(arg);
    }
    args.push_back(BookPath);
    const Outcome run = Launch(args);
    EXPECT_EQ(run.Exit, c.Exit);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"book.csv"}));
    EXPECT_EQ(ReadBytes(BookPath), Sj(Book));
  }
}

// A workbook given to --fix is refused with exit 1 and its own message. Only the copied workbook
// joins the book in the folder.
TEST_F(SoranoCheckFixTest, AWorkbookIsNotFixedForNow) {
  const std::string workbook = Books + "/book.xlsx";
  std::filesystem::copy_file(
      std::string(SORANO_SOURCE_DIR) + "/tests/workbook/fixtures/formats.xlsx", workbook);
  const Outcome run = Launch({"--fix", Books + "/out.csv", workbook});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("住所録「" + workbook +
                         "」は Excel ブックのため、修正した住所録は保存できません。"),
            std::string::npos)
      << run.Err;
  EXPECT_EQ(Names(), (std::vector<std::string>{"book.csv", "book.xlsx"}));
}

}  // namespace
}  // namespace sorano
