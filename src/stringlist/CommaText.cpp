/*
 * Splits comma text into items in one pass over the bytes, and joins items back with quoting. A
 * template holds the splitting and serves both an owning front end and a view-based one. Unquoted
 * items are scanned with FindLowByte and then checked against the stop table. Quoted items are
 * emitted as views into the input unless they hold a doubled quote, in which case they are
 * unescaped into a scratch buffer.
 */
#include "stringlist/CommaText.h"

#include <array>

#include "stringlist/Cp932.h"

namespace sorano {

namespace {

constexpr std::array<bool, 256> MakeStops() {
  std::array<bool, 256> t{};
  // Byte 0 is not a stop, so it stays inside an unquoted item.
  for (int b = 0x01; b <= 0x20; ++b) t[static_cast<std::size_t>(b)] = true;
  t[','] = true;
  return t;
}
// The bytes that end an unquoted item: the comma and the blanks.
constexpr std::array<bool, 256> UnquotedStops = MakeStops();

// Splits `text` by the comma-text rules, handing each item to emit(view); a quoted item with a
// doubled quote is first unescaped into `scratch`, which must be empty.
template <typename Emit>
void SplitItems(std::string_view text, std::size_t limit, std::string& scratch, Emit&& emit) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t used = 0;
  auto skipBlanks = [&] {
    while (i < n && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
  };
  skipBlanks();
  // `used` counts the items emitted, and a trailing empty item also counts toward the limit.
  while (i < n && used < limit) {
    ++used;
    if (text[i] == '"') {
      ++i;
      std::size_t close = text.find('"', i);
      if (close == std::string_view::npos) {
        emit(text.substr(i));
        i = n;
      } else if (close + 1 >= n || text[close + 1] != '"') {
        emit(text.substr(i, close - i));
        i = close + 1;
      } else {
        // Doubled quotes inside: unescape into the scratch buffer. Room for the whole text is made
        // before its first view is taken, so no view moves.
        if (scratch.capacity() < n) scratch.reserve(n);
        // Each appended byte comes from a different byte of the text, so over all items the
        // scratch never grows past n.
        const std::size_t start = scratch.size();
        for (;;) {
          close = text.find('"', i);
          if (close == std::string_view::npos) {
            scratch.append(text.substr(i));
            i = n;
            break;
          }
          scratch.append(text.substr(i, close - i));
          if (close + 1 < n && text[close + 1] == '"') {
            scratch.push_back('"');
            i = close + 2;
            continue;
          }
          i = close + 1;
          break;
        }
        emit(std::string_view(scratch).substr(start));
      }
    } else {
      const std::size_t start = i;
      // FindLowByte stops at any byte below 0x2D; bytes that are not stops, such as '+', are
      // stepped over and the scan goes on.
      while ((i = FindLowByte(text, i)) < n && !UnquotedStops[static_cast<unsigned char>(text[i])])
        ++i;
      emit(text.substr(start, i - start));
    }
    skipBlanks();
    if (i < n && text[i] == ',') {
      // For ",," this emits three empty items. A comma followed only by blanks adds none, because
      // i + 1 == n is tested before the blanks are skipped.
      if (i + 1 == n && used < limit) {
        ++used;
        emit(std::string_view());
      }
      ++i;
      skipBlanks();
    }
  }
}

}  // namespace

void SplitCommaText(std::string_view text, std::vector<std::string>& items, std::size_t limit) {
  std::string scratch;
  std::size_t used = 0;
  SplitItems(text, limit, scratch, [&](std::string_view item) {
    // Existing strings are reused, and the resize below drops any left from an earlier, longer
    // split.
    if (used == items.size()) items.emplace_back();
    items[used++].assign(item);
  });
  items.resize(used);
}

void SplitCommaTextViews(std::string_view text, std::vector<std::string_view>& items,
                         std::string& scratch, std::size_t limit) {
  items.clear();
  scratch.clear();
  SplitItems(text, limit, scratch, [&](std::string_view item) { items.push_back(item); });
}

std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> items;
  SplitCommaText(text, items);
  return items;
}

std::string JoinCommaText(const std::vector<std::string>& items) {
  // Quoting the single empty item lets it split back into one empty item, whereas empty text gives
  // none.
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
      // CR LF counts as a single break, while LF CR counts as two.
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
