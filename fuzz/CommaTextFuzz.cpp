// The comma-text split and join: a join splits back into the same items, a limited split gives
// the first items of the whole split, and the views give what the strings give.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "stringlist/CommaText.h"

using namespace sorano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> items = SplitCommaText(text);

  std::vector<std::string_view> views;
  std::string scratch;
  SplitCommaTextViews(text, views, scratch);
  FUZZ_CHECK(views.size() == items.size(), "views count as strings");
  for (std::size_t k = 0; k < items.size(); ++k) FUZZ_CHECK(views[k] == items[k], "view = item");

  const std::size_t limit = size % 5;
  std::vector<std::string> first;
  SplitCommaText(text, first, limit);
  FUZZ_CHECK(first.size() == std::min(limit, items.size()), "limited split count");
  for (std::size_t k = 0; k < first.size(); ++k) FUZZ_CHECK(first[k] == items[k], "first items");

  // A join of what was split, and of the lines the text holds, splits back into the same items.
  FUZZ_CHECK(SplitCommaText(JoinCommaText(items)) == items, "join then split");
  const std::vector<std::string> lines = SplitLines(text);
  if (!(lines.size() == 1 && lines[0].empty())) {
    FUZZ_CHECK(SplitCommaText(JoinCommaText(lines)) == lines, "lines joined then split");
  }
  return 0;
}
