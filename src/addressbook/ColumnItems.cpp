#include "addressbook/ColumnItems.h"

#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// Every code page 932 character is one UTF-16 unit, so counting characters counts what the
// window shows.
std::size_t CharacterCount(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); i += CharLength(s, i)) ++count;
  return count;
}

// The shortest run of whole characters from the start that is at least `bytes` long.
std::string_view Head(std::string_view s, std::size_t bytes) {
  std::size_t i = 0;
  while (i < s.size() && i < bytes) i += CharLength(s, i);
  return s.substr(0, i);
}

}  // namespace

std::string ColumnItemText(std::string_view field, int column, ColumnListing listing) {
  static const std::string blank = FromUtf8("※空白");
  static const std::string columnMark = FromUtf8("列目（");
  static const std::string closing = FromUtf8("）");
  const std::size_t limit = listing == ColumnListing::Names ? 16 : 12;
  std::string shown;
  if (field.empty()) {
    shown = blank;
  } else if (CharacterCount(field) <= limit) {
    shown = field;
  } else {
    shown = std::string(Head(field, limit)) + "...";
  }
  if (listing == ColumnListing::Names) return shown;
  return std::to_string(column) + columnMark + shown + closing;
}

std::vector<std::string> ColumnItemTexts(const std::vector<std::string>& firstLineFields,
                                         ColumnListing listing) {
  std::vector<std::string> items;
  items.reserve(firstLineFields.size());
  for (std::size_t c = 0; c < firstLineFields.size(); ++c) {
    items.push_back(ColumnItemText(firstLineFields[c], static_cast<int>(c + 1), listing));
  }
  return items;
}

}  // namespace sorano
