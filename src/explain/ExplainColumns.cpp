#include "explain/ExplainColumns.h"

#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {

const std::array<std::string, 3>& ExplanationHeaders() {
  static const std::array<std::string, 3> headers = {FromUtf8("説明"), FromUtf8("候補"),
                                                     FromUtf8("判定")};
  return headers;
}

std::string JoinCodes(const std::vector<std::string>& codes) {
  static const std::string separator = FromUtf8("／");
  std::string joined;
  for (const std::string& code : codes) {
    if (!joined.empty()) joined += separator;
    joined += code;
  }
  return joined;
}

Explanation ExplainResult(const RecordExplainer& explainer, std::string_view resultLine,
                          MatchMode mode) {
  // Reused by every line a thread explains; the fields after the verdict are never read.
  thread_local std::vector<std::string_view> fields;
  thread_local std::string scratch;
  thread_local std::string name;
  SplitCommaTextViews(resultLine, fields, scratch, 9);
  if (fields.size() < 9) return {{}, {}, Judgement::NeedsCheck};
  // The postal code and addresses stand in fields 2 to 6, as QuoteResultField wrote them.
  DiagnosisInput record;
  for (std::size_t f = 0; f < record.size(); ++f) record[f] = fields[2 + f];
  name.assign(fields[0]).append(fields[1]);
  return explainer.Explain(record, fields[8], mode, name);
}

std::array<std::string, 3> ExplainResultLine(const RecordExplainer& explainer,
                                             std::string_view resultLine, MatchMode mode) {
  Explanation e = ExplainResult(explainer, resultLine, mode);
  return {std::move(e.Text), JoinCodes(e.Codes), JudgementText(e.Judged)};
}

}  // namespace sorano
