#include "run/CheckRun.h"

#include <exception>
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

CheckRunResult RunCheck(const AddressBook& book, const ColumnMap& columns, bool firstLineHoldsNames,
                        const CheckRunHooks& hooks) {
  CheckRunResult run;
  const int count = book.Count();
  const int startLine = firstLineHoldsNames ? 1 : 0;
  ResultList results = NewResultList();
  results.Reserve(static_cast<std::size_t>(count),
                  book.Text().size() + static_cast<std::size_t>(count) * DiagnosisBytesPerRecord);
  std::vector<std::string_view> fields;
  std::string scratch;
  std::string line;
  DiagnosisInput input;
  auto fail = [&](RunOutcome outcome, int i) {
    run.Outcome = outcome;
    run.FailedLine = i;
    return std::move(run);
  };
  // The field of column k (1-based), or null when the record has no such field.
  auto field = [&](int k) -> const std::string_view* {
    return k >= 1 && static_cast<std::size_t>(k) <= fields.size() ? &fields[k - 1] : nullptr;
  };
  for (int i = startLine; i < count; ++i) {
    try {
      SplitCommaTextViews(book.Line(i), fields, scratch);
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
        return run;
      }
      line += diagnosis;
      results.Add(line);
      if (hooks.Progress) hooks.Progress(i, count, RunPercentage(i, count));
    } catch (const std::exception&) {
      return fail(RunOutcome::RecordError, i);
    }
  }
  run.Results = std::move(results);
  return run;
}

}  // namespace sorano
