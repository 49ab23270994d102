// The book's field reader and the line normaliser: the comma-text split of the rewritten line
// gives exactly the fields the reader reads from the original line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "addressbook/LineNormaliser.h"
#include "stringlist/CommaText.h"

using namespace sorano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string rewritten = NormaliseLine(line);
  FUZZ_CHECK(SplitCommaText(rewritten) == ReadBookFields(line), "split of rewritten = fields");
  // A rewritten line is read right as it stands.
  FUZZ_CHECK(NormaliseLine(rewritten) == rewritten, "a rewritten line stays");
  return 0;
}
