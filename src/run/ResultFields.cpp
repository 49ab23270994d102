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

void AppendExportLine(std::string& out, const std::vector<std::string>& items) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out.push_back(',');
    const std::string& item = items[k];
    if (item.find(',') != std::string::npos || item.find('"') != std::string::npos) {
      AppendQuotedItem(out, item);
    } else {
      out.append(item);
    }
  }
}

std::string FormatExportLine(std::string_view line) {
  std::string out;
  AppendExportLine(out, SplitCommaText(line));
  return out;
}

}  // namespace sorano
