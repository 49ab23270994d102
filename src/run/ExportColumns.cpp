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
  std::vector<std::string> added;
  std::vector<std::string_view> addedItems;
  for (int r = 1; r < results.Count(); ++r) {
    const std::string_view line = results.Line(r);
    // A plain line is its own export line, as ExportText writes it.
    if (std::string_view verdict; IsPlainResultLine(line, verdict)) {
      if (!ExportKeeps(filter, verdict)) continue;
      fields(r, line, added);
      text += line;
      if (!added.empty()) {
        addedItems.assign(added.begin(), added.end());
        text.push_back(',');
        AppendExportLine(text, addedItems);
      }
    } else {
      SplitCommaTextViews(line, items, scratch);
      if (!ExportKeeps(filter, items.size() > 8 ? items[8] : std::string_view())) continue;
      fields(r, line, added);
      for (const std::string& field : added) items.push_back(field);
      AppendExportLine(text, items);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace sorano
