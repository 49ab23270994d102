/*
 * Turns one result line or export row into the three added columns. ExplainResult splits the line
 * into at most nine fields and fills a RowFields. ExplainRow then joins the two name fields and
 * hands fields 2 to 6 and the verdict to the RecordExplainer. ExplainResultLine renders the result
 * as the text, the joined codes and the judgement's text.
 */
#include "explain/ExplainColumns.h"

#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {

const std::array<std::string, 3>& ExplanationHeaders() {
  // Converted from UTF-8 once, on the first call, and then shared by every caller.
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

Explanation ExplainRow(const RecordExplainer& explainer, const RowFields& row, MatchMode mode) {
  const RecordFields record = {row.Mapped[2], row.Mapped[3], row.Mapped[4], row.Mapped[5],
                               row.Mapped[6]};
  // Both name fields are read as one name; most rows have the first alone.
  if (row.Mapped[1].empty()) return explainer.Explain(record, row.Verdict, mode, row.Mapped[0]);
  // The two names are joined with nothing between them: "山田" and "商店" give "山田商店".
  const std::string name = std::string(row.Mapped[0]) + std::string(row.Mapped[1]);
  return explainer.Explain(record, row.Verdict, mode, name);
}

Explanation ExplainResult(const RecordExplainer& explainer, std::string_view resultLine,
                          MatchMode mode) {
  // Reused by every line a thread explains; the fields after the verdict are never read.
  thread_local std::vector<std::string_view> fields;
  thread_local std::string scratch;
  SplitCommaTextViews(resultLine, fields, scratch, 9);
  // A short line is explained as if nothing were found: no text, no codes, and judged NeedsCheck.
  if (fields.size() < 9) return {{}, {}, Judgement::NeedsCheck};
  RowFields row;
  for (std::size_t f = 0; f < row.Mapped.size(); ++f) row.Mapped[f] = fields[f];
  row.Verdict = fields[8];
  return ExplainRow(explainer, row, mode);
}

std::array<std::string, 3> ExplainResultLine(const RecordExplainer& explainer,
                                             std::string_view resultLine, MatchMode mode) {
  Explanation e = ExplainResult(explainer, resultLine, mode);
  return {std::move(e.Text), JoinCodes(e.Codes), JudgementText(e.Judged)};
}

}  // namespace sorano
