/*
 * Builds export text with caller-supplied columns after the nine. The header and each kept row go
 * through Export.cpp's helpers, then the AddedFields callback supplies the extra fields, which are
 * quoted by the nine's rule.
 */
#include "run/ExportColumns.h"

#include "run/ResultFields.h"

namespace sorano {

std::string ExportTextWithColumns(const ResultList& results, ExportFilter filter,
                                  const std::vector<std::string>& headers,
                                  const AddedFields& fields) {
  std::string text;
  text.reserve(results.Text().size() * 2 + 256);
  AppendExportHeaderWithColumns(text, headers);
  AppendExportRowsWithColumns(text, results, filter, 1, results.Count(), fields);
  return text;
}

void AppendExportHeaderWithColumns(std::string& text, const std::vector<std::string>& headers) {
  std::vector<std::string_view> items;
  for (const std::string& header : ColumnHeaders()) items.push_back(header);
  for (const std::string& header : headers) items.push_back(header);
  // Unlike AppendExportHeader, every header goes through AppendExportItem, so an added header
  // holding a comma or quote is quoted.
  AppendExportLine(text, items);
  text += "\r\n";
}

void AppendExportRowsWithColumns(std::string& text, const ResultList& results, ExportFilter filter,
                                 int from, int to, const AddedFields& fields) {
  std::vector<std::string_view> items;
  std::string scratch;
  std::vector<std::string> added;
  std::vector<std::string_view> addedItems;
  for (int r = from; r < to; ++r) {
    const std::string_view line = results.Line(r);
    const std::size_t start = text.size();
    bool hasItems = false;
    if (!AppendKeptExportLine(text, line, filter, items, scratch, hasItems)) continue;
    if (!fields(r, line, added)) {
      // The row's line is already appended when the callback refuses the row, so the text is cut
      // back to where the row began.
      text.resize(start);
      continue;
    }
    if (!added.empty()) {
      // The added fields join the line's items.
      if (hasItems) text.push_back(',');
      // The views point into `added`, which the next callback call replaces, so they are rebuilt
      // for each row.
      addedItems.assign(added.begin(), added.end());
      AppendExportLine(text, addedItems);
    }
    text += "\r\n";
  }
}

}  // namespace sorano
