/*
 * Checks that a streamed export writes byte for byte what RunExportInParts gives for the whole
 * loaded book. The streamed export reads the book in blocks that SurveyBook marks out and
 * diagnoses records on one or more threads. Each run fills a StreamedExport with the open
 * descriptor, the survey, the column map, the options and a Write callback, then passes it to
 * RunStreamedExport with one set of hooks per thread. The diagnosis depends only on its record, so
 * any block size or thread count must give the same text. Further cases cover a record whose
 * diagnosis fails and a book changed after its survey.
 */
#include "run/StreamedExport.h"

#include <gtest/gtest.h>

#include "postal/PostalTexts.h"
#include "stringlist/Cp932.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::ReadOnlyFile;
using test::Show;
using test::Sj;
using test::TempDir;
using test::WriteBytes;

// The three columns of the books below, numbered in header order.
ColumnMap Columns() {
  ColumnMap map;
  map[Role::Name] = 1;
  map[Role::PostalCode] = 2;
  map[Role::Address1] = 3;
  return map;
}

// A diagnosis whose answer depends on the record alone, with quotes, blanks and commas that the
// export line quotes, and every verdict.
std::string Diagnosis(const DiagnosisInput& in) {
  // Results are chosen by the summed byte sizes of the first two inputs, so the same record gets
  // the same answer on any thread. For example, sizes 2 and 3 give index 5 % 4 = 1. The last entry
  // is the conversion-error result.
  static const std::vector<std::string> texts = {
      Sj("東京都千代田区千代田,ＯＫ！"), Sj("東京 都,住所アンマッチ！"),
      Sj("東京\"都\",一部を除きＯＫ！"), ConversionErrorResult()};
  // A first input of "boom" gives the exception result, which each run reports as
  // RunOutcome::DiagnosisException.
  if (in[0] == "boom") return ExceptionResult();
  return texts[(in[0].size() + in[1].size()) % texts.size()];
}

// Records whose quoted fields hold line breaks, with empty lines between some, so that small
// blocks end inside quoted fields and between a CR and its LF.
std::string LongBook(int records) {
  // The header line comes first, then the records; an empty line goes before every seventh record,
  // starting with the first.
  std::string text = Sj("氏名,郵便番号,住所\r\n");
  for (int k = 0; k < records; ++k) {
    if (k % 7 == 0) text += "\r\n";
    // Each name holds a CR LF, and each address holds a LF and doubled quotes. The code has blanks
    // around it, so small blocks end inside quoted fields and between a CR and its LF.
    text += Sj("\"山田\r\n" + std::to_string(k) + "\", 100000" + std::to_string(k % 10) +
               " ,\"東京都 \"\"千代田\"\"\n区" + std::to_string(k % 13) + "\"\r\n");
  }
  return text;
}

TEST(StreamedExportTest, ABookOfManyBlocksGivesTheWholeBooksExport) {
  TempDir dir;
  const std::string path = dir / "book.csv";
  WriteBytes(path, LongBook(300));
  const BookLoad whole = LoadAddressBook(path);
  ASSERT_EQ(whole.Status, BookLoadStatus::Loaded);
  CheckRunHooks hooks;
  hooks.Diagnose = Diagnosis;
  const std::function<void(std::string&)> utf8 = [](std::string& piece) {
    piece = ToUtf8(piece);
  };
  // Each combination of header names, filter and UTF-8 finishing is run once. The expected text is
  // the whole-book run's pieces joined in order.
  for (const bool names : {false, true}) {
    for (const ExportFilter filter : {ExportFilter::All, ExportFilter::ErrorOrUnmatched}) {
      for (const bool toUtf8 : {false, true}) {
        const ExportRunResult expected =
            RunExportInParts(whole.Book, Columns(), names, filter, {hooks}, nullptr,
                             toUtf8 ? utf8 : std::function<void(std::string&)>());
        std::string expect;
        for (const std::string& piece : expected.Pieces) expect += piece;
        // Blocks of 50 and 333 bytes must give more than 20 blocks, so block borders fall at many
        // different points in the records.
        for (const std::size_t blockBytes : {std::size_t{50}, std::size_t{333}}) {
          for (const int threads : {1, 2}) {
            SCOPED_TRACE("names " + std::to_string(names) + ", filter " +
                         std::to_string(static_cast<int>(filter)) + ", UTF-8 " +
                         std::to_string(toUtf8) + ", blocks of " + std::to_string(blockBytes) +
                         ", threads " + std::to_string(threads));
            ReadOnlyFile file(path);
            const BookSurvey survey = SurveyBook(file.Fd, path, 3, 0, blockBytes);
            ASSERT_GT(survey.Blocks.size(), 20u);
            StreamedExport run;
            run.Fd = file.Fd;
            run.Survey = &survey;
            run.Columns = Columns();
            run.FirstLineHoldsNames = names;
            run.Filter = filter;
            if (toUtf8) run.Finish = utf8;
            run.Ahead = 2;
            std::string written;
            // Write keeps every piece and always reports success, so the run never sees a failed
            // write.
            run.Write = [&](std::string_view piece) {
              written += piece;
              return true;
            };
            const StreamedExportResult result = RunStreamedExport(
                run, std::vector<CheckRunHooks>(static_cast<std::size_t>(threads), hooks));
            EXPECT_EQ(result.Outcome, RunOutcome::Completed);
            EXPECT_FALSE(result.BookChanged);
            EXPECT_TRUE(result.Wrote);
            EXPECT_EQ(written, expect);
          }
        }
      }
    }
  }
}

TEST(StreamedExportTest, AFailingRecordEndsTheRunAtItsBookLineAndNothingAfterIsWritten) {
  TempDir dir;
  const std::string path = dir / "book.csv";
  std::string book = LongBook(200);
  // The failing record follows 200 records and comes before 50 more, so it falls well inside the
  // book.
  book += "x,boom,y\r\n" + LongBook(50);
  WriteBytes(path, book);
  const BookLoad whole = LoadAddressBook(path);
  CheckRunHooks hooks;
  hooks.Diagnose = Diagnosis;
  const ExportRunResult expected =
      RunExportInParts(whole.Book, Columns(), true, ExportFilter::All, {hooks});
  ASSERT_EQ(expected.Outcome, RunOutcome::DiagnosisException);
  ReadOnlyFile file(path);
  const BookSurvey survey = SurveyBook(file.Fd, path, 3, 1, 100);
  StreamedExport run;
  run.Fd = file.Fd;
  run.Survey = &survey;
  run.Columns = Columns();
  run.FirstLineHoldsNames = true;
  std::string written;
  run.Write = [&](std::string_view piece) {
    written += piece;
    return true;
  };
  const StreamedExportResult result = RunStreamedExport(run, {hooks, hooks});
  EXPECT_EQ(result.Outcome, RunOutcome::DiagnosisException);
  // The streamed run must report the same book line as the whole-book run, even with two threads
  // and 100-byte blocks.
  EXPECT_EQ(result.FailedLine, expected.FailedLine);
  // No row from the failing record or any record after it reaches Write.
  EXPECT_EQ(written.find("boom"), std::string::npos);
}

TEST(StreamedExportTest, ABookChangedAfterItsSurveyIsRefusedWithItsMessage) {
  TempDir dir;
  const std::string path = dir / "book.csv";
  const std::string book = LongBook(100);
  CheckRunHooks hooks;
  hooks.Diagnose = Diagnosis;
  const struct {
    const char* name;
    // Changes the book after its survey; the first block is written before block 3 is read.
    std::function<void()> change;
    bool wrote;
  } cases[] = {
      {"another size", [&] { WriteBytes(path, book + "more\r\n"); }, false},
      {"the same size and times, another byte in a later block",
       [&] {
         std::string changed = book;
         // One byte near the end is changed without changing the size. The case name says times
         // stay too, so the change lies in a later block.
         changed[changed.size() - 5] = 'X';
         ASSERT_TRUE(test::RewriteInPlace(path, changed));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, book);
    ReadOnlyFile file(path);
    const BookSurvey survey = SurveyBook(file.Fd, path, 3, 0, 200);
    ASSERT_GT(survey.Blocks.size(), 5u);
    // The change happens after SurveyBook and before the run, so only the streamed reads can find
    // it.
    c.change();
    StreamedExport run;
    run.Fd = file.Fd;
    run.Survey = &survey;
    run.Columns = Columns();
    run.Ahead = 1;
    std::string written;
    run.Write = [&](std::string_view piece) {
      written += piece;
      return true;
    };
    const StreamedExportResult result = RunStreamedExport(run, {hooks});
    // Either change is reported as BookChanged. A change of size writes nothing; a change found
    // only in a later block comes after the first block is written.
    EXPECT_TRUE(result.BookChanged);
    EXPECT_EQ(result.Wrote, c.wrote);
    EXPECT_EQ(written.empty(), !c.wrote);
  }
  // The second argument chooses the message. With false it says no results were written; with true
  // it says the results already sent to standard output stop partway and cannot be used.
  EXPECT_EQ(Show(BookChangedMessage("/b/名簿.csv", false)),
            "住所録「/b/名簿.csv」が照合の途中で変わりました。結果は書き出していません。");
  EXPECT_EQ(Show(BookChangedMessage("b.csv", true)),
            "住所録「b.csv」が照合の途中で変わりました。標準出力に書き出した結果は途中までで、"
            "使えません。");
}

}  // namespace
}  // namespace sorano
