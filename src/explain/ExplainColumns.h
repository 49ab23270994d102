#pragma once
// The two columns an explained export adds at the end of every line, "説明" and "候補", made
// from a result line alone, so that the result window and sorano-check write the same bytes.
// For example, for a result line whose verdict is "住所変換エラー！" and whose postal code lost
// its leading zero, the fields are {"先頭の「0」が欠けています…", "060-0042"}.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "explain/RecordExplainer.h"

namespace sorano {

// "説明" and "候補" (code page 932).
const std::array<std::string, 2>& ExplanationHeaders();

// The codes joined by "／"; empty for none.
std::string JoinCodes(const std::vector<std::string>& codes);

// The explanation of a result line (nine comma-text fields: name, name 2, postal code, address
// 1 to 4, converted address, verdict) with its codes one by one; empty for a line with fewer
// fields.
Explanation ExplainResult(const RecordExplainer& explainer, std::string_view resultLine,
                          MatchMode mode = MatchMode::MatchAll);

// The explanation of a result line (nine comma-text fields: name, name 2, postal code, address
// 1 to 4, converted address, verdict), as the two added fields: the text and the joined codes.
// A line with fewer fields gives two empty fields.
std::array<std::string, 2> ExplainResultLine(const RecordExplainer& explainer,
                                             std::string_view resultLine,
                                             MatchMode mode = MatchMode::MatchAll);

}  // namespace sorano
