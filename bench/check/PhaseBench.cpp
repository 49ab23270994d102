// Times each phase of a command-line check separately, each the best of several runs, so that
// the share of the address-book side and of the postal engine can be told apart.
//
//   sorano-check-phases BOOK.csv KEN_ALL.CSV [JIGYOSYO.CSV]
// The book is read as sorano-make-book writes it (columns 1 to 4: name, postal code, address 1
// and 2, with a column-name line). The explanations' phases come last, with the offices' file
// when it is given.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "BestTime.h"
#include "addressbook/AddressBook.h"
#include "addressbook/AddressBookText.h"
#include "explain/ExplainSetup.h"
#include "explain/RecordExplainer.h"
#include "platform/RecordingMessageBox.h"
#include "run/CheckRun.h"
#include "run/Export.h"
#include "stringlist/Cp932.h"
#include "stringlist/FileIo.h"

namespace {

// Prints the best of `runs` runs of `work`, or that it failed (see BestTime).
template <typename Work>
void Time(const char* phase, int runs, const Work& work) {
  sorano::bench::PrintTime(phase, sorano::bench::BestTime(runs, work), 34);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorano;
  if (argc < 3) {
    std::fprintf(stderr, "usage: sorano-check-phases BOOK.csv KEN_ALL.CSV [JIGYOSYO.CSV]\n");
    return 1;
  }
  std::string bytes, prepared;
  Time("read the book", 7, [&] { bytes = ReadWholeFile(argv[1]); });
  Time("prepare its text", 7, [&] { prepared = PrepareAddressBookText(bytes); });
  BookLoad load;
  Time("load (read, prepare, index)", 7, [&] {
    load = LoadAddressBook(argv[1]);
    return load.Status == BookLoadStatus::Loaded;
  });

  RecordingMessageBox messages;
  CheckProgramOptions options;
  options.InMemory = true;
  options.FixedMatchMode = MatchMode::MatchAll;
  options.KenAllPath = argv[2];
  Time("engine: build the database", 3, [&] {
    const CheckProgram engine(".", {&messages, {}, {}}, options);
    return !engine.BuildFailed();
  });
  CheckProgram engine(".", {&messages, {}, {}}, options);

  ColumnMap columns;
  columns[Role::Name] = 1;
  columns[Role::PostalCode] = 2;
  columns[Role::Address1] = 3;
  columns[Role::Address2] = 4;
  const std::string fixed = FromUtf8("東京都千代田区千代田,ＯＫ！");
  CheckRunResult run;
  Time("run loop, diagnosis a constant", 7, [&] {
    run =
        RunCheck(load.Book, columns, true, {[&](const DiagnosisInput&) { return fixed; }, {}, {}});
    return run.Outcome == RunOutcome::Completed;
  });
  Time("run loop with the engine's diagnosis", 3, [&] {
    run = RunCheck(
        load.Book, columns, true,
        {[&](const DiagnosisInput& in) { return engine.DiagnoseAddress(in, nullptr); }, {}, {}});
    return run.Outcome == RunOutcome::Completed;
  });
  Time("the same, told the codes ahead", 3, [&] {
    CheckRunHooks hooks;
    hooks.Diagnose = [&](const DiagnosisInput& in) { return engine.DiagnoseAddress(in, nullptr); };
    hooks.Upcoming = [&](std::string_view postal) { engine.Upcoming(postal); };
    run = RunCheck(load.Book, columns, true, hooks);
    return run.Outcome == RunOutcome::Completed;
  });
  std::string text;
  Time("export lines (all rows)", 7, [&] { text = ExportText(run.Results, ExportFilter::All); });
  Time("to UTF-8 (--encoding utf-8)", 3, [&] { ToUtf8(text); });

  BusinessCodes offices;
  if (argc > 3) {
    long damaged = 0;
    Time("explain: read the offices' file", 3, [&] {
      offices = BusinessCodes();
      offices.Load(argv[3], damaged);
    });
  }
  Time("explain: build the address index", 3,
       [&] { AddressIndex index(engine.BuiltRecords(), PrefectureNames(engine)); });
  const RecordExplainer explainer(AddressIndex(engine.BuiltRecords(), PrefectureNames(engine)),
                                  std::move(offices));
  Time("explained export, 1 thread", 3, [&] {
    text = ExplainedExportText(explainer, run.Results, ExportFilter::All, MatchMode::MatchAll, 1);
  });
  Time("explained export, 2 threads", 3, [&] {
    text = ExplainedExportText(explainer, run.Results, ExportFilter::All, MatchMode::MatchAll, 2);
  });
  // What sorano-check --explain does after the book and the engine are ready, on one thread:
  // the run writes the export lines in blocks, each row explained as it is written.
  Time("explained run in blocks, 1 thread", 3, [&] {
    CheckRunHooks hooks;
    hooks.Diagnose = [&](const DiagnosisInput& in) { return engine.DiagnoseAddress(in, nullptr); };
    hooks.Upcoming = [&](std::string_view postal) { engine.Upcoming(postal); };
    const AddedColumns added =
        ExplanationColumns(explainer, ExportFilter::All, MatchMode::MatchAll, true);
    ExportRunResult blocks =
        RunExportInParts(load.Book, columns, true, ExportFilter::All, {hooks}, &added);
  });
  std::printf("%d records\n", load.Book.Count() - 1);
  return 0;
}
