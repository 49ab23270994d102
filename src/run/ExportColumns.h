#pragma once
// The export text with columns added after the nine of every line, for an export that carries
// more than the result lines hold (the explanation of each record, for one). The nine columns
// stay byte for byte what ExportText writes; each added field is written by the same rule.
// For example, with the headers {"説明", "候補"} the first line ends
// ",変換後住所,診断結果,説明,候補".

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run/Export.h"
#include "run/ResultList.h"

namespace sorano {

// Puts the added fields of result line `row` (1-based, as in the result list), whose text is
// `line`, into `fields` (as many as there are added headers; its old content is replaced), and
// returns true; false leaves the row out of the export.
using AddedFields =
    std::function<bool(int row, std::string_view line, std::vector<std::string>& fields)>;

// ExportText(results, filter) with `headers` added to the header line and, to every line
// written, the fields `fields` gives for it (asked only for the rows the filter keeps, each of
// which it may leave out). A field holding a comma or a quote is quoted with its quotes doubled,
// as the nine are.
std::string ExportTextWithColumns(const ResultList& results, ExportFilter filter,
                                  const std::vector<std::string>& headers,
                                  const AddedFields& fields);

// The first line of that text, with its line end, appended to `text`.
void AppendExportHeaderWithColumns(std::string& text, const std::vector<std::string>& headers);

// The lines of that text for result lines from, ..., to - 1 (1 <= from <= to <= Count()),
// appended to `text`: the text is its first line and then the lines of 1, ..., Count() - 1 in
// turn, so parts of it may be made apart (on several threads; `fields` is then called from
// each) and joined.
void AppendExportRowsWithColumns(std::string& text, const ResultList& results, ExportFilter filter,
                                 int from, int to, const AddedFields& fields);

}  // namespace sorano
