#include "run/ResultFields.h"

#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

void AppendQuoted(std::string& out, std::string_view field) {
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

void AppendResultField(std::string& out, std::string_view field) {
  for (unsigned char c : field) {
    if (c == '"' || c == ',' || IsBlank(c)) {
      AppendQuoted(out, field);
      return;
    }
  }
  out.append(field);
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
    if (item.find_first_of(",\"") != std::string::npos) {
      AppendQuoted(out, item);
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
