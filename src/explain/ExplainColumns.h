#pragma once
// The three columns an explained export adds at the end of every line, "説明", "候補" and
// "判定", made from a result line alone, so that the result window and sorano-check write the
// same bytes. For example, for a result line whose verdict is "住所変換エラー！" and whose postal
// code lost its leading zero, the fields are {"先頭の「0」が欠けています…", "060-0042",
// "修正が必要"}.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "explain/RecordExplainer.h"
#include "run/CheckRun.h"

namespace sorano {

// "説明", "候補" and "判定" (code page 932).
const std::array<std::string, 3>& ExplanationHeaders();

// The codes joined by "／"; empty for none.
std::string JoinCodes(const std::vector<std::string>& codes);

// The explanation of a result line (nine comma-text fields: name, name 2, postal code, address
// 1 to 4, converted address, verdict) with its codes one by one; empty and judged 要確認 for a
// line with fewer fields.
Explanation ExplainResult(const RecordExplainer& explainer, std::string_view resultLine,
                          MatchMode mode = MatchMode::MatchAll);

// The explanation of a row an export run writes: what ExplainResult gives for its result line.
Explanation ExplainRow(const RecordExplainer& explainer, const RowFields& row,
                       MatchMode mode = MatchMode::MatchAll);

// The explanation of a result line (nine comma-text fields: name, name 2, postal code, address
// 1 to 4, converted address, verdict), as the three added fields: the text, the joined codes
// and the judgement.
std::array<std::string, 3> ExplainResultLine(const RecordExplainer& explainer,
                                             std::string_view resultLine,
                                             MatchMode mode = MatchMode::MatchAll);

}  // namespace sorano
