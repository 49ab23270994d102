// A book with each kind of doubtful record, fixed as sorano-check --fix and the window's "take
// every sure suggestion" fix it, and checked again: the records changed no longer need a fix,
// every other record's result is the same to the byte. Also the small rules of taking a code.

#include <gtest/gtest.h>

#include <set>

#include "ExplainFixture.h"
#include "addressbook/AddressBook.h"
#include "explain/ExplainColumns.h"
#include "fix/SureFix.h"
#include "fix/TakenCodes.h"
#include "postal/TextNormalisation.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

// Adds to the real-forms lines only those town lines it does not already hold, so the merged list
// has no line twice from the merge.
std::vector<std::string> KenAll() {
  std::vector<std::string> lines = test::RealFormsKenAll();
  const std::set<std::string> known(lines.begin(), lines.end());
  for (const std::string& line : test::TownFormsKenAll()) {
    if (!known.count(line)) lines.push_back(line);
  }
  return lines;
}

// Name, code and address of each kind of record, and whether its sure suggestion is taken.
const char* const Book =
    "氏名,郵便番号,住所\n"
    "山田,810-0001,福岡県福岡市中央区天神2-3-2\n"                 // fits
    "鈴木,〒600042,北海道札幌市中央区大通西1\n"                   // lost its leading zero
    "佐藤,５３４－００４２,大阪府大阪市都島区東野田町5-5-8\n"     // one digit changed
    "田中,,810-0001福岡県福岡市中央区天神2-3-2\n"                 // the code in the address
    "高橋,\"810-0001 810-0001\",福岡県福岡市中央区天神2-3-2\n"    // written twice
    "伊藤,100-0005,東京都千代田区丸の内2-7-2 サンプルタワー1F\n"  // a building's floor
    "渡辺,100-8926,東京都千代田区霞が関1-1\n"                     // an office's code elsewhere
    "中村,382-0000,長野県須坂市大字須坂1237-2\n"                  // a listed town
    "小林,982-0032,宮城県仙台市太白区富沢南1-2\n"                 // a longer town: to check
    "加藤,100-8926,東京都千代田区霞が関2-1-2\n"                   // the office itself
    "吉田,999-9999,どこか\n"                                      // points nowhere
    "\n"
    "\"松本\n花子\",534-0042,大阪府大阪市都島区東野田町5-5-8\n";  // a name over two lines

// The names of the records whose sure suggestion must be taken, as the result lines show them.
// 松本's two-line name appears joined.
const std::set<std::string> Fixed = {"鈴木", "佐藤", "田中", "高橋",
                                     "伊藤", "渡辺", "中村", "松本花子"};

struct Checked {
  BookLoad Load;
  CheckRunResult Run;
};

// Runs the check with the fixture's engine, not a stub, so each result line is the one the records
// really get. The columns match the fix request below.
Checked Check(test::ExplainFixture& fixture, const std::string& path) {
  Checked checked;
  checked.Load = LoadAddressBook(path);
  ColumnMap columns;
  columns[Role::Name] = 1;
  columns[Role::PostalCode] = 2;
  columns[Role::Address1] = 3;
  CheckRunHooks hooks;
  hooks.Diagnose = [&](const DiagnosisInput& input) {
    return fixture.Engine().DiagnoseAddress(input, nullptr);
  };
  checked.Run = RunCheck(checked.Load.Book, columns, true, hooks);
  return checked;
}

TEST(FixEndToEndTest, AFixedBookCheckedAgainNeedsNoFixWhereItWasChangedAndIsTheSameElsewhere) {
  test::ExplainFixture fixture(KenAll());
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  // Builds the CR LF form by replacing every "\n", including the one inside 松本's quoted name.
  std::string crlf;
  for (const char c : std::string(Book))
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Between them, the two cases cover two encodings and two line breaks from end to end.
  const Case cases[] = {{"Shift-JIS, CR LF", FromUtf8(crlf)},
                        {"UTF-8 with BOM, LF", "\xEF\xBB\xBF" + std::string(Book)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TempDir dir;
    const std::string path = dir / "book.csv";
    test::WriteBytes(path, c.Bytes);
    const Checked before = Check(fixture, path);
    ASSERT_EQ(before.Run.Outcome, RunOutcome::Completed);

    SureFixRequest request;
    request.Book = &before.Load.Book;
    request.Origin = {path, false, before.Load.Encoding, before.Load.Source};
    request.Columns[Role::Name] = 1;
    request.Columns[Role::PostalCode] = 2;
    request.Columns[Role::Address1] = 3;
    request.FirstLineHoldsNames = true;
    request.Engine = &fixture.Engine();
    request.Explainer = &fixture.Explainer();
    request.Threads = 2;
    request.FixPath = CorrectedBookPath(path);
    request.ListPath = ChangeListPath(request.FixPath);
    SureFix fix = FixWithSureCodes(request);
    ASSERT_EQ(fix.Outcome, RunOutcome::Completed);
    ASSERT_EQ(fix.Save.Status, FixSaveStatus::Saved);
    fix.Files.Keep();
    // There is one change per name in Fixed, and the book itself keeps its bytes.
    EXPECT_EQ(fix.Changes, static_cast<int>(Fixed.size()));
    EXPECT_EQ(test::ReadBytes(path), c.Bytes);

    const Checked after = Check(fixture, request.FixPath);
    ASSERT_EQ(after.Run.Outcome, RunOutcome::Completed);
    ASSERT_EQ(after.Run.Results.Count(), before.Run.Results.Count());
    std::set<std::string> changed;
    for (int r = 1; r < before.Run.Results.Count(); ++r) {
      const std::vector<std::string> was = SplitCommaText(before.Run.Results.Line(r));
      const std::vector<std::string> now = SplitCommaText(after.Run.Results.Line(r));
      SCOPED_TRACE(Show(was[0]));
      if (was[2] == now[2]) {
        EXPECT_EQ(Show(after.Run.Results.Line(r)), Show(before.Run.Results.Line(r)));
        continue;
      }
      changed.insert(Show(was[0]));
      // A changed record must no longer need a fix. NeedsCheck or any no-problem judgement passes.
      const Explanation e = ExplainResult(fixture.Explainer(), after.Run.Results.Line(r));
      EXPECT_NE(e.Judged, Judgement::NeedsFix) << Show(e.Text);
    }
    EXPECT_EQ(changed, Fixed);
    // Each record keeps its form.
    const std::string list = Show(test::ReadBytes(request.ListPath));
    for (const char* line :
         {"\n3,鈴木,〒600042,〒0600042,", "\n4,佐藤,５３４－００４２,５３４－００２４,",
          "\n5,田中,,810-0001,", "\n6,高橋,810-0001 810-0001,810-0001,",
          "\n14,松本花子,534-0042,534-0024,"}) {
      EXPECT_NE(list.find(line), std::string::npos) << line << "\n" << list;
    }
    EXPECT_NE(list.find(",確実な候補\r\n"), std::string::npos);
  }
}

// CheckTaken writes the code in the field's form and diagnoses the record again at once. It
// returns the new field and the whole result line, here ending in ＯＫ！.
TEST(FixEndToEndTest, ATakenCodeIsCheckedAgainAtOnce) {
  test::ExplainFixture fixture(KenAll());
  ResultList results = NewResultList();
  results.Add(Sj("鈴木,,〒600042,北海道札幌市中央区大通西1,,,,?,住所変換エラー！"));
  results.Add(Sj("\"田中, 誠\",,,福岡県福岡市中央区天神2-3-2,,,,?,住所変換エラー！"));
  const DiagnoseRecord diagnose = [&](const DiagnosisInput& input) {
    return fixture.Engine().DiagnoseAddress(input, nullptr);
  };
  TakenCode taken = CheckTaken(results, {0, "0600042", TakenBy::Chosen, "x"}, {}, diagnose);
  EXPECT_EQ(Show(taken.NewField), "〒0600042");
  EXPECT_EQ(Show(taken.Line),
            "鈴木,,〒0600042,北海道札幌市中央区大通西1,,,,北海道札幌市中央区大通西（１～１９丁目）,"
            "ＯＫ！");
  // A field without digits takes the form given; the name keeps its quotes.
  taken = CheckTaken(results, {1, "8100001", TakenBy::Typed, "x"}, Sj("〒123-4567"), diagnose);
  EXPECT_EQ(Show(taken.NewField), "〒810-0001");
  EXPECT_EQ(
      Show(taken.Line),
      "\"田中, 誠\",,〒810-0001,福岡県福岡市中央区天神2-3-2,,,,福岡県福岡市中央区天神,ＯＫ！");

  // One code is kept per row: setting row 0 again replaces the earlier code. The three Sets leave
  // two entries, and row 0 holds 0640820, the last code set. Changes lists the rows in ascending
  // order even though row 1 was set first.
  TakenCodes codes;
  codes.Set(std::move(taken));
  codes.Set(CheckTaken(results, {0, "0600042", TakenBy::Chosen, "x"}, {}, diagnose));
  codes.Set(CheckTaken(results, {0, "0640820", TakenBy::Typed, "y"}, {}, diagnose));
  ASSERT_EQ(codes.Count(), 2);
  const std::vector<BookChange> changes = codes.Changes();
  EXPECT_EQ(changes[0].Row, 0);
  EXPECT_EQ(changes[0].Code, "0640820");
  EXPECT_EQ(changes[1].Row, 1);
  codes.Remove(0);
  EXPECT_EQ(codes.Find(0), nullptr);
  EXPECT_NE(codes.Find(1), nullptr);
}

// A code is sure only for NeedsFix with exactly one suggestion, and it is returned as seven digits
// without a hyphen. CodeDigits accepts full width and 〒 but needs exactly seven digits.
TEST(FixEndToEndTest, OnlyAFixWithOneSuggestionIsSure) {
  struct Case {
    const char* Name;
    Judgement Judged;
    std::vector<std::string> Codes;
    const char* Sure;  // empty: none
  };
  const Case cases[] = {
      {"修正が必要 with one code", Judgement::NeedsFix, {"060-0042"}, "0600042"},
      {"修正が必要 with two codes", Judgement::NeedsFix, {"060-0042", "064-0820"}, ""},
      {"要確認 with one code", Judgement::NeedsCheck, {"060-0042"}, ""},
      {"問題なし", Judgement::NoProblem, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::optional<std::string> sure = SureCode({"", c.Codes, c.Judged});
    EXPECT_EQ(sure.value_or(""), c.Sure);
  }
  EXPECT_EQ(CodeDigits(Sj("〒０６０－００４２")).value_or(""), "0600042");
  EXPECT_FALSE(CodeDigits("060-004"));
  EXPECT_FALSE(CodeDigits("060-00421"));
}

}  // namespace
}  // namespace sorano
