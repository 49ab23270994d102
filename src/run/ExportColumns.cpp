#include "run/ExportColumns.h"

#include "run/ResultFields.h"
#include "stringlist/CommaText.h"

namespace sorano {

std::string ExportTextWithColumns(const ResultList& results, ExportFilter filter,
                                  const std::vector<std::string>& headers,
                                  const AddedFields& fields) {
  std::string text;
  text.reserve(results.Text().size() * 2 + 256);
  std::vector<std::string_view> items;
  for (const std::string& header : ColumnHeaders()) items.push_back(header);
  for (const std::string& header : headers) items.push_back(header);
  AppendExportLine(text, items);
  text += "\r\n";
  std::string scratch;
  for (int r = 1; r < results.Count(); ++r) {
    const std::string_view line = results.Line(r);
    SplitCommaTextViews(line, items, scratch);
    if (!ExportKeeps(filter, items.size() > 8 ? items[8] : std::string_view())) continue;
    const std::vector<std::string> added = fields(r, line);
    // The added fields' views stay valid while `added` lives.
    for (const std::string& field : added) items.push_back(field);
    AppendExportLine(text, items);
    text += "\r\n";
  }
  return text;
}

}  // namespace sorano
