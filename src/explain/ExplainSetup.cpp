#include "explain/ExplainSetup.h"

#include <array>
#include <exception>
#include <thread>
#include <vector>

#include "explain/ExplainColumns.h"
#include "postal/PostalTexts.h"
#include "run/ExportColumns.h"
#include "stringlist/CommaText.h"
#include "stringlist/Errors.h"
#include "stringlist/StringList.h"

namespace sorano {

ExplainSetup::ExplainSetup(bool wanted, std::string dataDir)
    : Wanted_(wanted), Path_(std::move(dataDir) + "/JIGYOSYO.CSV") {
  if (!Wanted_) return;
  OfficesLoad_ = std::jthread([this] {
    try {
      Status_ = Offices_.Load(Path_, DamagedLine_);
    } catch (...) {
      OfficesFailure_ = std::current_exception();
    }
  });
}

void ExplainSetup::StartIndex(const CheckProgram& engine) {
  if (!Wanted_) return;
  // What the index needs of the engine is taken now, so the engine may go before the thread ends.
  std::vector<std::string> prefectures = PrefectureNames(engine);
  IndexBuild_ = std::jthread(
      [this, records = engine.BuiltRecords(), prefectures = std::move(prefectures)]() mutable {
        try {
          Index_ = std::make_unique<AddressIndex>(std::move(records), std::move(prefectures));
        } catch (...) {
          IndexFailure_ = std::current_exception();
        }
      });
}

std::unique_ptr<RecordExplainer> ExplainSetup::Finish(std::string& message) {
  message.clear();
  if (!Wanted_) return nullptr;
  if (OfficesLoad_.joinable()) OfficesLoad_.join();
  if (IndexBuild_.joinable()) IndexBuild_.join();
  if (OfficesFailure_) std::rethrow_exception(OfficesFailure_);
  if (IndexFailure_) std::rethrow_exception(IndexFailure_);
  if (!Index_) return nullptr;
  message = BusinessCodesMessage(Status_, Path_, DamagedLine_);
  return std::make_unique<RecordExplainer>(std::move(*Index_), std::move(Offices_));
}

MatchMode ExplainedMatchMode(const std::optional<MatchMode>& fixed, const std::string& appDir) {
  if (fixed) return *fixed;
  try {
    StringList lines;
    return LoadMatchMode(appDir, lines);
  } catch (const Error&) {
    return MatchMode::MatchAll;
  }
}

std::string ExplainedExportText(const RecordExplainer& explainer, const ResultList& results,
                                ExportFilter filter, MatchMode mode, int threads) {
  const int rows = results.Count();
  std::vector<std::array<std::string, 2>> explained(static_cast<std::size_t>(std::max(rows, 1)));
  auto explainRows = [&](int from, int to) {
    std::vector<std::string_view> items;
    std::string scratch;
    for (int r = from; r < to; ++r) {
      const std::string_view line = results.Line(r);
      // The verdict ends every result line, after its last comma.
      const std::string_view verdict = line.substr(line.rfind(',') + 1);
      if (verdict == VerdictOk() || !ExportKeeps(filter, verdict)) continue;
      explained[static_cast<std::size_t>(r)] = ExplainResultLine(explainer, line, mode);
    }
  };
  const int parts = std::max(1, threads);
  // A failure on a worker (memory, above all) is kept and thrown here, never out of its thread.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  {
    std::vector<std::jthread> workers;
    for (int k = 0; k < parts; ++k) {
      const int from = 1 + static_cast<int>(static_cast<long long>(rows - 1) * k / parts);
      const int to = 1 + static_cast<int>(static_cast<long long>(rows - 1) * (k + 1) / parts);
      auto work = [&, k, from, to] {
        try {
          explainRows(from, to);
        } catch (...) {
          failures[static_cast<std::size_t>(k)] = std::current_exception();
        }
      };
      if (k + 1 < parts) {
        workers.emplace_back(work);
      } else {
        work();
      }
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  const auto& headers = ExplanationHeaders();
  return ExportTextWithColumns(results, filter, {headers[0], headers[1]},
                               [&](int row, std::string_view, std::vector<std::string>& fields) {
                                 auto& done = explained[static_cast<std::size_t>(row)];
                                 fields.resize(2);
                                 fields[0] = std::move(done[0]);
                                 fields[1] = std::move(done[1]);
                               });
}

}  // namespace sorano
