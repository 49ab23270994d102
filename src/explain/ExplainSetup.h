#pragma once
// What an explained check needs: the business offices' codes read beside KEN_ALL.CSV and
// the address index, both made while other work goes on, and the export text with the columns
// "説明" and "候補".

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "explain/RecordExplainer.h"
#include "run/CheckRun.h"
#include "run/Export.h"
#include "run/ResultList.h"

namespace sorano {

// Makes the explainer of one check in the background: the offices' file is read from the start,
// the index built once the engine is, each on a thread of its own.
class ExplainSetup {
 public:
  // Starts reading `dataDir`/JIGYOSYO.CSV when `wanted`; otherwise does nothing at all.
  ExplainSetup(bool wanted, std::string dataDir);
  ~ExplainSetup() = default;
  ExplainSetup(const ExplainSetup&) = delete;
  ExplainSetup& operator=(const ExplainSetup&) = delete;

  // Starts building the address index over `engine` (when wanted), which must stay alive and
  // unchanged until Finish (diagnosing with it is fine).
  void StartIndex(const CheckProgram& engine);

  // True when StartIndex has started building the index: Finish will then give an explainer
  // or throw.
  bool IndexStarted() const { return IndexBuild_.joinable() || Index_ != nullptr; }

  // Waits for both and returns the explainer; null when not wanted or StartIndex was not called.
  // When the offices' file is missing, unreadable or damaged, `message` receives one line
  // (UTF-8) saying so and no business code is recognised; otherwise it is emptied. Rethrows what
  // failed on either thread (memory running out, above all).
  std::unique_ptr<RecordExplainer> Finish(std::string& message);

 private:
  bool Wanted_;
  std::string Path_;
  BusinessCodes Offices_;
  BusinessCodes::LoadStatus Status_ = BusinessCodes::LoadStatus::Loaded;
  long DamagedLine_ = 0;
  std::unique_ptr<AddressIndex> Index_;
  std::exception_ptr OfficesFailure_, IndexFailure_;
  std::jthread OfficesLoad_, IndexBuild_;
};

// The matching mode the diagnosis used: `fixed` when given, else the installation's stored
// setting under `appDir` (MatchAll when it cannot be read).
MatchMode ExplainedMatchMode(const std::optional<MatchMode>& fixed, const std::string& appDir);

// The added columns of an explained export run under `filter`: "説明" and "候補", the rows
// ExplainedExportText explains held for ExplainHeldRows.
AddedColumns ExplanationColumns(ExportFilter filter);

// Completes the held rows of `run` (a completed export run with ExplanationColumns) with their
// explanations, made on `threads` threads: its pieces are then the text ExplainedExportText
// would make of the run's result list.
void ExplainHeldRows(const RecordExplainer& explainer, ExportRunResult& run, MatchMode mode,
                     int threads);

// The export text of `results` under `filter` with each written row's explanation added, the
// rows explained on `threads` threads.
std::string ExplainedExportText(const RecordExplainer& explainer, const ResultList& results,
                                ExportFilter filter, MatchMode mode, int threads);

}  // namespace sorano
