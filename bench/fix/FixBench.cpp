// The time of saving a corrected copy of a book, run by run-bench.sh on a made-up book:
//
//   sorano-fix-bench BOOK.csv POSTAL_COLUMN [RUNS]
//
// The book (its first line the column names) is loaded and given a result list as a check
// would (every record a conversion error: the save reads nothing else of it); then the best of
// RUNS saves (SaveCorrectedBook: the book read again and compared, the copy and the change
// list written as new files) with one record in twenty given a new code, and with every record.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BestTime.h"
#include "addressbook/AddressBook.h"
#include "fix/CorrectedBook.h"
#include "postal/PostalTexts.h"
#include "run/CheckRun.h"

using namespace sorano;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sorano-fix-bench BOOK.csv POSTAL_COLUMN [RUNS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int postal = std::atoi(argv[2]);
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  const BookLoad load = LoadAddressBook(path);
  if (load.Status != BookLoadStatus::Loaded) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 1;
  }
  ColumnMap columns;
  columns[Role::Name] = 1;
  columns[Role::PostalCode] = postal;
  CheckRunHooks hooks;
  hooks.Diagnose = [](const DiagnosisInput&) { return ConversionErrorResult(); };
  const CheckRunResult run = RunCheck(load.Book, columns, true, hooks);
  const FixSource source{{path, false, load.Encoding, load.Source}, postal, true, &run.Results};
  const int records = run.Results.Count() - 1;
  std::printf("book: %d records, %lld bytes\n", records, static_cast<long long>(load.Source.Size));

  const std::string copy = path + ".fixed.csv";
  const std::string list = path + ".fixed_変更一覧.csv";
  for (const int every : {20, 1}) {
    std::vector<BookChange> changes;
    for (int r = 0; r < records; r += every) {
      changes.push_back({r, "1000001", TakenBy::SureSuggestion, "bench"});
    }
    const auto ms = bench::BestTime(runs, [&] {
      ::unlink(copy.c_str());
      ::unlink(list.c_str());
      return SaveCorrectedBook(source, changes, copy, list).Status == FixSaveStatus::Saved;
    });
    const std::string what = "save, " + std::to_string(changes.size()) + " changes";
    bench::PrintTime(what.c_str(), ms, 24, "(under 500 ms)");
  }
  ::unlink(copy.c_str());
  ::unlink(list.c_str());
  return 0;
}
