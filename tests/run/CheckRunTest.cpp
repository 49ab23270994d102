#include "run/CheckRun.h"

#include <atomic>

#include <gtest/gtest.h>

#include "postal/PostalTexts.h"
#include "support/AllocationLimit.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Show;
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

TEST(CheckRunTest, FieldsBeyondTheHighestMappedColumnChangeNothing) {
  // Wide lines, an unclosed quote and a blank beyond the mapped columns: the line is read as far
  // as column 3 only, with the same result as a whole split.
  const std::string wide = "n,1000001,a" + std::string(10000, ',') + "\"open x y\r\n";
  FakeDiagnosis diagnosis;
  const CheckRunResult run = RunCheck(Book(wide + "m,1000001,b\tc,\"\r\n"), Columns(1, 2, 3), false,
                                      {std::ref(diagnosis), {}, {}});
  ASSERT_EQ(run.Outcome, RunOutcome::Completed);
  EXPECT_EQ(run.Results.Text(), Sj(",,,,,,,,\r\n"
                                   "n,,1000001,a,,,,東京都千代田区千代田,ＯＫ！\r\n"
                                   "m,,1000001,b,,,,東京都千代田区千代田,ＯＫ！\r\n"));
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

TEST(CheckRunTest, APartedRunEndsAsTheWholeRunWould) {
  // Each part has its own diagnosis, as each has an engine of its own.
  struct Case {
    const char* name;
    std::string book;
    bool names;
  };
  const Case cases[] = {
      {"completed, names line",
       "n,z,a\r\n1,1000001,x\r\n2,,y\r\n3,1000001,\"p q\"\r\n4,9,w\r\n5,8,v\r\n", true},
      {"completed, fewer records than parts", "1,1000001,x\r\n", false},
      {"a short record in the last part", "1,1,a\r\n2,2,b\r\n3,3,c\r\n4,4,d\r\n5\r\n", false},
      {"short records in two parts: the first decides", "1,1,a\r\n2\r\n3,3,c\r\n4,4,d\r\n5\r\n",
       false},
      {"an exception after a short record", "1,1,a\r\n2\r\n3,3,c\r\n4,boom,d\r\n5,5,e\r\n", false},
      {"an exception before a short record", "1,1,a\r\n2,boom,b\r\n3,3,c\r\n4\r\n5,5,e\r\n", false},
  };
  for (const Case& c : cases) {
    // Blocks of one and two records cross every boundary between records; the default holds
    // them all.
    for (const auto& [n, block] : {std::pair{1, RunBlockRecords}, {2, 1}, {2, 2}, {3, 1},
                                   {3, 2}, {2, RunBlockRecords}}) {
      SCOPED_TRACE(std::string(c.name) + ", parts: " + std::to_string(n) +
                   ", block: " + std::to_string(block));
      const AddressBook book = Book(c.book);
      FakeDiagnosis whole;
      const CheckRunResult expect =
          RunCheck(book, Columns(1, 2, 3), c.names, {std::ref(whole), {}, {}});
      std::vector<FakeDiagnosis> diagnoses(static_cast<std::size_t>(n));
      std::vector<CheckRunHooks> parts(static_cast<std::size_t>(n));
      std::atomic<int> progressCalls{0};
      for (int k = 0; k < n; ++k) {
        parts[static_cast<std::size_t>(k)].Diagnose =
            std::ref(diagnoses[static_cast<std::size_t>(k)]);
        parts[static_cast<std::size_t>(k)].Progress = [&](int, int, int) { ++progressCalls; };
      }
      const CheckRunResult run = RunCheckInParts(book, Columns(1, 2, 3), c.names, parts, block);
      EXPECT_EQ(run.Outcome, expect.Outcome);
      EXPECT_EQ(run.FailedLine, expect.FailedLine);
      EXPECT_EQ(run.Results.Text(), expect.Results.Text());
      // Every record of a completed run is told once, whichever thread checked it.
      if (run.Outcome == RunOutcome::Completed) {
        EXPECT_EQ(progressCalls.load(), book.Count() - (c.names ? 1 : 0));
      }
    }
  }
}

TEST(CheckRunTest, ARunInSmallBlocksKeepsTheBookOrderOfALargeBook) {
  // Each thread's diagnosis answers with the record's own text, so a line out of place shows.
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    const std::string number = std::to_string(i);
    text.append("n").append(number).append(",").append(number).append("\r\n");
  }
  const AddressBook book = Book(text);
  auto echo = [](const DiagnosisInput& in) { return in[0] + ",ok"; };
  const CheckRunResult expect = RunCheck(book, Columns(1, 2, 0), false, {echo, {}, {}});
  for (int block : {1, 7, 64, RunBlockRecords}) {
    SCOPED_TRACE("block: " + std::to_string(block));
    const CheckRunResult run = RunCheckInParts(book, Columns(1, 2, 0), false,
                                               {{echo, {}, {}}, {echo, {}, {}}}, block);
    ASSERT_EQ(run.Outcome, RunOutcome::Completed);
    EXPECT_EQ(run.Results.Text(), expect.Results.Text());
  }
}

TEST(CheckRunTest, ACancelInAnyPartCancelsTheRun) {
  const AddressBook book = Book("1,1,a\r\n2,2,b\r\n3,3,c\r\n4,4,d\r\n");
  for (std::size_t cancelling : {0u, 1u}) {
    SCOPED_TRACE("cancelled by part " + std::to_string(cancelling));
    std::vector<FakeDiagnosis> diagnoses(2);
    std::vector<CheckRunHooks> parts(2);
    for (std::size_t k = 0; k < 2; ++k) parts[k].Diagnose = std::ref(diagnoses[k]);
    // The other part goes on until it sees the cancel, as the window's other thread does.
    std::atomic<bool> stop{false};
    parts[cancelling].StopRequested = [&] { return stop = true; };
    parts[1 - cancelling].StopRequested = [&] { return stop.load(); };
    const CheckRunResult run = RunCheckInParts(book, Columns(1, 2, 3), false, parts, 1);
    // Unless the other part has checked every record before this one took its first.
    if (!diagnoses[cancelling].Inputs.empty()) {
      EXPECT_EQ(run.Outcome, RunOutcome::Cancelled);
      EXPECT_EQ(run.Results.Count(), 0);
    }
  }
}

TEST(CheckRunTest, MemoryRunningOutInAnyPartReachesTheCallerAsInOneRun) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += std::to_string(i) + ",1000001,a\r\n";
  const AddressBook book = Book(text);
  std::vector<FakeDiagnosis> diagnoses(2);
  std::vector<CheckRunHooks> parts(2);
  for (std::size_t k = 0; k < 2; ++k) parts[k].Diagnose = std::ref(diagnoses[k]);
  // Each part's result list is larger than this; a record needs far less.
  const std::size_t limit = book.Text().size() / 2;
  {
    test::AllocationLimit memory(limit);
    EXPECT_THROW(RunCheck(book, Columns(1, 2, 3), false, parts[0]), std::bad_alloc);
  }
  {
    test::AllocationLimit memory(limit);
    EXPECT_THROW(RunCheckInParts(book, Columns(1, 2, 3), false, parts), std::bad_alloc);
  }
  // Inside a record it ends the run at that record and is kept for the caller.
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE("part " + std::to_string(k));
    std::vector<CheckRunHooks> failing = parts;
    std::atomic<bool> called{false};
    failing[k].Diagnose = [&](const DiagnosisInput&) -> std::string {
      called = true;
      throw std::bad_alloc();
    };
    const CheckRunResult run = RunCheckInParts(book, Columns(1, 2, 3), false, failing, 1000);
    // The other part may have taken both blocks before this one could start.
    if (!called) continue;
    EXPECT_EQ(run.Outcome, RunOutcome::RecordError);
    // Blocks of 1000 records: the part's first record is the first of the block it took.
    EXPECT_TRUE(run.FailedLine == 0 || run.FailedLine == 1000) << run.FailedLine;
    ASSERT_TRUE(run.Failure);
    EXPECT_THROW(std::rethrow_exception(run.Failure), std::bad_alloc);
  }
}

// A diagnosis whose text the postal code chooses, in every form an export must read back alike:
// plain, with a blank, a quote or a second comma in the converted address, without a comma, with
// an empty verdict.
std::string VariedDiagnosis(const DiagnosisInput& in) {
  static const std::vector<std::string> texts = {
      Sj("東京都千代田区千代田,ＯＫ！"),
      Sj("東京都 千代田区,ＯＫ！"),
      Sj("東京\"都\",住所アンマッチ！"),
      Sj("東京都,千代田区,一部を除きＯＫ！"),
      ConversionErrorResult(),
      Sj("東京都千代田区"),
      Sj("東京都千代田区,"),
      Sj("東京都\t千代田区,住所アンマッチ！"),
      Sj("東京都千代田区千代田,一部を除きＯＫ！"),
  };
  if (in[0] == "boom") return ExceptionResult();
  std::size_t sum = 0;
  for (char c : in[0]) sum += static_cast<unsigned char>(c);
  return texts[sum % texts.size()];
}

// The pieces of an export run joined.
std::string Joined(const ExportRunResult& run) {
  std::string text;
  for (const std::string& piece : run.Pieces) text += piece;
  return text;
}

// A book of `records` lines whose fields hold what the result and the export lines quote
// differently: blanks, quotes, commas, empty fields, long texts.
std::string VariedBook(int records) {
  static const char* const names[] = {
      "a", "b c", "\"d,e\"", "", "\"f\"\"g\"", "h\ti", "jklmnopqrstuvwxyz,", "\" \""};
  std::string text;
  for (int i = 0; i < records; ++i) {
    text += std::string(names[i % 8]) + "," + std::to_string(1000000 + i * 7) + "," +
            names[(i / 8) % 8] + "\r\n";
  }
  return text;
}

TEST(CheckRunTest, AnExportRunWritesWhatExportTextWritesOfTheResults) {
  const ExportFilter filters[] = {ExportFilter::NotSelected,      ExportFilter::All,
                                  ExportFilter::ConversionError,  ExportFilter::Unmatched,
                                  ExportFilter::PartlyOk,         ExportFilter::Ok,
                                  ExportFilter::ErrorOrUnmatched, ExportFilter::NotOk};
  // Small books run as one block; the large one in many, which the threads share.
  for (const int records : {1, 9, 5000}) {
    const AddressBook book = Book(VariedBook(records));
    for (const bool names : {false, true}) {
      for (const ExportFilter filter : filters) {
        CheckRunHooks one;
        one.Diagnose = VariedDiagnosis;
        const CheckRunResult whole = RunCheck(book, Columns(1, 2, 3), names, one);
        ASSERT_EQ(whole.Outcome, RunOutcome::Completed);
        const std::string expect = ExportText(whole.Results, filter);
        for (int n : {1, 2, 3}) {
          SCOPED_TRACE(std::to_string(records) + " records, names " + std::to_string(names) +
                       ", filter " + std::to_string(static_cast<int>(filter)) + ", threads " +
                       std::to_string(n));
          const std::vector<CheckRunHooks> parts(static_cast<std::size_t>(n), one);
          const ExportRunResult run =
              RunExportInParts(book, Columns(1, 2, 3), names, filter, parts);
          EXPECT_EQ(run.Outcome, RunOutcome::Completed);
          EXPECT_EQ(Show(Joined(run)), Show(expect));
          // A finishing step sees every piece whole, each once: the pieces are what it leaves.
          const ExportRunResult finished =
              RunExportInParts(book, Columns(1, 2, 3), names, filter, parts, nullptr,
                               [](std::string& piece) { piece = "<" + piece + ">"; });
          ASSERT_EQ(finished.Pieces.size(), run.Pieces.size());
          for (std::size_t k = 0; k < run.Pieces.size(); ++k) {
            EXPECT_EQ(finished.Pieces[k], "<" + run.Pieces[k] + ">");
          }
        }
      }
    }
  }
}

TEST(CheckRunTest, AnExportRunEndsAsTheWholeRunWould) {
  struct Case {
    const char* name;
    int shortLine;  // a record without the address column; -1 none
    int boomLine;   // a record whose diagnosis fails; -1 none
    int stopAfter;  // the stop query says yes after this many diagnoses in all; 0 never
  };
  const Case cases[] = {
      {"completed", -1, -1, 0},
      {"a short record in a late block", 4500, -1, 0},
      {"a short record before a failing one", 3000, 4000, 0},
      {"a failing diagnosis before a short record", 4100, 2100, 0},
      {"a short record in the first block", 7, 4000, 0},
      {"cancelled", -1, -1, 3000},
  };
  for (const Case& c : cases) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
      if (i == c.shortLine) {
        text += "s\r\n";
      } else {
        text += std::to_string(i) + "," + (i == c.boomLine ? "boom" : "1000001") + ",a\r\n";
      }
    }
    const AddressBook book = Book(text);
    for (int n : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(n));
      std::vector<CheckRunHooks> parts(static_cast<std::size_t>(n));
      std::atomic<int> diagnosed{0};
      for (CheckRunHooks& part : parts) {
        part.Diagnose = [&](const DiagnosisInput& in) {
          ++diagnosed;
          return VariedDiagnosis(in);
        };
        if (c.stopAfter > 0) part.StopRequested = [&] { return diagnosed >= c.stopAfter; };
      }
      const CheckRunResult whole = RunCheck(book, Columns(1, 2, 3), false, parts[0]);
      diagnosed = 0;
      const ExportRunResult run =
          RunExportInParts(book, Columns(1, 2, 3), false, ExportFilter::All, parts);
      EXPECT_EQ(run.Outcome, whole.Outcome);
      EXPECT_EQ(run.FailedLine, whole.FailedLine);
      EXPECT_EQ(run.Pieces.empty(), whole.Outcome != RunOutcome::Completed);
    }
  }
}

TEST(CheckRunTest, AnExportRunTellsEveryPostalCodeAheadOfItsDiagnosis) {
  // Each thread is told the codes of the records it diagnoses, in order, LookAhead records
  // ahead within each block; a record without the column is told as the empty text.
  std::string text = "n,z,a\r\n";
  for (int i = 0; i < 5000; ++i)
    text += "x," + (i == 77 ? std::string() : std::to_string(i)) + ",a\r\n";
  text += "x\r\n";
  const AddressBook book = Book(text);
  std::vector<std::string> told, diagnosed;
  CheckRunHooks hooks;
  hooks.Upcoming = [&](std::string_view postal) { told.emplace_back(postal); };
  hooks.Diagnose = [&](const DiagnosisInput& in) {
    diagnosed.push_back(in[0]);
    // The record's own code and LookAhead more (as far as the block goes) were told before.
    EXPECT_GE(told.size(), std::min<std::size_t>(diagnosed.size() + LookAhead, 5001));
    return VariedDiagnosis(in);
  };
  const ExportRunResult run = RunExportInParts(book, Columns(1, 2, 3), true, ExportFilter::All,
                                               std::vector<CheckRunHooks>{hooks});
  EXPECT_EQ(run.Outcome, RunOutcome::RecordError);
  EXPECT_EQ(run.FailedLine, 5001);
  ASSERT_EQ(told.size(), 5001u);
  for (int i = 0; i < 5000; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(told[static_cast<std::size_t>(i)], i == 77 ? "" : std::to_string(i));
  }
  EXPECT_EQ(told.back(), "");
}

TEST(CheckRunTest, MemoryRunningOutInAnExportRunReachesTheCaller) {
  const AddressBook book = Book(VariedBook(5000));
  CheckRunHooks hooks;
  hooks.Diagnose = VariedDiagnosis;
  const std::vector<CheckRunHooks> parts(2, hooks);
  {
    // Each block's text is larger than this; a record needs far less.
    test::AllocationLimit memory(1000);
    EXPECT_THROW(RunExportInParts(book, Columns(1, 2, 3), false, ExportFilter::All, parts),
                 std::bad_alloc);
  }
  // Inside a record it ends the run at that record, whichever thread took it, and is kept for
  // the caller.
  CheckRunHooks failing = hooks;
  const std::string code = std::to_string(1000000 + 3000 * 7);
  failing.Diagnose = [&](const DiagnosisInput& in) {
    if (in[0] == code) throw std::bad_alloc();
    return VariedDiagnosis(in);
  };
  const ExportRunResult run = RunExportInParts(book, Columns(1, 2, 3), false, ExportFilter::All,
                                               std::vector<CheckRunHooks>(2, failing));
  EXPECT_EQ(run.Outcome, RunOutcome::RecordError);
  EXPECT_EQ(run.FailedLine, 3000);
  ASSERT_TRUE(run.Failure);
  EXPECT_THROW(std::rethrow_exception(run.Failure), std::bad_alloc);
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
