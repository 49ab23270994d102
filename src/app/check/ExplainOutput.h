#pragma once
// What --explain adds to sorano-check: the business offices' codes read beside KEN_ALL.CSV,
// the explainer built from the engine, and the export text with the columns "説明" and "候補".

#include <memory>
#include <string>

#include "explain/RecordExplainer.h"
#include "run/Export.h"
#include "run/ResultList.h"

namespace sorano {

// Reads JIGYOSYO.CSV from `dataDir` and builds the explainer over `engine`. When the file is
// missing, unreadable or damaged, `message` receives one line (UTF-8) saying so and the
// explainer recognises no business code; otherwise `message` is emptied.
std::unique_ptr<RecordExplainer> MakeExplainer(const CheckProgram& engine,
                                               const std::string& dataDir, std::string& message);

// The matching mode the diagnosis used: `fixed` when given, else the installation's stored
// setting under `appDir` (MatchAll when it cannot be read).
MatchMode ExplainedMatchMode(const std::optional<MatchMode>& fixed, const std::string& appDir);

// The export text of `results` under `filter` with each written row's explanation added, the
// rows explained on `threads` threads.
std::string ExplainedExportText(const RecordExplainer& explainer, const ResultList& results,
                                ExportFilter filter, MatchMode mode, int threads);

}  // namespace sorano
