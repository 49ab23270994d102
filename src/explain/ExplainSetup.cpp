/*
 * Makes the explainer of one check on two background threads, and writes explained exports. The
 * constructor starts reading the offices' file, and StartIndex starts loading or building the
 * address index from data taken from the engine. Finish joins both threads, rethrows what either
 * threw, and hands the index and offices to a new RecordExplainer. ExplanationColumns explains
 * each row as a run writes it. ExplainedExportText explains the kept rows of a finished result
 * list in parallel, then writes the same columns.
 */
#include "explain/ExplainSetup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "explain/ExplainColumns.h"
#include "postal/PostalTexts.h"
#include "postal/TextNormalisation.h"
#include "run/ExportColumns.h"
#include "run/ResultFields.h"
#include "stringlist/CommaText.h"
#include "stringlist/Concurrent.h"
#include "stringlist/Errors.h"
#include "stringlist/StringList.h"

namespace sorano {

ExplainSetup::ExplainSetup(bool wanted, std::string dataDir)
    : Wanted_(wanted), Path_(std::move(dataDir) + "/JIGYOSYO.CSV") {
  if (!Wanted_) return;
  // The thread writes Offices_, Status_ and DamagedLine_, which are read only after the join in
  // Finish. Because the jthreads are the last members declared, they are joined first on
  // destruction, before anything they write is destroyed.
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
      [this, records = engine.BuiltRecords(), prefectures = std::move(prefectures),
       saved = engine.PreparedExtra()]() mutable {
        try {
          // The index the prepared form keeps, when this build made it from these records.
          std::optional<AddressIndex> loaded;
          if (saved) loaded = AddressIndex::LoadFrom(*saved, records, prefectures, saved);
          Index_ = loaded ? std::make_unique<AddressIndex>(std::move(*loaded))
                          : std::make_unique<AddressIndex>(std::move(records),
                                                           std::move(prefectures));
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
  // Reached only when StartIndex was never called, since a failed build has already been rethrown
  // above.
  if (!Index_) return nullptr;
  message = BusinessCodesMessage(Status_, Path_, DamagedLine_);
  // Offices_ is passed on even after a failed load; it then holds no code, so no business code is
  // found.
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

// Appends the added fields of a row explained as `e`, as the export writes them.
void AppendExplanation(std::string& text, const Explanation& e) {
  const std::string codes = JoinCodes(e.Codes);
  AppendExportLine(text, {e.Text, codes, JudgementText(e.Judged)});
}

// True when a row judged `e` is written under `filter`.
bool Writes(ExportFilter filter, const Explanation& e) {
  return filter != ExportFilter::NeedsUser || NeedsUser(e.Judged);
}

}  // namespace

AddedColumns ExplanationColumns(const RecordExplainer& explainer, ExportFilter filter,
                                MatchMode mode, bool withColumns) {
  AddedColumns added;
  if (withColumns) {
    const auto& headers = ExplanationHeaders();
    added.Headers.assign(headers.begin(), headers.end());
  }
  added.Row = [&explainer, filter, mode, withColumns](const RowFields& row, std::string& text) {
    const Explanation e = ExplainRow(explainer, row, mode);
    if (!Writes(filter, e)) return false;
    if (withColumns) AppendExplanation(text, e);
    return true;
  };
  return added;
}

std::string ExplainedExportText(const RecordExplainer& explainer, const ResultList& results,
                                ExportFilter filter, MatchMode mode, int threads,
                                bool withColumns) {
  // The rows the verdicts keep are explained first, on `threads` threads, in order.
  const int rows = std::max(results.Count(), 1);
  std::vector<Explanation> explained(static_cast<std::size_t>(rows));
  std::vector<std::string_view> items;
  std::string scratch;
  std::vector<int> kept;
  for (int r = 1; r < rows; ++r) {
    // Only rows whose verdict the filter keeps are explained; the other rows keep a default
    // Explanation.
    if (ExportKeeps(filter, ResultLineVerdict(results.Line(r), items, scratch))) kept.push_back(r);
  }
  constexpr std::size_t Chunk = 256;
  std::atomic<std::size_t> next{0};
  // Kept rows are handed out 256 at a time. For example, 600 kept rows make 3 chunks (rows 0–255,
  // 256–511 and 512–599), and at most that many threads run, but at least one.
  const std::size_t chunks = (kept.size() + Chunk - 1) / Chunk;
  OnThreads(std::max(1, std::min(threads, static_cast<int>(chunks))),
            [&](std::size_t) {
              // Each worker claims the next chunk by atomic increment until none is left. Chunks
              // write to disjoint slots of `explained`, so no lock is needed.
              for (std::size_t c = next++; c < chunks; c = next++) {
                for (std::size_t k = c * Chunk; k < std::min(kept.size(), (c + 1) * Chunk); ++k) {
                  const int r = kept[k];
                  explained[static_cast<std::size_t>(r)] =
                      ExplainResult(explainer, results.Line(r), mode);
                }
              }
            },
            [&] { next = chunks; });
  const AddedFields fields = [&](int row, std::string_view, std::vector<std::string>& added) {
    Explanation& e = explained[static_cast<std::size_t>(row)];
    if (!Writes(filter, e)) return false;
    added.clear();
    if (withColumns) {
      // The text is moved out, so each row's added fields can be taken only once.
      added.push_back(std::move(e.Text));
      added.push_back(JoinCodes(e.Codes));
      added.push_back(JudgementText(e.Judged));
    }
    return true;
  };
  std::vector<std::string> headers;
  if (withColumns) {
    const auto& h = ExplanationHeaders();
    headers.assign(h.begin(), h.end());
  }
  return ExportTextWithColumns(results, filter, headers, fields);
}

}  // namespace sorano
