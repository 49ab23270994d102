/*
 * Puts fields into CSV form in two ways: result fields by AppendCommaTextItem's rule, and export
 * items by NeedsExportQuotes and AppendQuotedItem.
 */
#include "run/ResultFields.h"

#include "addressbook/CommaItems.h"
#include "stringlist/CommaText.h"

namespace sorano {

void AppendResultField(std::string& out, std::string_view field) {
  AppendCommaTextItem(out, field);
}

std::string QuoteResultField(std::string_view field) {
  std::string out;
  AppendResultField(out, field);
  return out;
}

void AppendExportLine(std::string& out, const std::vector<std::string_view>& items) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out.push_back(',');
    AppendExportItem(out, items[k]);
  }
}

void AppendExportItem(std::string& out, std::string_view item) {
  // A blank alone, as in "a b", leaves an export item unquoted, unlike a result field.
  if (NeedsExportQuotes(item)) {
    AppendQuotedItem(out, item);
  } else {
    out.append(item);
  }
}

std::string FormatExportLine(std::string_view line) {
  std::string out;
  std::vector<std::string_view> items;
  std::string scratch;
  SplitCommaTextViews(line, items, scratch);
  AppendExportLine(out, items);
  return out;
}

}  // namespace sorano
