#include "explain/ExplainSetup.h"

#include <algorithm>
#include <array>
#include <atomic>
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
  // The rows are explained and written in blocks, each thread taking the next block not yet
  // taken: the threads share the work however fast each of them runs, and the blocks are joined
  // in order at the end.
  constexpr int BlockRows = 2048;
  const int rows = std::max(results.Count(), 1);
  const int blocks = (rows - 1 + BlockRows - 1) / BlockRows;
  std::vector<std::string> texts(static_cast<std::size_t>(blocks));
  std::atomic<int> nextBlock{0};
  const AddedFields explain = [&](int, std::string_view line, std::vector<std::string>& fields) {
    fields.resize(2);
    // The verdict ends every result line, after its last comma.
    const std::string_view verdict = line.substr(line.rfind(',') + 1);
    if (verdict == VerdictOk()) {
      fields[0].clear();
      fields[1].clear();
      return;
    }
    std::array<std::string, 2> explained = ExplainResultLine(explainer, line, mode);
    fields[0] = std::move(explained[0]);
    fields[1] = std::move(explained[1]);
  };
  auto work = [&] {
    for (int b = nextBlock++; b < blocks; b = nextBlock++) {
      const int from = 1 + b * BlockRows;
      const int to = std::min(rows, from + BlockRows);
      std::string& text = texts[static_cast<std::size_t>(b)];
      // An export line is never longer than its result line; the explanations of the doubtful
      // rows make the rest.
      std::size_t bytes = 0;
      for (int r = from; r < to; ++r) bytes += results.Line(r).size() + 2;
      text.reserve(bytes + bytes / 2);
      AppendExportRowsWithColumns(text, results, filter, from, to, explain);
    }
  };
  const int parts = std::clamp(threads, 1, std::max(blocks, 1));
  // A failure on a worker (memory, above all) is kept and thrown here, never out of its thread.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  {
    std::vector<std::jthread> workers;
    for (int k = 0; k < parts; ++k) {
      auto guarded = [&, k] {
        try {
          work();
        } catch (...) {
          failures[static_cast<std::size_t>(k)] = std::current_exception();
          // The others stop at their next block.
          nextBlock = blocks;
        }
      };
      if (k + 1 < parts) {
        workers.emplace_back(guarded);
      } else {
        guarded();
      }
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  std::string text;
  std::size_t size = 0;
  for (const std::string& part : texts) size += part.size();
  const auto& headers = ExplanationHeaders();
  text.reserve(size + 256);
  AppendExportHeaderWithColumns(text, {headers[0], headers[1]});
  for (std::string& part : texts) {
    text += part;
    std::string().swap(part);
  }
  return text;
}

}  // namespace sorano
