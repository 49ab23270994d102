#include "explain/ExplainSetup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "explain/ExplainColumns.h"
#include "postal/PostalTexts.h"
#include "postal/PrefectureRecords.h"
#include "postal/TextNormalisation.h"
#include "run/ExportColumns.h"
#include "stringlist/CommaText.h"
#include "stringlist/Concurrent.h"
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

namespace {

// True when a row whose result line ends in `verdict` after its last comma is explained in an
// export under `filter`.
bool ExplainsRow(ExportFilter filter, std::string_view verdict) {
  return verdict != VerdictOk() && ExportKeeps(filter, verdict);
}

// Explains each of `lines` (result lines) on `threads` threads and gives its two added fields to
// store(k, fields) for line k, from the thread that explained it.
template <typename Store>
void ExplainLines(const RecordExplainer& explainer, const std::vector<std::string_view>& lines,
                  MatchMode mode, int threads, const Store& store) {
  // The rows are explained in the order of their addresses (from the first address field on):
  // rows of one city then follow each other, and each finds the index's parts for that city
  // still at hand from the one before. The first sixteen bytes (prefecture and city, mostly)
  // decide most comparisons.
  // Each row also keeps the key of the code its explanation looks up (as far as the text
  // between its second and third comma tells it), for fetching that code's records ahead.
  struct Row {
    std::uint64_t Head, Next;
    std::string_view Address;
    std::uint32_t Line;
    std::uint64_t CodeKey;
  };
  std::vector<Row> order(lines.size());
  for (std::size_t d = 0; d < lines.size(); ++d) {
    const std::string_view line = lines[d];
    std::size_t from = 0, at = std::string_view::npos, postal = 0;
    for (int comma = 0; comma < 3; ++comma) {
      at = line.find(',', from);
      if (at == std::string_view::npos) break;
      if (comma == 2) postal = from;
      from = at + 1;
    }
    const std::string_view address = at == std::string_view::npos ? line : line.substr(at + 1);
    std::uint64_t codeKey = 0;
    if (at != std::string_view::npos) {
      std::string code = NormalisePostalCode(line.substr(postal, at - postal));
      // A code that lost its leading zero is looked up with it.
      if (code.size() == 6) code = "0" + code;
      if (code.size() == 7) codeKey = PrefectureRecords::KeyOf(code);
    }
    order[d] = {PrefectureRecords::KeyOf(address),
                PrefectureRecords::KeyOf(address.substr(std::min<std::size_t>(address.size(), 8))),
                address, static_cast<std::uint32_t>(d), codeKey};
  }
  std::sort(order.begin(), order.end(), [](const Row& a, const Row& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    if (a.Next != b.Next) return a.Next < b.Next;
    return a.Address < b.Address;
  });
  constexpr std::size_t ExplainChunk = 256;
  std::atomic<std::size_t> nextChunk{0};
  const std::size_t chunks = (order.size() + ExplainChunk - 1) / ExplainChunk;
  OnThreads(
      std::min(threads, static_cast<int>(chunks)),
      [&](std::size_t) {
        for (std::size_t c = nextChunk++; c < chunks; c = nextChunk++) {
          for (std::size_t k = c * ExplainChunk; k < std::min(order.size(), (c + 1) * ExplainChunk);
               ++k) {
            // The three fetch steps of a row's code, eight, four and two rows before its turn.
            for (const auto& [ahead, step] : {std::pair{8, 0}, std::pair{4, 1}, std::pair{2, 2}}) {
              const std::size_t j = k + static_cast<std::size_t>(ahead);
              if (j < order.size() && order[j].CodeKey != 0) {
                explainer.Index().PrefetchCode(order[j].CodeKey, step);
              }
            }
            const std::uint32_t d = order[k].Line;
            store(d, ExplainResultLine(explainer, lines[d], mode));
          }
        }
      },
      [&] { nextChunk = chunks; });
}

}  // namespace

AddedColumns ExplanationColumns(ExportFilter filter) {
  const auto& headers = ExplanationHeaders();
  return {{headers[0], headers[1]},
          [filter](std::string_view verdict) { return ExplainsRow(filter, verdict); }};
}

void ExplainHeldRows(const RecordExplainer& explainer, ExportRunResult& run, MatchMode mode,
                     int threads) {
  std::vector<std::string_view> lines;
  lines.reserve(run.Held.size());
  for (const HeldRow& row : run.Held) lines.push_back(row.Line);
  // Each row's end is written by the thread that explained it.
  std::vector<std::string> ends(lines.size());
  ExplainLines(explainer, lines, mode, threads,
               [&](std::size_t k, const std::array<std::string, 2>& fields) {
                 AppendHeldRowEnd(ends[k], {fields[0], fields[1]});
               });
  CompleteHeldRows(run, ends, threads);
}

std::string ExplainedExportText(const RecordExplainer& explainer, const ResultList& results,
                                ExportFilter filter, MatchMode mode, int threads) {
  const int rows = std::max(results.Count(), 1);
  std::vector<int> doubtful;
  std::vector<std::string_view> lines;
  for (int r = 1; r < rows; ++r) {
    const std::string_view line = results.Line(r);
    // The verdict ends every result line, after its last comma.
    if (!ExplainsRow(filter, line.substr(line.rfind(',') + 1))) continue;
    doubtful.push_back(r);
    lines.push_back(line);
  }
  std::vector<std::array<std::string, 2>> explained(lines.size());
  ExplainLines(explainer, lines, mode, threads,
               [&](std::size_t d, std::array<std::string, 2>&& fields) {
                 explained[d] = std::move(fields);
               });

  std::vector<int> explainedOf(static_cast<std::size_t>(rows), -1);
  for (std::size_t d = 0; d < doubtful.size(); ++d) {
    explainedOf[static_cast<std::size_t>(doubtful[d])] = static_cast<int>(d);
  }
  const AddedFields fields = [&](int row, std::string_view, std::vector<std::string>& added) {
    added.resize(2);
    const int d = explainedOf[static_cast<std::size_t>(row)];
    if (d < 0) {
      added[0].clear();
      added[1].clear();
      return;
    }
    std::array<std::string, 2>& e = explained[static_cast<std::size_t>(d)];
    added[0] = std::move(e[0]);
    added[1] = std::move(e[1]);
  };
  const auto& headers = ExplanationHeaders();
  return ExportTextWithColumns(results, filter, {headers[0], headers[1]}, fields);
}

}  // namespace sorano
