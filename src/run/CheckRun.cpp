#include "run/CheckRun.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "postal/PostalTexts.h"
#include "run/ResultFields.h"
#include "stringlist/CommaText.h"

namespace sorano {
namespace {

// Roughly what a diagnosis adds to a record: the converted address and the verdict.
constexpr std::size_t DiagnosisBytesPerRecord = 64;

constexpr Role Addresses[] = {Role::Address1, Role::Address2, Role::Address3, Role::Address4};

}  // namespace

int RunPercentage(int index, int count) {
  return static_cast<int>((static_cast<long long>(index) + 1) * 100 / count);
}

namespace {

// Runs lines first..last-1 into `run.Results` (which holds the header line already); on any
// other ending than Completed the results are dropped.
void RunLines(const AddressBook& book, const ColumnMap& columns, int first, int last,
              const CheckRunHooks& hooks, CheckRunResult& run) {
  const int count = book.Count();
  std::vector<std::string_view> fields;
  std::string scratch;
  std::string line;
  DiagnosisInput input;
  auto fail = [&](RunOutcome outcome, int i, std::exception_ptr failure = nullptr) {
    run.Outcome = outcome;
    run.FailedLine = i;
    run.Results = ResultList();
    run.Failure = std::move(failure);
  };
  // The field of column k (1-based), or null when the record has no such field.
  auto field = [&](int k) -> const std::string_view* {
    return k >= 1 && static_cast<std::size_t>(k) <= fields.size() ? &fields[k - 1] : nullptr;
  };
  // Fields beyond the highest mapped column are never read, so they are not split: a line of
  // millions of commas then costs no more than its text.
  const std::size_t highest =
      static_cast<std::size_t>(*std::max_element(columns.Columns.begin(), columns.Columns.end()));
  for (int i = first; i < last; ++i) {
    try {
      SplitCommaTextViews(book.Line(i), fields, scratch, highest);
      line.clear();
      for (int k : columns.Columns) {
        if (k != 0) {
          const std::string_view* f = field(k);
          if (f == nullptr) return fail(RunOutcome::RecordError, i);
          AppendResultField(line, *f);
        }
        line.push_back(',');
      }
      const std::string_view* postal = field(columns[Role::PostalCode]);
      if (postal == nullptr) return fail(RunOutcome::RecordError, i);
      input[0] = *postal;
      for (int a = 0; a < 4; ++a) {
        const std::string_view* f = field(columns[Addresses[a]]);
        if (f != nullptr) {
          input[a + 1] = *f;
        } else {
          input[a + 1].clear();
        }
      }
      const std::string diagnosis = hooks.Diagnose(input);
      if (diagnosis == ExceptionResult()) return fail(RunOutcome::DiagnosisException, i);
      if (hooks.StopRequested && hooks.StopRequested()) {
        run.Outcome = RunOutcome::Cancelled;
        run.Results = ResultList();
        return;
      }
      line += diagnosis;
      run.Results.Add(line);
      if (hooks.Progress) hooks.Progress(i, count, RunPercentage(i, count));
    } catch (const std::exception&) {
      return fail(RunOutcome::RecordError, i, std::current_exception());
    }
  }
}

// A run's result list with room for the lines first..last-1.
ResultList ResultListFor(const AddressBook& book, int first, int last) {
  ResultList results = NewResultList();
  const std::size_t lines = static_cast<std::size_t>(last - first);
  const std::size_t bytes =
      book.Count() > 0 ? book.Text().size() * lines / static_cast<std::size_t>(book.Count()) : 0;
  results.Reserve(lines, bytes + lines * DiagnosisBytesPerRecord);
  return results;
}

}  // namespace

CheckRunResult RunCheck(const AddressBook& book, const ColumnMap& columns, bool firstLineHoldsNames,
                        const CheckRunHooks& hooks) {
  const int first = firstLineHoldsNames ? 1 : 0;
  const int last = book.Count();
  CheckRunResult run;
  run.Results = ResultListFor(book, first, last);
  RunLines(book, columns, first, last, hooks, run);
  return run;
}

CheckRunResult RunCheckInParts(const AddressBook& book, const ColumnMap& columns,
                               bool firstLineHoldsNames, const std::vector<CheckRunHooks>& parts) {
  const int first = firstLineHoldsNames ? 1 : 0;
  const int records = std::max(book.Count() - first, 0);
  const int n = static_cast<int>(parts.size());
  if (n <= 1 || records < n) return RunCheck(book, columns, firstLineHoldsNames, parts.at(0));
  std::vector<CheckRunResult> runs(static_cast<std::size_t>(n));
  // What escaped each part (memory running out for its result list, say): an exception must not
  // leave a thread, where it would end the process.
  std::vector<std::exception_ptr> escaped(static_cast<std::size_t>(n));
  {
    std::vector<std::jthread> threads;
    for (int k = 0; k < n; ++k) {
      const int from = first + static_cast<int>(static_cast<long long>(records) * k / n);
      const int to = first + static_cast<int>(static_cast<long long>(records) * (k + 1) / n);
      auto work = [&, k, from, to] {
        const std::size_t part = static_cast<std::size_t>(k);
        try {
          CheckRunResult& run = runs[part];
          run.Results = ResultListFor(book, from, to);
          RunLines(book, columns, from, to, parts[part], run);
        } catch (...) {
          escaped[part] = std::current_exception();
        }
      };
      if (k + 1 < n) {
        threads.emplace_back(work);
      } else {
        work();
      }
    }
  }
  // The first part that did not complete ends the run as a whole run would have ended.
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (escaped[k]) std::rethrow_exception(escaped[k]);
    if (runs[k].Outcome != RunOutcome::Completed) return std::move(runs[k]);
  }
  CheckRunResult whole;
  whole.Results = ResultListFor(book, first, book.Count());
  for (const CheckRunResult& run : runs) {
    for (int r = 1; r < run.Results.Count(); ++r) whole.Results.Add(run.Results.Line(r));
  }
  return whole;
}

}  // namespace sorano
