#pragma once
// What an explained check needs: the business offices' codes read beside KEN_ALL.CSV and
// the address index, both made while other work goes on, and the export text with the columns
// "説明", "候補" and "判定".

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

  // Starts making the address index over `engine` (when wanted): loaded from the prepared form
  // the engine was built from when it keeps one this build can use, else built.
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

// The added columns of a judged export run under `filter`: "説明", "候補" and "判定" when
// `withColumns` (none otherwise), each row explained as the run writes it, and under NeedsUser
// only the rows judged 修正が必要 or 要確認 kept. `explainer` must outlive the run.
AddedColumns ExplanationColumns(const RecordExplainer& explainer, ExportFilter filter,
                                MatchMode mode, bool withColumns);

// The export text of `results` under `filter` with each written row's explanation added when
// `withColumns`, and under NeedsUser only the rows judged 修正が必要 or 要確認: the text a run
// with ExplanationColumns writes. The rows are explained on `threads` threads.
std::string ExplainedExportText(const RecordExplainer& explainer, const ResultList& results,
                                ExportFilter filter, MatchMode mode, int threads,
                                bool withColumns = true);

}  // namespace sorano
