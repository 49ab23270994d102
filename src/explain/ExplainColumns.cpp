#include "explain/ExplainColumns.h"

#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {

const std::array<std::string, 2>& ExplanationHeaders() {
  static const std::array<std::string, 2> headers = {FromUtf8("説明"), FromUtf8("候補")};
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
  SplitCommaTextViews(resultLine, fields, scratch, 9);
  if (fields.size() < 9) return {};
  // The postal code and addresses stand in fields 2 to 6, as QuoteResultField wrote them.
  DiagnosisInput record;
  for (std::size_t f = 0; f < record.size(); ++f) record[f] = fields[2 + f];
  return explainer.Explain(record, fields[8], mode);
}

std::array<std::string, 2> ExplainResultLine(const RecordExplainer& explainer,
                                             std::string_view resultLine, MatchMode mode) {
  Explanation e = ExplainResult(explainer, resultLine, mode);
  return {std::move(e.Text), JoinCodes(e.Codes)};
}

}  // namespace sorano
