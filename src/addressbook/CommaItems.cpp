/*
 * Decides whether an item must be quoted, and writes it quoted. Two 256-entry byte tables are
 * built at compile time: the comma-text table marks 0x01-0x20, the quote and the comma, while the
 * export table marks only the quote and the comma. HoldsMarkedByte looks an item's bytes up in
 * either table. AppendCommaTextItem uses the comma-text answer to choose between appending the
 * item as it is and appending it through AppendQuotedItem.
 */
#include "addressbook/CommaItems.h"

#include <array>

#include "stringlist/CommaText.h"

namespace sorano {
namespace {

constexpr std::array<bool, 256> MakeNeedsQuotes() {
  std::array<bool, 256> needs{};
  // Byte 0x00 stays unmarked, so a NUL alone never forces quotes.
  for (int b = 0x01; b <= 0x20; ++b) needs[b] = true;
  needs['"'] = true;
  needs[','] = true;
  return needs;
}

constexpr std::array<bool, 256> NeedsQuotes = MakeNeedsQuotes();

constexpr std::array<bool, 256> MakeNeedsExportQuotes() {
  std::array<bool, 256> needs{};
  needs['"'] = true;
  needs[','] = true;
  return needs;
}

constexpr std::array<bool, 256> NeedsExportQuotesTable = MakeNeedsExportQuotes();

// True when `item` holds a byte that `marked` marks; every marked byte is below 0x2D.
bool HoldsMarkedByte(std::string_view item, const std::array<bool, 256>& marked) {
  // Only positions returned by FindLowByte are looked up; the loop ends once it returns a position
  // at or past the end.
  for (std::size_t i = FindLowByte(item, 0); i < item.size(); i = FindLowByte(item, i + 1)) {
    if (marked[static_cast<unsigned char>(item[i])]) return true;
  }
  return false;
}

}  // namespace

bool NeedsCommaTextQuotes(std::string_view item) { return HoldsMarkedByte(item, NeedsQuotes); }

bool NeedsExportQuotes(std::string_view item) {
  return HoldsMarkedByte(item, NeedsExportQuotesTable);
}

void AppendQuotedItem(std::string& out, std::string_view item) {
  out.push_back('"');
  // Each quote is copied together with the text before it, then doubled. For a"b: quote is 1, so
  // a" is appended, then a second quote, leaving b, which gives "a""b".
  for (std::size_t quote; (quote = item.find('"')) != std::string_view::npos;) {
    out.append(item.substr(0, quote + 1));
    out.push_back('"');
    item.remove_prefix(quote + 1);
  }
  out.append(item);
  out.push_back('"');
}

void AppendCommaTextItem(std::string& out, std::string_view item) {
  if (NeedsCommaTextQuotes(item)) {
    AppendQuotedItem(out, item);
  } else {
    out.append(item);
  }
}

}  // namespace sorano
