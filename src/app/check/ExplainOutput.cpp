/*
 * Builds the --explain explainer from the engine and the offices' file, picks the matching mode
 * the diagnosis used, and produces the export text with two explanation columns.
 * ExplainedExportText first fills a table of explanations, one pair per row, on several threads,
 * each thread writing only its own rows. It then hands that table to ExportTextWithColumns, which
 * moves each written row's pair out. The table must be complete before the export runs, so worker
 * failures are rethrown only after every thread has joined.
 */
#include "app/check/ExplainOutput.h"

#include <array>
#include <exception>
#include <thread>
#include <vector>

#include "explain/ExplainColumns.h"
#include "run/ExportColumns.h"
#include "stringlist/CommaText.h"
#include "stringlist/Errors.h"
#include "stringlist/StringList.h"

namespace sorano {

std::unique_ptr<RecordExplainer> MakeExplainer(const CheckProgram& engine,
                                               const std::string& dataDir, std::string& message) {
  const std::string path = dataDir + "/JIGYOSYO.CSV";
  BusinessCodes offices;
  long line = 0;
  const BusinessCodes::LoadStatus status = offices.Load(path, line);
  message = BusinessCodesMessage(status, path, line);
  return std::make_unique<RecordExplainer>(engine, std::move(offices));
}

MatchMode ExplainedMatchMode(const std::optional<MatchMode>& fixed, const std::string& appDir) {
  if (fixed) return *fixed;
  try {
    StringList lines;
    // LoadMatchMode throws Error when the stored setting cannot be read, and the catch below then
    // falls back to MatchAll.
    return LoadMatchMode(appDir, lines);
  } catch (const Error&) {
    return MatchMode::MatchAll;
  }
}

std::string ExplainedExportText(const RecordExplainer& explainer, const ResultList& results,
                                ExportFilter filter, MatchMode mode, int threads) {
  const int rows = results.Count();
  // The vector always has at least one element, so it is never empty even for an empty result
  // list. Row 0 is never filled, because every range starts at 1, so its pair stays empty.
  std::vector<std::array<std::string, 2>> explained(static_cast<std::size_t>(std::max(rows, 1)));
  auto explainRows = [&](int from, int to) {
    std::vector<std::string_view> items;
    std::string scratch;
    for (int r = from; r < to; ++r) {
      const std::string_view line = results.Line(r);
      SplitCommaTextViews(line, items, scratch);
      // Rows the filter drops keep empty explanations. The ninth field (index 8) decides, and a
      // line with fewer fields passes an empty view.
      if (!ExportKeeps(filter, items.size() > 8 ? items[8] : std::string_view())) continue;
      explained[static_cast<std::size_t>(r)] = ExplainResultLine(explainer, line, mode);
    }
  };
  const int parts = std::max(1, threads);
  // A failure on a worker (memory, above all) is kept and thrown here, never out of its thread.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  {
    std::vector<std::jthread> workers;
    for (int k = 0; k < parts; ++k) {
      // Rows 1..rows-1 are split into near-equal half-open ranges, with a long long product so the
      // multiplication cannot overflow int. For example, rows 11 and parts 3 give 1..4, 4..7 and
      // 7..11. With rows 0 and parts 1 the range is 1..0, so nothing runs.
      const int from = 1 + static_cast<int>(static_cast<long long>(rows - 1) * k / parts);
      const int to = 1 + static_cast<int>(static_cast<long long>(rows - 1) * (k + 1) / parts);
      auto work = [&, k, from, to] {
        try {
          explainRows(from, to);
        } catch (...) {
          failures[static_cast<std::size_t>(k)] = std::current_exception();
        }
      };
      // The last range runs on the calling thread. The jthreads join when the enclosing block
      // closes, so every row is written before the failures are read.
      if (k + 1 < parts) {
        workers.emplace_back(work);
      } else {
        work();
      }
    }
  }
  // Only the first failure in range order is rethrown; any later ones are dropped.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  const auto& headers = ExplanationHeaders();
  return ExportTextWithColumns(
      results, filter, {headers[0], headers[1]}, [&](int row, std::string_view) {
        auto& fields = explained[static_cast<std::size_t>(row)];
        // The strings are moved out, so the table serves this one export only.
        return std::vector<std::string>{std::move(fields[0]), std::move(fields[1])};
      });
}

}  // namespace sorano
