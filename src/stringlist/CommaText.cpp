#include "stringlist/CommaText.h"

#include "stringlist/Cp932.h"

namespace sorano {

void SplitCommaText(std::string_view text, std::vector<std::string>& items, std::size_t limit) {
  std::size_t used = 0;
  auto next = [&]() -> std::string& {
    if (used == items.size()) items.emplace_back();
    std::string& item = items[used++];
    item.clear();
    return item;
  };
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
  };
  skipBlanks();
  while (i < n && used < limit) {
    std::string& item = next();
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        const std::size_t start = i;
        while (i < n && text[i] != '"') ++i;
        item.append(text.substr(start, i - start));
      }
    } else {
      const std::size_t start = i;
      while (i < n && text[i] != ',' && !IsBlank(static_cast<unsigned char>(text[i]))) ++i;
      item.assign(text.substr(start, i - start));
    }
    skipBlanks();
    if (i < n && text[i] == ',') {
      if (i + 1 == n && used < limit) next();
      ++i;
      skipBlanks();
    }
  }
  items.resize(used);
}

std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> items;
  SplitCommaText(text, items);
  return items;
}

std::string JoinCommaText(const std::vector<std::string>& items) {
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string out;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out.push_back(',');
    const std::string& item = items[k];
    bool quote = false;
    for (unsigned char c : item) {
      if (c == '"' || c == ',' || IsBlank(c)) {
        quote = true;
        break;
      }
    }
    if (!quote) {
      out += item;
      continue;
    }
    out.push_back('"');
    for (char c : item) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace sorano
