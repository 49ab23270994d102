#include "run/CheckRun.h"

#include <gtest/gtest.h>

#include "postal/PostalTexts.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Sj;

AddressBook Book(const std::string& text) { return AddressBook::FromText(text); }

ColumnMap Columns(int name, int postal, int address1) {
  ColumnMap map;
  map[Role::Name] = name;
  map[Role::PostalCode] = postal;
  map[Role::Address1] = address1;
  return map;
}

// A diagnosis that answers from the postal code and records what it was given.
struct FakeDiagnosis {
  std::vector<DiagnosisInput> Inputs;
  std::string operator()(const DiagnosisInput& in) {
    Inputs.push_back(in);
    if (in[0] == "boom") return ExceptionResult();
    return in[0].empty() ? ConversionErrorResult() : Sj("東京都千代田区千代田,ＯＫ！");
  }
};

struct Progress {
  int Index, Count, Percent;
  bool operator==(const Progress&) const = default;
};

TEST(CheckRunTest, CompletedRunBuildsOneResultLinePerRecord) {
  const AddressBook book = Book(
      "name,zip,addr,extra\r\n"
      "\"a, b\",1000001,\"x y\",\"q\"\"r\"\r\n"
      ",1000001,\"say \"\"hi\"\"\",z\r\n");
  FakeDiagnosis diagnosis;
  std::vector<Progress> progress;
  CheckRunHooks hooks;
  hooks.Diagnose = std::ref(diagnosis);
  hooks.Progress = [&](int i, int count, int percent) { progress.push_back({i, count, percent}); };
  const CheckRunResult run = RunCheck(book, Columns(1, 2, 3), true, hooks);
  ASSERT_EQ(run.Outcome, RunOutcome::Completed);
  EXPECT_EQ(run.FailedLine, -1);
  EXPECT_EQ(run.Results.Text(),
            Sj(",,,,,,,,\r\n"
               "\"a, b\",,1000001,\"x y\",,,,東京都千代田区千代田,ＯＫ！\r\n"
               ",,1000001,\"say \"\"hi\"\"\",,,,東京都千代田区千代田,ＯＫ！\r\n"));
  // The diagnosis gets the fields unquoted, an unmapped address as the empty text.
  ASSERT_EQ(diagnosis.Inputs.size(), 2u);
  EXPECT_EQ(diagnosis.Inputs[1], (DiagnosisInput{"1000001", "say \"hi\"", "", "", ""}));
  EXPECT_EQ(progress, (std::vector<Progress>{{1, 3, 66}, {2, 3, 100}}));
}

TEST(CheckRunTest, OnlyThePostalCodeMappedGivesEmptyFieldsWithTheirCommas) {
  FakeDiagnosis diagnosis;
  const CheckRunResult run =
      RunCheck(Book("x,,y\r\n"), Columns(0, 3, 0), false, {std::ref(diagnosis), {}, {}});
  ASSERT_EQ(run.Outcome, RunOutcome::Completed);
  EXPECT_EQ(run.Results.Line(1), Sj(",,y,,,,,東京都千代田区千代田,ＯＫ！"));
}

TEST(CheckRunTest, ABookOfOnlyTheNameLineCompletesWithTheHeaderLineAlone) {
  FakeDiagnosis diagnosis;
  const CheckRunResult run =
      RunCheck(Book("a,b\r\n"), Columns(0, 1, 0), true, {std::ref(diagnosis), {}, {}});
  EXPECT_EQ(run.Outcome, RunOutcome::Completed);
  EXPECT_EQ(run.Results.Text(), ",,,,,,,,\r\n");
  EXPECT_TRUE(diagnosis.Inputs.empty());
}

TEST(CheckRunTest, EveryOtherEndingDiscardsTheResults) {
  struct Case {
    const char* name;
    std::string book;
    int stopAfter;  // the diagnosis after which the stop query says yes; 0 never
    RunOutcome expect;
    int failedLine;
    int progressCalls;
  };
  const Case cases[] = {
      {"cancelled during the last record", "1,a\r\n2,b\r\n3,c\r\n", 3, RunOutcome::Cancelled, -1,
       2},
      {"cancelled during the first record", "1,a\r\n2,b\r\n", 1, RunOutcome::Cancelled, -1, 0},
      {"a record without the selected column", "1,a\r\n2,b\r\n3\r\n4,d\r\n", 0,
       RunOutcome::RecordError, 2, 2},
      {"a record without any field", "1,a\r\n\t\r\n", 0, RunOutcome::RecordError, 1, 1},
      {"a diagnosis exception", "1,a\r\nboom,b\r\n3,c\r\n", 0, RunOutcome::DiagnosisException, 1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDiagnosis diagnosis;
    int progressCalls = 0;
    CheckRunHooks hooks;
    hooks.Diagnose = std::ref(diagnosis);
    hooks.StopRequested = [&] { return static_cast<int>(diagnosis.Inputs.size()) == c.stopAfter; };
    hooks.Progress = [&](int, int, int) { ++progressCalls; };
    const CheckRunResult run = RunCheck(Book(c.book), Columns(0, 1, 2), false, hooks);
    EXPECT_EQ(run.Outcome, c.expect);
    EXPECT_EQ(run.FailedLine, c.failedLine);
    EXPECT_EQ(run.Results.Count(), 0);
    EXPECT_EQ(progressCalls, c.progressCalls);
  }
}

TEST(CheckRunTest, PercentageIsExactIntegerArithmetic) {
  struct Case {
    int index, count, expect;
  };
  const Case cases[] = {{52, 100, 53},
                        {0, 3, 33},
                        {1, 4, 50},
                        {3, 4, 100},
                        {0, 1, 100},
                        {999'998, 1'000'000, 99},
                        {2'000'000'000, 2'100'000'000, 95}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.count));
    EXPECT_EQ(RunPercentage(c.index, c.count), c.expect);
  }
}

}  // namespace
}  // namespace sorano
